#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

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

// The format a file name asks for: ".xlsx" is XLSX, anything else CSV.
SpreadsheetFormat FormatOfName(const QString& path);

// Reads the first sheet of an XLSX file or a CSV file (UTF-8 or GBK), whatever the file's name
// says: the content decides. Raises SpreadsheetError for a file that is missing, damaged or no
// spreadsheet at all.
SpreadsheetTable Read(const QString& path);

// Writes the table as CSV (UTF-8 with a byte-order mark, which spreadsheet programs read as
// UTF-8) or as XLSX. Raises SpreadsheetError when the file cannot be written.
void Write(const QString& path, const SpreadsheetTable& table, SpreadsheetFormat format);

// CSV text: fields separated by commas (or tabs, or semicolons, as the first line shows),
// quoted with '"' where needed, lines ended by CR LF, LF or CR.
QList<QVariantList> ParseCsv(const QString& text);
QByteArray CsvBytes(const SpreadsheetTable& table);
// Decodes CSV bytes: a UTF-8 byte-order mark or valid UTF-8 reads as UTF-8, anything else as
// GBK. Raises SpreadsheetError for bytes that are no text (NUL bytes).
QString DecodeText(const QByteArray& bytes);

// XLSX through minizip's unzip and QXmlStreamReader (reading) and libxlsxwriter (writing).
SpreadsheetTable ReadXlsx(const QString& path);
void WriteXlsx(const QString& path, const SpreadsheetTable& table);

} // namespace Spreadsheet
