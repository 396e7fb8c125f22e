#pragma once

#include <QSqlDatabase>
#include <QString>

// Loads rows of one table from tab-separated UTF-8 text: the first line names the columns
// (names of that table), each further line is one row. Lines starting with "#" and blank lines
// are skipped. Values are stored in the form of their column: money as ten-thousandths (read
// as decimal yuan), integers as numbers, an empty date as NULL, text as it stands. Raises
// SqlError naming the file and line of a bad row.
void LoadRows(const QSqlDatabase& db, const QString& table, const QString& tsvFile);

// Builds the whole template database at path (replacing an older one) from the row files in
// rowsDir: params.tsv, items.tsv, catalogue.tsv, almanac.tsv.
void BuildTemplate(const QString& path, const QString& rowsDir);
