#include "sync/SyncDocument.h"

#include "base/TextHelpers.h"
#include "protocol/SyncTables.h"
#include "store/Schema.h"
#include "store/SqlError.h"
#include "store/Statement.h"
#include "store/Transaction.h"
#include "sync/SyncStop.h"
#include "sync/SyncValues.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace {

const QString kProlog = u"<?xml version=\"1.0\" standalone=\"yes\"?><syn version=\"2.00\">"_s;
const QString kEnd = u"</syn>"_s;

const SyncTables::Section& sectionOfTable(const QString& table)
{
    for (const auto& section : SyncTables::Sections()) {
        if (section.table == table)
            return section;
    }
    throw SyncError(u"The sync document does not carry table "_s + table);
}

Schema::Kind storageKind(const QString& table, const QString& column)
{
    const Schema::Table* schemaTable = Schema::FindTable(table);
    const Schema::Column* schemaColumn = schemaTable ? schemaTable->column(column) : nullptr;
    if (!schemaColumn)
        throw SyncError(u"Unknown column "_s + table + u"."_s + column);
    return schemaColumn->kind;
}

// Where each column of the section stands in the result and how it is stored.
struct WrittenColumn
{
    QString openTag;
    QString closeTag;
    int position;
    Schema::Kind kind;
};

std::vector<WrittenColumn> writtenColumns(const SyncTables::Section& section,
                                          const QSqlRecord& record)
{
    std::vector<WrittenColumn> columns;
    for (const auto& column : section.columns) {
        const int position = record.indexOf(column.name);
        if (position < 0)
            throw SyncError(u"Table "_s + section.table + u" has no column "_s + column.name);
        const QString element = column.name.toLower();
        columns.push_back({u"<"_s + element + u">"_s, u"</"_s + element + u">"_s, position,
                           storageKind(section.table, column.name)});
    }
    return columns;
}

void checkStop(const SyncStop* stop)
{
    if (stop && stop->requested())
        throw SyncStopped();
}

[[noreturn]] void throwXmlError(const QXmlStreamReader& xml)
{
    throw SyncError(
        u"The sync document is not well-formed XML (line %1, column %2): %3"_s.arg(xml.lineNumber())
            .arg(xml.columnNumber())
            .arg(xml.errorString()));
}

// Moves to the next child element of the current one; false at the current element's end.
bool nextChild(QXmlStreamReader& xml)
{
    if (xml.readNextStartElement())
        return true;
    if (xml.hasError())
        throwXmlError(xml);
    return false;
}

void skipElement(QXmlStreamReader& xml)
{
    xml.skipCurrentElement();
    if (xml.hasError())
        throwXmlError(xml);
}

// The text of a column element, read up to its end; an element that holds elements instead of
// text is refused. Text made of white space alone does not count, as in a parsed tree.
QString cellText(QXmlStreamReader& xml, const QString& element)
{
    QString text;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::Characters:
            if (xml.isCDATA() || !xml.isWhitespace())
                text += xml.text();
            break;
        case QXmlStreamReader::StartElement:
            throw SyncError(u"Column element <"_s + element + u"> holds elements"_s);
        case QXmlStreamReader::EndElement:
            return SyncValues::Decode(text);
        default:
            break;
        }
    }
    throwXmlError(xml);
}

QString insertStatement(const SyncTables::Section& section, bool replacing = false)
{
    QStringList names;
    QStringList places;
    for (const auto& column : section.columns) {
        names << u"["_s + column.name + u"]"_s;
        places << u"?"_s;
    }
    return (replacing ? u"INSERT OR REPLACE INTO "_s : u"INSERT INTO "_s) + section.table +
           u" ("_s + names.join(u", "_s) + u") VALUES ("_s + places.join(u", "_s) + u")"_s;
}

// How each bound value of a section is read: its element, its kinds, where it goes.
struct ReadColumn
{
    QString element;
    QString name;
    SyncTables::ReadKind readKind;
    Schema::Kind kind;
};

std::vector<ReadColumn> readColumns(const SyncTables::Section& section)
{
    std::vector<ReadColumn> columns;
    for (const auto& column : section.columns) {
        columns.push_back({column.name.toLower(), column.name, column.kind,
                           storageKind(section.table, column.name)});
    }
    return columns;
}

// The column a row's element fills; -1 for an element of no column or of a derived one.
int columnOf(const std::vector<ReadColumn>& columns, QStringView element)
{
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].readKind != SyncTables::ReadKind::Derived && columns[i].element == element)
            return int(i);
    }
    return -1;
}

// Reads a row's column elements into cells (one per column, null when the row lacks it); the
// first of a repeated element counts, and elements of no column are passed over.
void readCells(QXmlStreamReader& xml, const std::vector<ReadColumn>& columns,
               std::vector<QString>& cells)
{
    std::vector<bool> found(columns.size(), false);
    cells.assign(columns.size(), QString());
    while (nextChild(xml)) {
        const int column = columnOf(columns, xml.qualifiedName());
        if (column < 0 || found[size_t(column)]) {
            skipElement(xml);
            continue;
        }
        found[size_t(column)] = true;
        cells[size_t(column)] = cellText(xml, columns[size_t(column)].element);
    }
}

// Binds a row's decoded cells and runs the insert; values holds what was bound, column by
// column.
void insertRow(Statement& insert, const std::vector<ReadColumn>& columns,
               const std::vector<QString>& cells, std::vector<QVariant>& values)
{
    values.resize(columns.size());
    qint64 defineId = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        const ReadColumn& column = columns[i];
        if (column.readKind == SyncTables::ReadKind::Derived) {
            values[i] = SyncValues::GoImageOf(defineId);
        } else {
            values[i] = SyncValues::BoundValue(cells[i], column.readKind, column.kind, column.name);
            if (column.name == u"DEFINE_ID"_s)
                defineId = values[i].toLongLong();
        }
        insert.bind(values[i]);
    }
    insert.exec();
}

// Replaces a table with the rows of its section; the reader stands on the section's start.
void readTable(const QSqlDatabase& db, const SyncTables::Section& section, QXmlStreamReader& xml)
{
    RequireIdentifier(section.table);
    Statement(db, u"DELETE FROM "_s + section.table).exec();
    Statement insert(db, insertStatement(section));
    const auto columns = readColumns(section);
    std::vector<QString> cells;
    std::vector<QVariant> values;
    while (nextChild(xml)) {
        readCells(xml, columns, cells);
        insertRow(insert, columns, cells, values);
    }
}

} // namespace

namespace {

// Reads the rows of a carried table and hands each to onRow with its columns and the element
// text of every column, in the section's order.
// ID is the INTEGER PRIMARY KEY, so rows come in ID order and the digest stays stable.
template <typename OnRow>
void readStoredRows(const QSqlDatabase& db, const SyncTables::Section& section, OnRow onRow)
{
    RequireIdentifier(section.table);
    Statement select(db, u"SELECT * FROM "_s + section.table);
    select.query().setForwardOnly(true);
    select.exec();
    const auto columns = writtenColumns(section, select.query().record());
    std::vector<QByteArray> texts(columns.size());
    while (select.next()) {
        for (size_t i = 0; i < columns.size(); ++i) {
            texts[i] = SyncValues::Encode(
                SyncValues::TextOf(select.value(columns[i].position), columns[i].kind));
        }
        onRow(columns, texts);
    }
}

} // namespace

QString WriteSyncSection(const QSqlDatabase& db, const QString& table)
{
    const SyncTables::Section& section = sectionOfTable(table);
    QString text = u"<tab name=\""_s + section.name + u"\">"_s;
    readStoredRows(
        db, section,
        [&text](const std::vector<WrittenColumn>& columns, const std::vector<QByteArray>& texts) {
            text += u"<row>"_s;
            for (size_t i = 0; i < columns.size(); ++i) {
                text += columns[i].openTag;
                text += QLatin1StringView(texts[i]);
                text += columns[i].closeTag;
            }
            text += u"</row>"_s;
        });
    return text + u"</tab>"_s;
}

void ReadSyncCells(const QSqlDatabase& db, const QString& table,
                   const std::function<void(const std::vector<QByteArray>&)>& onRow)
{
    readStoredRows(db, sectionOfTable(table),
                   [&onRow](const std::vector<WrittenColumn>&,
                            const std::vector<QByteArray>& texts) { onRow(texts); });
}

QString BuildSyncBody(const QSqlDatabase& db)
{
    QString body;
    for (const auto& section : SyncTables::Sections())
        body += WriteSyncSection(db, section.table);
    return body;
}

QString HashedSyncDocument(const QString& body)
{
    return kProlog + body + kEnd;
}

QString PostedSyncDocument(const QString& body, const QString& cid)
{
    return kProlog + u"<cid>"_s + cid + u"</cid>"_s + body + kEnd;
}

QString SyncDigest(const QString& hashedDocument)
{
    return Md5Text(hashedDocument);
}

namespace {

// Replaces each carried table whose section the document holds; the catalogue only when asked.
// The document is read in one pass: a fault found after a table was replaced is thrown like
// any other, and the caller's transaction puts the table back.
void readSections(const QSqlDatabase& db, QXmlStreamReader& xml, SyncStop* stop, bool withCatalogue)
{
    while (nextChild(xml)) {
        const SyncTables::Section* section =
            xml.qualifiedName() == u"tab"_s
                ? SyncTables::FindSection(xml.attributes().value(u"name"_s).toString())
                : nullptr;
        if (!section || !(section->restored || withCatalogue)) {
            skipElement(xml);
            continue;
        }
        checkStop(stop);
        readTable(db, *section, xml);
    }
}

} // namespace

void ReadSyncDocument(const QSqlDatabase& db, const QString& document, SyncStop* stop)
{
    Transaction transaction(db);
    ReplaceSyncTables(db, document, stop, false);
    const auto commit = [&] { transaction.commit(); };
    if (!stop)
        commit();
    else if (!stop->runUnlessStopped(commit))
        throw SyncStopped();
}

void ReplaceSyncTables(const QSqlDatabase& db, const QString& document, SyncStop* stop,
                       bool withCatalogue)
{
    QXmlStreamReader xml(document);
    xml.setNamespaceProcessing(false);
    if (!xml.readNextStartElement())
        throwXmlError(xml);
    checkStop(stop);
    readSections(db, xml, stop, withCatalogue);
    while (!xml.atEnd())
        xml.readNext(); // what follows the root must still be well-formed
    if (xml.hasError())
        throwXmlError(xml);
}

namespace {

// The element text the writer writes for a bound value, without line breaks.
QString storedCell(const QVariant& bound, Schema::Kind kind)
{
    return QString::fromLatin1(SyncValues::Encode(SyncValues::TextOf(StoredValue(bound), kind)))
        .remove(u"\r\n"_s);
}

// Writes the rows of one section over the rows of their IDs and gives each the cells the table
// now holds for it.
void upsertSection(const QSqlDatabase& db, const SyncTables::Section& section,
                   std::map<qint64, QStringList>& rows)
{
    RequireIdentifier(section.table);
    Statement insert(db, insertStatement(section, true));
    const auto columns = readColumns(section);
    std::vector<QString> cells(columns.size());
    std::vector<QVariant> values;
    for (auto& [id, row] : rows) {
        for (size_t i = 0; i < columns.size(); ++i)
            cells[i] =
                qsizetype(i) < row.size() ? SyncValues::Decode(row.at(qsizetype(i))) : QString();
        insertRow(insert, columns, cells, values);
        row.resize(qsizetype(columns.size()));
        for (size_t i = 0; i < columns.size(); ++i)
            row[qsizetype(i)] = storedCell(values[i], columns[i].kind);
    }
}

} // namespace

void UpsertSyncCells(const QSqlDatabase& db, SyncCellRows& rows,
                     const std::map<QString, std::vector<qint64>>& deletedIds, SyncStop* stop)
{
    checkStop(stop);
    for (auto& [name, sectionRows] : rows) {
        const SyncTables::Section* section = SyncTables::FindSection(name);
        if (!section)
            continue;
        checkStop(stop);
        upsertSection(db, *section, sectionRows);
    }
    for (const auto& [name, ids] : deletedIds) {
        const SyncTables::Section* section = SyncTables::FindSection(name);
        if (!section || ids.empty())
            continue;
        RequireIdentifier(section->table);
        Statement remove(db, u"DELETE FROM "_s + section->table + u" WHERE ID = ?"_s);
        for (qint64 id : ids)
            remove.bind(id).exec();
    }
}
