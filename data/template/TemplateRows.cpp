/*
 * Builds a template database file from tab-separated row files. BuildTemplate writes into a
 * ".part" file: it creates the schema and, in one transaction, loads the PARAM, ITEM, DEFINE and
 * DAYS rows, copying each DEFINE entry's default styles into the current ones before DAYS. It
 * commits, runs CheckUsable and only then replaces the target file. LoadRows treats the first line
 * that is not blank and not a comment as a header naming the columns, then converts every later
 * line by column kind and inserts it through one prepared statement. Every failure is an SqlError,
 * and row errors carry a "file:line:" prefix.
 */
#include "TemplateRows.h"

#include "store/Connection.h"
#include "store/Money.h"
#include "store/Schema.h"
#include "store/SqlError.h"
#include "store/Statement.h"
#include "store/Transaction.h"

#include <QDir>
#include <QFile>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// Converts one field by its column kind. Id and Integer must parse as a whole number ("12" gives
// 12, "12a" throws). Money goes through Money::parse and is stored as its raw() value. An empty
// Date becomes an invalid QVariant and any other Date stays text. Text and Memo pass through
// unchanged.
QVariant storedValue(const Schema::Column& column, const QString& text)
{
    switch (column.kind) {
    case Schema::Kind::Id:
    case Schema::Kind::Integer: {
        bool ok = false;
        const qint64 number = text.toLongLong(&ok);
        if (!ok)
            throw SqlError(column.name + u" is not a whole number: "_s + text);
        return number;
    }
    case Schema::Kind::Money: {
        const auto amount = Money::parse(text);
        if (!amount)
            throw SqlError(column.name + u" is not an amount: "_s + text);
        return amount->raw();
    }
    case Schema::Kind::Date:
        return text.isEmpty() ? QVariant() : QVariant(text);
    case Schema::Kind::Text:
    case Schema::Kind::Memo:
        return text;
    }
    // Reached only for a kind not listed in the switch; the text is stored as given.
    return text;
}

// For table ITEM with columns A and B this gives "INSERT INTO ITEM ([A], [B]) VALUES (?, ?)";
// column names are bracketed, but the table name is not.
QString insertStatement(const QString& table, const QStringList& columns)
{
    QStringList bracketed;
    QStringList marks;
    for (const QString& column : columns) {
        bracketed << u"["_s + column + u"]"_s;
        marks << u"?"_s;
    }
    return u"INSERT INTO "_s + table + u" ("_s + bracketed.join(u", "_s) + u") VALUES ("_s +
           marks.join(u", "_s) + u")"_s;
}

// Resolves header names to schema columns in header order, so columns[i] describes field i; one
// unknown name throws for the whole file.
std::vector<const Schema::Column*> headerColumns(const Schema::Table& table,
                                                 const QStringList& header)
{
    std::vector<const Schema::Column*> columns;
    for (const QString& name : header) {
        const Schema::Column* column = table.column(name);
        if (!column)
            throw SqlError(table.name + u" has no column "_s + name);
        columns.push_back(column);
    }
    return columns;
}

} // namespace

void LoadRows(const QSqlDatabase& db, const QString& table, const QString& tsvFile)
{
    const Schema::Table* schemaTable = Schema::FindTable(table);
    if (!schemaTable)
        throw SqlError(u"No table "_s + table);
    QFile file(tsvFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw SqlError(u"Cannot read "_s + tsvFile + u": "_s + file.errorString());
    // The whole file is read and split on '\n', with Text mode turning CRLF into '\n'. A trailing
    // newline leaves an empty last line, which the skip below passes over.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');

    std::vector<const Schema::Column*> columns;
    std::optional<Statement> insert;
    // lineNumber counts every line from 1, blank and comment lines included, so error positions
    // match the file.
    for (qsizetype lineNumber = 1; lineNumber <= lines.size(); ++lineNumber) {
        const QString& line = lines.at(lineNumber - 1);
        // '#' must be the very first character; a line that is only whitespace is skipped
        // anywhere, before or after the header.
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList fields = line.split(u'\t');
        try {
            // Until the header is seen there is no statement; the first kept line builds it once,
            // and every later row reuses it.
            if (!insert) {
                columns = headerColumns(*schemaTable, fields);
                // The statement uses the header text as written, while headerColumns has already
                // checked that each name exists in the schema.
                insert.emplace(db, insertStatement(table, fields));
                continue;
            }
            // The field count must match the header exactly; a trailing tab adds an empty field
            // and makes the row fail.
            if (fields.size() != qsizetype(columns.size()))
                throw SqlError(u"expected "_s + QString::number(columns.size()) +
                               u" fields, found "_s + QString::number(fields.size()));
            for (size_t i = 0; i < columns.size(); ++i)
                insert->bind(storedValue(*columns[i], fields.at(qsizetype(i))));
            insert->exec();
        } catch (const SqlError& error) {
            throw SqlError(tsvFile + u":"_s + QString::number(lineNumber) + u": "_s +
                           error.message());
        }
    }
}

void BuildTemplate(const QString& path, const QString& rowsDir)
{
    // The build goes into a separate ".part" file so the target is untouched until everything has
    // passed; a leftover partial from an earlier run is removed first.
    const QString partial = path + u".part"_s;
    QFile::remove(partial);
    {
        // The empty file is created and closed in its own block before the connection opens it.
        QFile empty(partial);
        if (!empty.open(QIODevice::WriteOnly))
            throw SqlError(u"Cannot create "_s + partial + u": "_s + empty.errorString());
    }
    {
        // This block ends before the rename, so the connection and transaction are gone before the
        // file is moved.
        ScopedConnection connection(partial, u"template"_s, false);
        const QSqlDatabase db = connection.database();
        Schema::Create(db);
        Transaction transaction(db);
        const QDir dir(rowsDir);
        LoadRows(db, u"PARAM"_s, dir.filePath(u"params.tsv"_s));
        LoadRows(db, u"ITEM"_s, dir.filePath(u"items.tsv"_s));
        LoadRows(db, u"DEFINE"_s, dir.filePath(u"catalogue.tsv"_s));
        // As delivered, the couple's choice is each entry's default set of styles.
        Statement(db, u"UPDATE DEFINE SET CURRENT_STYLE = DEFAULT_STYLE"_s).exec();
        LoadRows(db, u"DAYS"_s, dir.filePath(u"almanac.tsv"_s));
        transaction.commit();
        // Runs after the commit; if it throws, the rename below is skipped and the existing target
        // stays as it was.
        CheckUsable(db);
    }
    // The old target is removed first, because QFile::rename returns false when the destination
    // already exists.
    QFile::remove(path);
    if (!QFile::rename(partial, path))
        throw SqlError(u"Cannot move "_s + partial + u" to "_s + path);
}
