#include "SyncDocument.h"
#include "SyncMerge.h"
#include "SyncMergeCells.h"
#include "SyncTables.h"

#include <QXmlStreamReader>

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

void readRow(QXmlStreamReader& xml, const Section& section, Rows& rows)
{
    const QStringList& elements = elementNames(section);
    const qsizetype columnCount = elements.size();
    QStringList cells(columnCount);
    std::vector<bool> seen(size_t(columnCount), false);
    qsizetype expected = 0;
    while (xml.readNextStartElement()) {
        const QStringView element = xml.name();
        // Columns come in their fixed order; look further only when one is out of place.
        qsizetype index = expected < columnCount && element == elements.at(expected)
                              ? expected
                              : elements.indexOf(element);
        const QString text = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (xml.hasError())
            throw SyncError(u"Column element <"_s + element.toString() + u"> holds elements"_s);
        // The first element of a column counts, as the reader takes it.
        if (index >= 0 && !seen[size_t(index)]) {
            seen[size_t(index)] = true;
            cells[index] = compact(text);
            expected = index + 1;
        }
    }
    const qint64 id = numberOf(cells.first());
    if (!rows.emplace(id, std::move(cells)).second)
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
            for (qsizetype i = 0; i < cells.size(); ++i)
                body += open.at(i) + cells.at(i) + close.at(i);
            body += u"</row>"_s;
        }
        body += u"</tab>"_s;
    }
    return body;
}

} // namespace SyncMerge
