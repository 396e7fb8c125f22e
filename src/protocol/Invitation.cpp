/*
 * Makes and checks invitation tokens and their page paths, and turns batches of guest replies into
 * XML and back. WriteReplies writes a <replies> root with its mark, more and links attributes and
 * one <reply> per entry. ReadReplies requires that root and a valid mark, skips unknown children,
 * and reads each <reply> through readReply, which rejects numeric fields that are missing a valid
 * value or out of range. The time fields round-trip as UTC ISO text, with an empty element
 * standing for an invalid time.
 */
#include "protocol/Invitation.h"

#include <QRandomGenerator>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

using namespace Qt::StringLiterals;

namespace Invitation {

QString NewToken()
{
    // 16 bytes from the system generator become 32 lowercase hex characters, which is within the
    // lengths and characters IsWellFormedToken accepts.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
}

bool IsWellFormedToken(QStringView token)
{
    // A token must be 22 to 64 characters long and use only ASCII letters, digits, "_" and "-".
    if (token.size() < 22 || token.size() > 64)
        return false;
    for (const QChar c : token) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
                             (u >= '0' && u <= '9') || u == '_' || u == '-';
        if (!allowed)
            return false;
    }
    return true;
}

QString PagePath(const QString& token)
{
    // The token is not checked here; callers that take it from outside check it with
    // IsWellFormedToken first.
    return u"/i/"_s + token;
}

const QStringList& CompanionSuffixes()
{
    // Built once on the first call; every caller gets the same three-entry list.
    static const QStringList suffixes = {u"的爱人"_s, u"的小孩"_s, u"的朋友"_s};
    return suffixes;
}

namespace {

QString timeText(const QDateTime& time)
{
    // An invalid time is written as an empty element, and timeOf reads that back as an invalid
    // time.
    return time.isValid() ? time.toUTC().toString(Qt::ISODate) : QString();
}

QDateTime timeOf(const QString& text)
{
    if (text.isEmpty())
        return {};
    QDateTime time = QDateTime::fromString(text, Qt::ISODate);
    return time.isValid() ? time.toUTC() : QDateTime();
}

void writeReply(QXmlStreamWriter& xml, const Reply& reply)
{
    xml.writeStartElement(u"reply"_s);
    xml.writeAttribute(u"seq"_s, QString::number(reply.seq));
    xml.writeTextElement(u"token"_s, reply.token);
    xml.writeTextElement(u"guest_id"_s, QString::number(reply.guestId));
    xml.writeTextElement(u"party"_s, reply.party);
    xml.writeTextElement(u"answer"_s, QString::number(int(reply.answer)));
    xml.writeTextElement(u"people"_s, QString::number(reply.people));
    for (const QString& name : reply.companions)
        xml.writeTextElement(u"companion"_s, name);
    xml.writeTextElement(u"diet"_s, reply.diet);
    xml.writeTextElement(u"wishes"_s, reply.wishes);
    xml.writeTextElement(u"viewed"_s, timeText(reply.viewed));
    xml.writeTextElement(u"replied"_s, timeText(reply.replied));
    xml.writeTextElement(u"changes"_s, QString::number(reply.changes));
    xml.writeEndElement();
}

// An empty or non-numeric text fails, and so does a negative value; in every case *value is still
// overwritten.
bool number(const QString& text, qint64* value)
{
    bool ok = false;
    *value = text.toLongLong(&ok);
    return ok && *value >= 0;
}

// Reads the children of the current <reply> element.
bool readReply(QXmlStreamReader& xml, Reply* reply, QString* error)
{
    qint64 seq = 0;
    if (!number(xml.attributes().value(u"seq"_s).toString(), &seq)) {
        *error = u"a reply without its number"_s;
        return false;
    }
    reply->seq = seq;
    while (xml.readNextStartElement()) {
        const QStringView name = xml.name();
        // Nested elements are skipped, so only the direct text counts. A repeated element
        // overwrites the earlier value, except <companion>, which is appended.
        const QString text = xml.readElementText(QXmlStreamReader::SkipChildElements);
        qint64 value = 0;
        const bool isNumber = number(text, &value);
        if (name == u"token"_s) {
            reply->token = text;
        } else if (name == u"guest_id"_s && isNumber) {
            reply->guestId = value;
        } else if (name == u"party"_s) {
            reply->party = text;
        } else if (name == u"answer"_s && isNumber && value <= 3) {
            reply->answer = Answer(value);
        } else if (name == u"people"_s && isNumber && value < 1000) {
            reply->people = int(value);
        } else if (name == u"companion"_s) {
            reply->companions.append(text);
        } else if (name == u"diet"_s) {
            reply->diet = text;
        } else if (name == u"wishes"_s) {
            reply->wishes = text;
        } else if (name == u"viewed"_s) {
            reply->viewed = timeOf(text);
        } else if (name == u"replied"_s) {
            reply->replied = timeOf(text);
        } else if (name == u"changes"_s && isNumber && value < 1000000) {
            reply->changes = int(value);
        } else if (name == u"guest_id"_s || name == u"answer"_s || name == u"people"_s ||
                   name == u"changes"_s) {
            *error = u"reply %1: <%2> holds no valid number"_s.arg(seq).arg(name);
            return false;
        }
    }
    // A parser error leaves *error empty here; ReadReplies fills it with the parser's message.
    return !xml.hasError();
}

} // namespace

QByteArray WriteReplies(const RepliesBatch& batch)
{
    QByteArray text;
    QXmlStreamWriter xml(&text);
    xml.writeStartDocument();
    xml.writeStartElement(u"replies"_s);
    xml.writeAttribute(u"version"_s, u"1"_s);
    xml.writeAttribute(u"mark"_s, QString::number(batch.mark));
    xml.writeAttribute(u"more"_s, batch.more ? u"1"_s : u"0"_s);
    xml.writeAttribute(u"links"_s, batch.linkBase);
    for (const Reply& reply : batch.replies)
        writeReply(xml, reply);
    xml.writeEndElement();
    xml.writeEndDocument();
    return text;
}

bool ReadReplies(const QByteArray& text, RepliesBatch* batch, QString* error)
{
    *batch = {};
    QXmlStreamReader xml(text);
    // The version attribute is not checked.
    if (!xml.readNextStartElement() || xml.name() != u"replies"_s) {
        *error = u"not a list of replies"_s;
        return false;
    }
    if (!number(xml.attributes().value(u"mark"_s).toString(), &batch->mark)) {
        *error = u"a list of replies without its mark"_s;
        return false;
    }
    // Only the exact text "1" counts as true; a missing or other value means no more.
    batch->more = xml.attributes().value(u"more"_s) == u"1"_s;
    batch->linkBase = xml.attributes().value(u"links"_s).toString();
    while (xml.readNextStartElement()) {
        // Unknown children of the root are skipped together with their contents.
        if (xml.name() != u"reply"_s) {
            xml.skipCurrentElement();
            continue;
        }
        Reply reply;
        if (!readReply(xml, &reply, error)) {
            if (error->isEmpty())
                *error = xml.errorString();
            return false;
        }
        batch->replies.push_back(std::move(reply));
    }
    if (xml.hasError()) {
        *error = xml.errorString();
        return false;
    }
    return true;
}

} // namespace Invitation
