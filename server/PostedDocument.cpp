/*
 * Checks a posted sync document and derives the form that is hashed. ParsePostedDocument first
 * requires the fixed prolog and that every byte is below 0x80. It then hands the bytes to a
 * Validator, whose QXmlStreamReader walks the root, an optional cid, the sections, rows and
 * columns in one forward pass and stops at the first problem. Section and column names are checked
 * against a table built once from SyncTables. Only after validation succeeds is the cid element
 * cut out by a plain byte search, so the hashed text otherwise matches the posted bytes exactly.
 */
#include "PostedDocument.h"

#include "protocol/SyncTables.h"

#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

namespace {

const QByteArray kProlog = QByteArrayLiteral("<?xml version=\"1.0\" standalone=\"yes\"?>");

// The sections and their column elements: the lower-case names of the shared table list.
const QHash<QString, QSet<QString>>& sectionColumns()
{
    // Built on the first call and shared after that, with one initialization even if the first
    // calls are concurrent. Column names are lower-cased but section names are kept as given, so a
    // section name must match exactly while a column element is found only when written in lower
    // case. Using operator[] creates an entry even for a section with no columns.
    static const QHash<QString, QSet<QString>> columns = [] {
        QHash<QString, QSet<QString>> c;
        for (const SyncTables::Section& section : SyncTables::Sections()) {
            QSet<QString>& names = c[section.name];
            for (const SyncTables::Column& column : section.columns)
                names.insert(column.name.toLower());
        }
        return c;
    }();
    return columns;
}

// Accepts only the base64 alphabet, the padding sign and line breaks. It does not check length or
// where padding sits, so "=A" passes, and an empty value passes too.
bool isBase64Text(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool alphabet = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
                              (u >= '0' && u <= '9') || u == '+' || u == '/' || u == '=';
        if (!alphabet && u != '\r' && u != '\n')
            return false;
    }
    return true;
}

class Validator
{
public:
    explicit Validator(const QByteArray& text) : m_xml(text) {}

    // Writes error only on failure. A message set through fail takes precedence over the reader's
    // own parse error, so the most specific reason is the one reported.
    bool run(PostedDocument* document, QString* error)
    {
        const bool ok = readDocument(document);
        if (!ok)
            *error = m_error.isEmpty() ? m_xml.errorString() : m_error;
        return ok;
    }

private:
    bool fail(const QString& why)
    {
        m_error = why;
        return false;
    }

    bool readDocument(PostedDocument* document)
    {
        // readNextStartElement skips the prolog, so the first start element seen must be the root.
        if (!m_xml.readNextStartElement() || m_xml.name() != QLatin1String("syn"))
            return fail(QStringLiteral("the root element is not <syn>"));
        document->version = m_xml.attributes().value(QLatin1String("version")).toString();
        if (document->version != QLatin1String("2.00") && document->version != QLatin1String("1.0"))
            return fail(QStringLiteral("unknown document version"));
        // cid is accepted only as the very first child. A cid after a section, or a second cid,
        // falls to the unexpected-element branch.
        bool first = true;
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == QLatin1String("cid") && first) {
                document->cid = m_xml.readElementText();
            } else if (m_xml.name() == QLatin1String("tab")) {
                if (!readSection())
                    return false;
            } else {
                return fail(QStringLiteral("unexpected element <%1>").arg(m_xml.name()));
            }
            first = false;
        }
        // The loop also ends on a parse error; run then reports it through the reader's
        // errorString.
        if (m_xml.hasError())
            return false;
        m_xml.readNext(); // EndDocument, or an error for trailing content
        return !m_xml.hasError();
    }

    bool readSection()
    {
        const QString name = m_xml.attributes().value(QLatin1String("name")).toString();
        const auto columns = sectionColumns().constFind(name);
        if (columns == sectionColumns().constEnd())
            return fail(QStringLiteral("unknown section \"%1\"").arg(name));
        // m_seen spans the whole document, so a repeated section name fails even when the two
        // sections are not adjacent.
        if (m_seen.contains(name))
            return fail(QStringLiteral("section \"%1\" appears twice").arg(name));
        m_seen.insert(name);
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() != QLatin1String("row"))
                return fail(
                    QStringLiteral("unexpected element <%1> in a section").arg(m_xml.name()));
            if (!readRow(*columns))
                return false;
        }
        return !m_xml.hasError();
    }

    bool readRow(const QSet<QString>& columns)
    {
        while (m_xml.readNextStartElement()) {
            const QString column = m_xml.name().toString();
            if (!columns.contains(column))
                return fail(QStringLiteral("unknown column <%1>").arg(column));
            // ErrorOnUnexpectedElement turns markup nested inside a column into an error instead
            // of flattening it into text.
            const QString value = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            if (m_xml.hasError())
                return false;
            if (!isBase64Text(value))
                return fail(QStringLiteral("column <%1> is not base64 text").arg(column));
        }
        return !m_xml.hasError();
    }

    QXmlStreamReader m_xml;
    QSet<QString> m_seen;
    QString m_error;
};

// Removes the <cid> element that follows the root start tag, which is exactly what the hashed
// form leaves out.
QByteArray withoutCid(const QByteArray& posted)
{
    // For the prolog followed by <syn version="2.00"><cid>abc</cid><tab …>, the search for '>'
    // starts after the prolog, so rootEnd is the end of the root tag and start is the next byte.
    // The bytes from start up to end + 6 (six is the length of "</cid>") are dropped. Any other
    // placement, or a missing end tag, returns the text unchanged.
    const qsizetype start = posted.indexOf("<cid>");
    const qsizetype rootEnd = posted.indexOf('>', kProlog.size());
    if (start < 0 || start != rootEnd + 1)
        return posted;
    const qsizetype end = posted.indexOf("</cid>", start);
    if (end < 0)
        return posted;
    return posted.left(start) + posted.mid(end + 6);
}

} // namespace

bool ParsePostedDocument(const QByteArray& posted, PostedDocument* document, QString* error)
{
    // The writer emits exactly this prolog with no encoding declaration; the text is ASCII.
    if (!posted.startsWith(kProlog)) {
        *error = QStringLiteral("the document does not start with the sync prolog");
        return false;
    }
    for (const char byte : posted) {
        if (static_cast<unsigned char>(byte) >= 0x80) {
            *error = QStringLiteral("the document is not ASCII");
            return false;
        }
    }
    // On failure, document may already hold the version or cid read up to that point.
    if (!Validator(posted).run(document, error))
        return false;
    document->hashed = withoutCid(posted);
    return true;
}
