#include "SyncDocument.h"

#include "Common.h"
#include "Schema.h"
#include "SqlError.h"
#include "Statement.h"
#include "SyncStop.h"
#include "SyncTables.h"
#include "SyncValues.h"
#include "Transaction.h"

#include <QDomDocument>
#include <QSqlQuery>
#include <QSqlRecord>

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

// The text of a column element; an element that holds elements instead of text is refused.
QString cellValue(const QDomElement& row, const QString& element)
{
    const QDomElement cell = row.firstChildElement(element);
    if (cell.isNull())
        return QString();
    if (!cell.firstChildElement().isNull())
        throw SyncError(u"Column element <"_s + element + u"> holds elements"_s);
    return SyncValues::Decode(cell.text());
}

QString insertStatement(const SyncTables::Section& section)
{
    QStringList names;
    QStringList places;
    for (const auto& column : section.columns) {
        names << u"["_s + column.name + u"]"_s;
        places << u"?"_s;
    }
    return u"INSERT INTO "_s + section.table + u" ("_s + names.join(u", "_s) + u") VALUES ("_s +
           places.join(u", "_s) + u")"_s;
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

void insertRow(Statement& insert, const std::vector<ReadColumn>& columns, const QDomElement& row)
{
    qint64 defineId = 0;
    for (const auto& column : columns) {
        if (column.readKind == SyncTables::ReadKind::Derived) {
            insert.bind(SyncTables::GoImageOf(defineId));
            continue;
        }
        const QVariant value = SyncValues::BoundValue(cellValue(row, column.element),
                                                      column.readKind, column.kind, column.name);
        if (column.name == u"DEFINE_ID"_s)
            defineId = value.toLongLong();
        insert.bind(value);
    }
    insert.exec();
}

void readTable(const QSqlDatabase& db, const SyncTables::Section& section, const QDomElement& tab)
{
    RequireIdentifier(section.table);
    Statement(db, u"DELETE FROM "_s + section.table).exec();
    Statement insert(db, insertStatement(section));
    const auto columns = readColumns(section);
    for (QDomElement row = tab.firstChildElement(); !row.isNull(); row = row.nextSiblingElement())
        insertRow(insert, columns, row);
}

QDomElement parsedRoot(QDomDocument& dom, const QString& document)
{
    QString message;
    int line = 0;
    int column = 0;
    if (!dom.setContent(document, &message, &line, &column)) {
        throw SyncError(
            u"The sync document is not well-formed XML (line %1, column %2): %3"_s.arg(line)
                .arg(column)
                .arg(message));
    }
    return dom.documentElement();
}

} // namespace

QString WriteSyncSection(const QSqlDatabase& db, const QString& table)
{
    const SyncTables::Section& section = sectionOfTable(table);
    RequireIdentifier(section.table);
    // ID is the INTEGER PRIMARY KEY, so rows come in ID order and the digest stays stable.
    Statement select(db, u"SELECT * FROM "_s + section.table);
    select.query().setForwardOnly(true);
    select.exec();
    const auto columns = writtenColumns(section, select.query().record());
    QString text = u"<tab name=\""_s + section.name + u"\">"_s;
    while (select.next()) {
        text += u"<row>"_s;
        for (const auto& column : columns) {
            text += column.openTag;
            text += QLatin1StringView(
                SyncValues::Encode(SyncValues::TextOf(select.value(column.position), column.kind)));
            text += column.closeTag;
        }
        text += u"</row>"_s;
    }
    return text + u"</tab>"_s;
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
void readSections(const QSqlDatabase& db, const QDomElement& root, SyncStop* stop,
                  bool withCatalogue)
{
    for (QDomElement child = root.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        if (child.tagName() != u"tab"_s)
            continue;
        const SyncTables::Section* section = SyncTables::FindSection(child.attribute(u"name"_s));
        if (!section || !(section->restored || withCatalogue))
            continue;
        checkStop(stop);
        readTable(db, *section, child);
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
    QDomDocument dom;
    const QDomElement root = parsedRoot(dom, document);
    checkStop(stop);
    readSections(db, root, stop, withCatalogue);
}
