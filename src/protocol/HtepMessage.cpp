/*
 * Builds and reads htep message texts. TXMLClientSend gathers the header values and the
 * base64-coded GBK parameters and joins them into one XML text. TXMLClientReceive parses a text
 * once into two tables, one for the header and one for the still-coded parameters, and decodes a
 * parameter only when GetValue asks for it.
 */
#include "protocol/HtepMessage.h"

#include "base/Gbk.h"
#include "base/Settings.h"
#include "base/TextHelpers.h"
#include "protocol/Codec.h"

#include <QXmlStreamReader>

namespace {

// The stamp of the compiled-in settings, not of a deployment's velamo.conf.
const QString& defaultStamp()
{
    // Read once, on the first call, from a default Settings object; later calls return the same
    // text.
    static const QString stamp = Settings().requestStamp;
    return stamp;
}

// Header texts are written as they stand; escaping keeps a peer-supplied cid from changing
// the shape of the message (ordinary ids contain nothing to escape).
QString headerText(const QString& text)
{
    return text.toHtmlEscaped();
}

// Strips blanks and control characters (everything up to U+0020) from both ends.
QString trimControls(const QString& text)
{
    // For example, "  ab\n" gives "ab", and a text of nothing but blanks gives an empty text.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

QString FormatSeq(quint64 value)
{
    // Only the last five digits are kept: 1234567 gives "34567", and 42 gives "00042".
    return QStringLiteral("%1").arg(value % 100000, 5, 10, QLatin1Char('0'));
}

TXMLClientSend::TXMLClientSend(const QString& cmd) : cmd_(cmd), stamp_(defaultStamp()) {}

void TXMLClientSend::AddPara(const QString& name, const QString& value)
{
    // The name goes in unescaped. The base64 text may hold CR LF line breaks, which GetXmlWithSeq
    // strips later.
    const QString code = QString::fromLatin1(EncodeBase64(Gbk::encode(value)));
    paras_ += u'<' + name + u'>' + code + QStringLiteral("</") + name + u'>';
}

void TXMLClientSend::SetCid(const QString& cid)
{
    cid_ = cid;
}

void TXMLClientSend::SetStamp(const QString& stamp)
{
    stamp_ = stamp;
}

QString TXMLClientSend::GetXmlWithSeq(const QString& seq) const
{
    // Every CR LF in the whole text is removed, including any inside the header values.
    const QString text = QStringLiteral("<?xml version=\"1.0\" standalone=\"yes\"?>"
                                        "<htep version=\"1.0\"><seq>") +
                         headerText(seq) + QStringLiteral("</seq><cmd>") + headerText(cmd_) +
                         QStringLiteral("</cmd><stamp>") + headerText(stamp_) +
                         QStringLiteral("</stamp><cid>") + headerText(cid_) +
                         QStringLiteral("</cid><para>") + paras_ + QStringLiteral("</para></htep>");
    // The base64 encoder breaks lines every 76 characters; the message carries none.
    return ReplaceAll(text, QStringLiteral("\r\n"), QString());
}

TXMLClientReceive::TXMLClientReceive(const QString& text)
{
    // parse runs first and may throw, so a text that is not well-formed never yields an object.
    // The header members come through GetValue, so they are trimmed.
    parse(text);
    cid_ = GetValue(QStringLiteral("cid"));
    seq_ = GetValue(QStringLiteral("seq"));
    cmd_ = GetValue(QStringLiteral("cmd"));
    stamp_ = GetValue(QStringLiteral("stamp"));
}

void TXMLClientReceive::parse(const QString& text)
{
    QXmlStreamReader reader(text);
    // Depth 1 is the root, depth 2 its children (the header entries and the first <para>), and
    // depth 3 the parameters inside that <para>. For each name the first occurrence wins, and a
    // later <para> is stored as a header entry.
    int depth = 0;
    bool inPara = false;
    bool paraSeen = false;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (depth == 2)
                inPara = false;
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        const QString name = reader.name().toString();
        if (depth == 2 && name == QLatin1String("para") && !paraSeen) {
            inPara = paraSeen = true;
            continue;
        }
        // Each header or parameter element is read whole, nested elements included, so the loop
        // never goes deeper than depth 3.
        if (depth == 2 || (depth == 3 && inPara)) {
            // readElementText consumes the end tag, so the element is left here.
            const QString value = reader.readElementText(QXmlStreamReader::IncludeChildElements);
            --depth;
            // Names are stored as written, but GetValue lowercases its key, so only elements with
            // lowercase names can be found.
            if (depth == 1 && !header_.contains(name))
                header_.insert(name, value);
            if (depth == 2 && !paras_.contains(name)) {
                paras_.insert(name, value);
                paraOrder_.append(name);
            }
        }
    }
    if (reader.hasError())
        throw HtepError(reader.errorString().toStdString());
}

QString TXMLClientReceive::GetValue(const QString& name) const
{
    const QString key = name.toLower();
    static const QStringList headerNames = {QStringLiteral("seq"), QStringLiteral("cmd"),
                                            QStringLiteral("stamp"), QStringLiteral("cid")};
    if (headerNames.contains(key))
        return trimControls(header_.value(key));
    // A missing parameter gives empty base64, which decodes to an empty text.
    const QByteArray code = paras_.value(key).toLatin1();
    return trimControls(Gbk::decode(DecodeBase64(code)));
}
