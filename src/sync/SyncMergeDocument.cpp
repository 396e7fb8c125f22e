#include "protocol/Codec.h"
#include "protocol/SyncTables.h"
#include "sync/SyncDocument.h"
#include "sync/SyncMerge.h"
#include "sync/SyncMergeCells.h"

#include <QXmlStreamReader>

#include <optional>

using namespace Qt::StringLiterals;

// Reading a sync document into the merge's rows and writing rows back as a document body.
namespace SyncMerge {

namespace {

using namespace Cells;
using SyncTables::Section;

// The column element names of every section ("id", "name", ...), built once.
const QStringList& elementNames(const Section& section)
{
    static const std::map<QString, QStringList> names = [] {
        std::map<QString, QStringList> all;
        for (const Section& s : SyncTables::Sections()) {
            QStringList elements;
            for (const auto& column : s.columns)
                elements << column.name.toLower();
            all.emplace(s.name, elements);
        }
        return all;
    }();
    return names.at(section.name);
}

// Where a row's column element goes: columns come in their fixed order, so look further only
// when one is out of place; the first element of a column counts, as the reader takes it.
struct RowCells
{
    explicit RowCells(const Section& section)
        : elements(elementNames(section)), cells(elements.size()),
          seen(size_t(elements.size()), false)
    {
    }

    void take(QStringView element, const QString& text)
    {
        const qsizetype index = expected < elements.size() && element == elements.at(expected)
                                    ? expected
                                    : elements.indexOf(element);
        if (index >= 0 && !seen[size_t(index)]) {
            seen[size_t(index)] = true;
            cells[index] = compact(text);
            expected = index + 1;
        }
    }

    const QStringList& elements;
    QStringList cells;
    std::vector<bool> seen;
    qsizetype expected = 0;
};

// The writer's own form read without the general XML reader, which costs most of a merge: the
// prolog and root as the writer puts them, an optional <cid>, sections of rows whose column
// elements hold base64 text and line breaks only, and the root's end closing the text. Anything
// else, well-formed or not, yields nothing and is left to the general reader, which also raises
// its errors.
class WriterFormReader
{
public:
    explicit WriterFormReader(QStringView text) : m_text(text) {}

    std::optional<Document> read()
    {
        if (!take(u"<?xml version=\"1.0\" standalone=\"yes\"?><syn version=\"2.00\">"))
            return std::nullopt;
        if (take(u"<cid>")) {
            skipWhile(isCidChar);
            if (!take(u"</cid>"))
                return std::nullopt;
        }
        Document document;
        while (take(u"<tab name=\"")) {
            const QStringView name = run(isNameChar);
            const Section* section =
                take(u"\">") ? SyncTables::FindSection(name.toString()) : nullptr;
            if (!section)
                return std::nullopt;
            Rows& rows = document.tables[section->name];
            rows.clear(); // a section that comes twice: the second replaces the first
            while (take(u"<row>")) {
                if (!readRow(*section, rows))
                    return std::nullopt;
            }
            if (!take(u"</tab>"))
                return std::nullopt;
        }
        if (!take(u"</syn>") || m_at != m_text.size())
            return std::nullopt;
        return document;
    }

private:
    static bool isNameChar(QChar c)
    {
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
    }
    static bool isCidChar(QChar c)
    {
        return isNameChar(c) || (c >= u'A' && c <= u'Z') || c == u'-';
    }
    static bool isCellChar(QChar c)
    {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
               c == u'+' || c == u'/' || c == u'=' || c == u'\r' || c == u'\n';
    }

    bool take(QStringView literal)
    {
        if (!m_text.sliced(m_at).startsWith(literal))
            return false;
        m_at += literal.size();
        return true;
    }

    template <typename Predicate> void skipWhile(Predicate matches)
    {
        while (m_at < m_text.size() && matches(m_text[m_at]))
            ++m_at;
    }

    template <typename Predicate> QStringView run(Predicate matches)
    {
        const qsizetype from = m_at;
        skipWhile(matches);
        return m_text.sliced(from, m_at - from);
    }

    bool readRow(const Section& section, Rows& rows)
    {
        RowCells row(section);
        while (m_at + 1 < m_text.size() && m_text[m_at] == u'<' && m_text[m_at + 1] != u'/') {
            ++m_at;
            const QStringView element = run(isNameChar);
            if (element.isEmpty() || !element.front().isLower() || !take(u">"))
                return false;
            const QStringView text = run(isCellChar);
            if (!take(u"</") || !take(element) || !take(u">"))
                return false;
            row.take(element, text.toString());
        }
        if (!take(u"</row>"))
            return false;
        try {
            return rows.emplace(numberOf(row.cells.first()), std::move(row.cells)).second;
        } catch (const SyncError&) {
            return false;
        }
    }

    QStringView m_text;
    qsizetype m_at = 0;
};

void readRow(QXmlStreamReader& xml, const Section& section, Rows& rows)
{
    RowCells row(section);
    while (xml.readNextStartElement()) {
        const QString element = xml.name().toString();
        const QString text = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (xml.hasError())
            throw SyncError(u"Column element <"_s + element + u"> holds elements"_s);
        row.take(element, text);
    }
    const qint64 id = numberOf(row.cells.first());
    if (!rows.emplace(id, std::move(row.cells)).second)
        throw SyncError(u"Two rows of "_s + section.table + u" have the ID "_s +
                        QString::number(id));
}

void readSection(QXmlStreamReader& xml, Document& document)
{
    const Section* section = SyncTables::FindSection(xml.attributes().value(u"name"_s).toString());
    if (!section) {
        xml.skipCurrentElement();
        return;
    }
    Rows& rows = document.tables[section->name];
    rows.clear(); // a section that comes twice: the second replaces the first
    while (xml.readNextStartElement())
        readRow(xml, *section, rows);
}

} // namespace

Document Parse(const QString& text)
{
    if (auto document = WriterFormReader(text).read())
        return std::move(*document);
    Document document;
    QXmlStreamReader xml(text);
    if (xml.readNextStartElement()) {
        while (xml.readNextStartElement()) {
            if (xml.name() == u"tab"_s)
                readSection(xml, document);
            else
                xml.skipCurrentElement();
        }
    }
    if (xml.hasError()) {
        throw SyncError(
            u"The sync document is not well-formed XML (line %1): %2"_s.arg(xml.lineNumber())
                .arg(xml.errorString()));
    }
    return document;
}

Document FromTables(const QSqlDatabase& db)
{
    Document document;
    for (const Section& section : SyncTables::Sections()) {
        Rows& rows = document.tables[section.name];
        ReadSyncCells(db, section.table, [&](const std::vector<QByteArray>& texts) {
            QStringList cells;
            cells.reserve(qsizetype(texts.size()));
            for (const QByteArray& text : texts)
                cells << compact(QString::fromLatin1(text));
            const qint64 id = numberOf(cells.first());
            if (!rows.emplace(id, std::move(cells)).second)
                throw SyncError(u"Two rows of "_s + section.table + u" have the ID "_s +
                                QString::number(id));
        });
    }
    return document;
}

namespace {

// A cell as the writer writes it: CR LF after every full line of base64 (SyncValues::Encode).
void appendBrokenCell(QString& body, const QString& cell)
{
    constexpr qsizetype lineLength = kBase64LineLength;
    if (cell.size() < lineLength) {
        body += cell;
        return;
    }
    for (qsizetype at = 0; at < cell.size(); at += lineLength) {
        const qsizetype length = qMin(lineLength, cell.size() - at);
        body += QStringView(cell).sliced(at, length);
        if (length == lineLength)
            body += u"\r\n"_s;
    }
}

} // namespace

QString Body(const Document& document)
{
    QString body;
    for (const Section& section : SyncTables::Sections()) {
        const auto table = document.tables.find(section.name);
        if (table == document.tables.end())
            continue;
        QStringList open;
        QStringList close;
        for (const auto& column : section.columns) {
            open << u"<"_s + column.name.toLower() + u">"_s;
            close << u"</"_s + column.name.toLower() + u">"_s;
        }
        body += u"<tab name=\""_s + section.name + u"\">"_s;
        for (const auto& [id, cells] : table->second) {
            body += u"<row>"_s;
            for (qsizetype i = 0; i < cells.size(); ++i) {
                body += open.at(i);
                appendBrokenCell(body, cells.at(i));
                body += close.at(i);
            }
            body += u"</row>"_s;
        }
        body += u"</tab>"_s;
    }
    return body;
}

} // namespace SyncMerge
