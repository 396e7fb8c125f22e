#pragma once

#include "guests/Spreadsheet.h"

#include <QString>

#include <functional>

class QWidget;

// Where a spreadsheet is read from (save false) or written to (save true, suggested file
// name); an empty answer cancels. Tests answer it instead of the file dialog; an empty function
// brings the file dialog back.
using SpreadsheetPathAsker =
    std::function<QString(QWidget* parent, bool save, const QString& suggested)>;
void SetSpreadsheetPathAsker(SpreadsheetPathAsker asker);
QString AskSpreadsheetPath(QWidget* parent, bool save, const QString& suggested);

// Asks where to save the table (.xlsx or .csv, as the chosen name ends) and writes it; says
// where it went, or why it could not be written.
void ExportSpreadsheet(QWidget* parent, const SpreadsheetTable& table, const QString& suggested);
