/*
 * Picks the file a spreadsheet is read from or saved to and exports a table there: a path asker
 * installed through SetSpreadsheetPathAsker answers when one is set, otherwise a Qt file dialog
 * does. ExportSpreadsheet writes in the format the chosen name asks for and reports the result or
 * the SpreadsheetError message to the user.
 */
#include "guests/SpreadsheetFiles.h"

#include "widgets/Dialogs.h"

#include <QDir>
#include <QFileDialog>

using namespace Qt::StringLiterals;

namespace {

SpreadsheetPathAsker& asker()
{
    static SpreadsheetPathAsker installed;
    return installed;
}

QString fileDialog(QWidget* parent, bool save, const QString& suggested)
{
    const QString filters = u"Excel 工作簿 (*.xlsx);;CSV 文件 (*.csv)"_s;
    if (!save)
        return QFileDialog::getOpenFileName(parent, u"导入客人名单"_s, QDir::homePath(),
                                            u"电子表格 (*.xlsx *.csv);;所有文件 (*)"_s);
    QString chosenFilter;
    QString path = QFileDialog::getSaveFileName(
        parent, u"导出"_s, QDir::home().filePath(suggested + u".xlsx"_s), filters, &chosenFilter);
    // A name typed without any dot takes the extension of the chosen filter, so "list" with the
    // CSV filter becomes "list.csv"; a name that already has a dot is left as typed.
    if (!path.isEmpty() && !path.contains(u'.'))
        path += chosenFilter.contains(u"csv"_s) ? u".csv"_s : u".xlsx"_s;
    return path;
}

} // namespace

void SetSpreadsheetPathAsker(SpreadsheetPathAsker newAsker)
{
    asker() = std::move(newAsker);
}

QString AskSpreadsheetPath(QWidget* parent, bool save, const QString& suggested)
{
    if (asker())
        return asker()(parent, save, suggested);
    return fileDialog(parent, save, suggested);
}

void ExportSpreadsheet(QWidget* parent, const SpreadsheetTable& table, const QString& suggested)
{
    const QString path = AskSpreadsheetPath(parent, true, suggested);
    if (path.isEmpty())
        return;
    try {
        Spreadsheet::Write(path, table, Spreadsheet::FormatOfName(path));
        // The count leaves out the first row, the column titles.
        ShowInfo(u"已导出 "_s + QString::number(table.rows.size() - 1) + u" 行到“"_s +
                 QDir::toNativeSeparators(path) + u"”。"_s);
    } catch (const SpreadsheetError& error) {
        ShowWarning(error.message());
    }
}
