// XLSX writing with libxlsxwriter.
#include "guests/Spreadsheet.h"

#include <xlsxwriter.h>

#include <QFile>
#include <QSaveFile>
#include <QTemporaryFile>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Spreadsheet {

namespace {

// Column widths in characters: a Chinese character takes two.
double displayWidth(const QString& text)
{
    double width = 0;
    for (const QChar c : text)
        width += c.unicode() < 0x2E80 ? 1 : 2;
    return width;
}

QByteArray utf8(const QVariant& value)
{
    return value.toString().toUtf8();
}

void writeSheet(lxw_workbook* workbook, const SpreadsheetTable& table)
{
    lxw_worksheet* sheet = workbook_add_worksheet(
        workbook, table.sheetName.isEmpty() ? nullptr : utf8(table.sheetName).constData());
    lxw_format* title = workbook_add_format(workbook);
    format_set_bold(title);
    QList<double> widths;
    for (qsizetype r = 0; r < table.rows.size(); ++r) {
        const QVariantList& row = table.rows.at(r);
        for (qsizetype c = 0; c < row.size(); ++c) {
            const QVariant& value = row.at(c);
            lxw_format* format = r == 0 ? title : nullptr;
            // Text always goes into a string cell, never a formula: "=…" stays what it says.
            if (IsNumberCell(value))
                worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), value.toDouble(), format);
            else
                worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), utf8(value).constData(),
                                       format);
            while (widths.size() <= c)
                widths.append(8);
            widths[c] = std::max(widths[c], std::min(displayWidth(value.toString()) + 2, 50.0));
        }
    }
    for (qsizetype c = 0; c < widths.size(); ++c)
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), widths.at(c), nullptr);
}

[[noreturn]] void cannotWrite(const QString& path, const QString& reason)
{
    throw SpreadsheetError(u"无法写入文件“"_s + path + u"”："_s + reason);
}

} // namespace

void WriteXlsx(const QString& path, const SpreadsheetTable& table)
{
    // libxlsxwriter writes to a file of its own; the target is replaced by a complete copy of it
    // through QSaveFile, so an old file stays whole until the new one is in place.
    QTemporaryFile scratch;
    if (!scratch.open())
        cannotWrite(path, scratch.errorString());
    scratch.close();
    lxw_workbook* workbook = workbook_new(QFile::encodeName(scratch.fileName()).constData());
    if (!workbook)
        cannotWrite(path, u"无法创建工作簿"_s);
    writeSheet(workbook, table);
    const lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR)
        cannotWrite(path, QString::fromUtf8(lxw_strerror(error)));
    if (!scratch.open())
        cannotWrite(path, scratch.errorString());
    const QByteArray bytes = scratch.readAll();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        cannotWrite(path, file.errorString());
}

} // namespace Spreadsheet
