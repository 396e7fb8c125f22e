#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <stdexcept>

// One htep message: a fixed header (seq, cmd, stamp, cid) and named parameters whose values
// are base64-coded GBK text. Requests and responses have the same shape, so the client and
// the server both build with TXMLClientSend and read with TXMLClientReceive. The sender hands
// in every header value: this layer keeps no counter and knows no session.

// The five-digit <seq> text of a counter value: its last five decimal digits, zero-padded.
QString FormatSeq(quint64 value);

class TXMLClientSend
{
public:
    explicit TXMLClientSend(const QString& cmd);

    // Appends <name>base64 of the GBK bytes of value</name>; an empty value gives an empty
    // element.
    void AddPara(const QString& name, const QString& value);

    // The header cid; empty unless set.
    void SetCid(const QString& cid);

    // The header stamp; the compiled-in request stamp (Settings) unless set.
    void SetStamp(const QString& stamp);

    // The message text with the given sequence text.
    QString GetXmlWithSeq(const QString& seq) const;

private:
    QString cmd_;
    QString paras_;
    QString cid_;
    QString stamp_;
};

// A text that is not well-formed XML: carries the parser's message.
class HtepError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class TXMLClientReceive
{
public:
    // Parses text; throws HtepError when it is not well-formed XML. The root element's name
    // and version are not checked.
    explicit TXMLClientReceive(const QString& text);

    // seq, cmd, stamp and cid are the header texts; any other name is a parameter, decoded
    // from base64 (stray bytes skipped) as GBK. The name is lowercased first, the result
    // trimmed of blanks and control characters; a missing element reads as empty text.
    QString GetValue(const QString& name) const;

    QString GetRes() const { return GetValue(QStringLiteral("res")); }
    QString GetCmd() const { return cmd_; }
    QString GetCid() const { return cid_; }
    QString GetSeq() const { return seq_; }
    QString GetStamp() const { return stamp_; }

    // The parameter names in the order they stand (the server reads requests with this).
    QStringList ParaNames() const { return paraOrder_; }

private:
    void parse(const QString& text);

    QHash<QString, QString> header_; // first child of the root element by name
    QHash<QString, QString> paras_;  // first child of <para> by name, still base64
    QStringList paraOrder_;
    QString seq_;
    QString cmd_;
    QString stamp_;
    QString cid_;
};
