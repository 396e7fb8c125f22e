#pragma once

#include "guests/GuestStore.h"
#include "guests/Spreadsheet.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

// Guests in and out of spreadsheets: the guest list and the ledger as tables with Chinese
// column titles, and the import of a guest table whose columns are found by their titles.

// A row of the file that becomes a guest.
struct GuestImportRow
{
    int line = 0; // the row's number in the sheet, from 1
    Guest fields;
};

// A row of the file that is left out, and why ("已在名单中", "姓名为空" …).
struct SkippedRow
{
    int line = 0;
    QString name;
    QString reason;
};

struct GuestImportPlan
{
    QList<GuestImportRow> add;
    QList<SkippedRow> skipped;
    QStringList ignoredColumns; // titles that name no guest column
};

namespace GuestSpreadsheet {

// The guest column a title names, by its Chinese or English name ("姓名"/"name",
// "电话"/"tel", "Email", "关系", "所属", "人数", "是否参加" …); empty for none.
QString ColumnOfTitle(const QString& title);

// Whether a row holds the titles of a guest table: one of them names the name column.
bool IsTitleRow(const QVariantList& row);

// Reads a guest file: of an XLSX file the first sheet with a name column, of a CSV file with
// the separator of its title row. Raises SpreadsheetError.
SpreadsheetTable ReadFile(const QString& path);

// Finds the title row (the first of the first rows that has a name column) and reads every row
// under it. A row already in the list (same name and telephone) is skipped as a duplicate, and
// so is a row repeated within the file after its first ("文件中重复"); a row without a name,
// with a text too long for its column or a value that is no code is skipped as invalid.
// Raises SpreadsheetError when no row has a name column.
GuestImportPlan Plan(const QSqlDatabase& db, const SpreadsheetTable& table);

// Adds the planned guests (DESK 0) in one transaction: all or nothing. Raises SqlError.
void Apply(const QSqlDatabase& db, const GuestImportPlan& plan);

// The guest list ("姓名", "所属", "关系", "是否参加", "人数", "电话", "Email") and the ledger
// ("姓名", "所属", "关系", "红包金额") in name order, codes as their texts.
SpreadsheetTable GuestTable(const QSqlDatabase& db);
SpreadsheetTable CashTable(const QSqlDatabase& db);

// The message shown when the file has no name column.
QString MissingNameMessage();

} // namespace GuestSpreadsheet
