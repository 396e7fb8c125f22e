#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <stdexcept>

// A sheet of cells as the guest list exchanges it with spreadsheet programs: rows of values,
// the first row usually the column titles. Read cells are text; written cells that hold a number
// (int, qint64, double) go out as numbers, everything else as text.
struct SpreadsheetTable
{
    QString sheetName;
    QList<QVariantList> rows;
};

// A file that cannot be read or written as a spreadsheet; the message says so in words a
// person understands.
class SpreadsheetError : public std::runtime_error
{
public:
    explicit SpreadsheetError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

enum class SpreadsheetFormat
{
    Csv,
    Xlsx
};

namespace Spreadsheet {

// Tells whether a row holds the column titles the reader looks for (the guest list's name
// column, for one). A reader given one looks for such a row among the first rows of each sheet.
using TitleRowTest = std::function<bool(const QVariantList& row)>;
inline constexpr int kTitleSearchRows = 10;

// The index of the first of the first kTitleSearchRows rows that holds titles, -1 for none.
int TitleRowOf(const QList<QVariantList>& rows, const TitleRowTest& isTitleRow);

// The format a file name asks for: ".xlsx" is XLSX, anything else CSV.
SpreadsheetFormat FormatOfName(const QString& path);

// Reads an XLSX file or a CSV file (UTF-8 or GBK), whatever the file's name says: the content
// decides. Of an XLSX file's sheets it reads the first that has a title row (the first sheet
// when none has or no test is given); a CSV file's separator is the one that makes a title row
// of one of its first lines. Raises SpreadsheetError, naming the file, for a file that is
// missing, too large, damaged or no spreadsheet at all.
SpreadsheetTable Read(const QString& path, const TitleRowTest& isTitleRow = {});

// Writes the table as CSV (UTF-8 with a byte-order mark, which spreadsheet programs read as
// UTF-8) or as XLSX, replacing an old file only once the new one is complete. Text that a
// spreadsheet program would take for a formula (it begins with '=', '+', '-' or '@') stays text.
// Raises SpreadsheetError when the file cannot be written.
void Write(const QString& path, const SpreadsheetTable& table, SpreadsheetFormat format);

// CSV text: fields separated by commas, tabs or semicolons (the one that makes a title row, or
// else the one the first line uses most), quoted with '"' where needed, lines ended by CR LF, LF
// or CR. A field written as "'=…" (the apostrophe that keeps a formula text) reads as "=…".
// Raises SpreadsheetError, naming the line, for a quote that is never closed.
QList<QVariantList> ParseCsv(const QString& text, const TitleRowTest& isTitleRow = {});
QByteArray CsvBytes(const SpreadsheetTable& table);
// Decodes CSV bytes: a UTF-8 byte-order mark or valid UTF-8 reads as UTF-8, anything else as
// GBK. Raises SpreadsheetError for bytes that are no text (NUL bytes).
QString DecodeText(const QByteArray& bytes);

// Cells written as numbers: int, qint64 and double values; everything else is text.
bool IsNumberCell(const QVariant& value);

// XLSX through minizip's unzip and QXmlStreamReader (reading) and libxlsxwriter (writing).
SpreadsheetTable ReadXlsx(const QString& path, const TitleRowTest& isTitleRow = {});
void WriteXlsx(const QString& path, const SpreadsheetTable& table);

// The message for a file that cannot be read as a spreadsheet.
[[noreturn]] void ThrowDamaged(const QString& path);

} // namespace Spreadsheet
