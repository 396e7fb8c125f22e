#include "Spreadsheet.h"

#include "Gbk.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace Spreadsheet {

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF");
const QByteArray kZipMagic("PK\x03\x04");
const QByteArray kOleMagic("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");

// The separator the first line uses most: comma, tab or semicolon.
QChar separatorOf(const QString& text)
{
    const qsizetype end = text.indexOf(u'\n');
    const QStringView firstLine = QStringView(text).left(end < 0 ? text.size() : end);
    QChar best = u',';
    qsizetype bestCount = firstLine.count(u',');
    for (const QChar candidate : {QChar(u'\t'), QChar(u';')}) {
        const qsizetype count = firstLine.count(candidate);
        if (count > bestCount) {
            best = candidate;
            bestCount = count;
        }
    }
    return best;
}

QString csvField(const QVariant& value)
{
    QString text = value.toString();
    if (text.contains(u'"') || text.contains(u',') || text.contains(u'\n') ||
        text.contains(u'\r') || text.startsWith(u' ') || text.endsWith(u' ')) {
        text.replace(u"\""_s, u"\"\""_s);
        text = u'"' + text + u'"';
    }
    return text;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SpreadsheetError(u"无法打开文件“"_s + path + u"”："_s + file.errorString());
    return file.readAll();
}

} // namespace

SpreadsheetFormat FormatOfName(const QString& path)
{
    return path.endsWith(u".xlsx"_s, Qt::CaseInsensitive) ? SpreadsheetFormat::Xlsx
                                                          : SpreadsheetFormat::Csv;
}

QString DecodeText(const QByteArray& bytes)
{
    if (bytes.startsWith(kUtf8Bom))
        return QString::fromUtf8(bytes.mid(kUtf8Bom.size()));
    if (bytes.contains('\0'))
        throw SpreadsheetError(u"这个文件不是电子表格：请选择 Excel 的 .xlsx 文件或 CSV 文件。"_s);
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // Chinese spreadsheet programs save CSV in the system code page, GBK.
    return Gbk::decode(bytes);
}

QList<QVariantList> ParseCsv(const QString& text)
{
    const QChar separator = separatorOf(text);
    QList<QVariantList> rows;
    QVariantList row;
    QString field;
    bool quoted = false;
    bool fieldStarted = false;
    const auto endField = [&] {
        row.append(field);
        field.clear();
        fieldStarted = false;
    };
    const auto endRow = [&] {
        endField();
        rows.append(row);
        row.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c != u'"') {
                field += c;
            } else if (i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += c;
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == u'"' && !fieldStarted) {
            quoted = true;
            fieldStarted = true;
        } else if (c == separator) {
            endField();
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            endRow();
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    if (fieldStarted || !field.isEmpty() || !row.isEmpty())
        endRow();
    return rows;
}

QByteArray CsvBytes(const SpreadsheetTable& table)
{
    QString text;
    for (const QVariantList& row : table.rows) {
        QStringList fields;
        fields.reserve(row.size());
        for (const QVariant& value : row)
            fields.append(csvField(value));
        text += fields.join(u',') + u"\r\n"_s;
    }
    return kUtf8Bom + text.toUtf8();
}

SpreadsheetTable Read(const QString& path)
{
    const QByteArray bytes = readFile(path);
    if (bytes.startsWith(kZipMagic))
        return ReadXlsx(path);
    if (bytes.startsWith(kOleMagic))
        throw SpreadsheetError(u"不能读取旧版 Excel 的 .xls 文件：请在 Excel 中另存为 .xlsx 或 "
                               u"CSV 文件后再导入。"_s);
    if (FormatOfName(path) == SpreadsheetFormat::Xlsx)
        throw SpreadsheetError(u"文件“"_s + path + u"”已损坏，不是有效的 .xlsx 电子表格。"_s);
    SpreadsheetTable table;
    table.rows = ParseCsv(DecodeText(bytes));
    return table;
}

void Write(const QString& path, const SpreadsheetTable& table, SpreadsheetFormat format)
{
    if (format == SpreadsheetFormat::Xlsx) {
        WriteXlsx(path, table);
        return;
    }
    // Written whole or not at all: an old file is only replaced by a complete new one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(CsvBytes(table)) < 0 || !file.commit())
        throw SpreadsheetError(u"无法写入文件“"_s + path + u"”："_s + file.errorString());
}

} // namespace Spreadsheet
