// XLSX reading (a ZIP of XML parts, opened with minizip and read with QXmlStreamReader) and
// writing (libxlsxwriter).
#include "Spreadsheet.h"

#include <xlsxwriter.h>

#include <unzip.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>

#include <cmath>

using namespace Qt::StringLiterals;

namespace Spreadsheet {

namespace {

const QString kRelationsNs =
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships"_s;

[[noreturn]] void damaged(const QString& path)
{
    throw SpreadsheetError(u"文件“"_s + QFileInfo(path).fileName() +
                           u"”已损坏，或不是 Excel 电子表格（.xlsx），无法读取。"_s);
}

// The parts of an XLSX file. A file that is no ZIP, a part that is missing where it must be or
// whose bytes do not match their checksum makes the file damaged.
class XlsxArchive
{
public:
    explicit XlsxArchive(const QString& path)
        : m_path(path), m_zip(unzOpen64(QFile::encodeName(path).constData()))
    {
        if (!m_zip)
            damaged(m_path);
    }
    ~XlsxArchive() { unzClose(m_zip); }
    XlsxArchive(const XlsxArchive&) = delete;
    XlsxArchive& operator=(const XlsxArchive&) = delete;

    // The bytes of one part; an empty array when the part is missing and may be.
    QByteArray part(const QString& name, bool required)
    {
        if (unzLocateFile(m_zip, name.toUtf8().constData(), 1) != UNZ_OK) {
            if (required)
                damaged(m_path);
            return {};
        }
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
            info.uncompressed_size > kLargestPart || unzOpenCurrentFile(m_zip) != UNZ_OK)
            damaged(m_path);
        QByteArray bytes(qsizetype(info.uncompressed_size), Qt::Uninitialized);
        const int read = unzReadCurrentFile(m_zip, bytes.data(), unsigned(bytes.size()));
        // Closing checks the part's CRC once every byte was read.
        const int closed = unzCloseCurrentFile(m_zip);
        if (read != bytes.size() || closed != UNZ_OK)
            damaged(m_path);
        return bytes;
    }

    const QString& path() const { return m_path; }

private:
    static constexpr quint64 kLargestPart = 512ull * 1024 * 1024;

    QString m_path;
    unzFile m_zip;
};

void finish(const QXmlStreamReader& xml, const QString& path)
{
    if (xml.hasError())
        damaged(path);
}

// The part of the workbook's first sheet ("xl/worksheets/sheet1.xml" as a rule) and its name.
std::pair<QString, QString> firstSheet(XlsxArchive& archive)
{
    QXmlStreamReader workbook(archive.part(u"xl/workbook.xml"_s, true));
    QString relationId, name;
    while (!workbook.atEnd() && relationId.isEmpty()) {
        if (workbook.readNext() == QXmlStreamReader::StartElement && workbook.name() == u"sheet") {
            relationId = workbook.attributes().value(kRelationsNs, u"id"_s).toString();
            name = workbook.attributes().value(u"name"_s).toString();
        }
    }
    finish(workbook, archive.path());
    QXmlStreamReader relations(archive.part(u"xl/_rels/workbook.xml.rels"_s, false));
    while (!relations.atEnd()) {
        if (relations.readNext() == QXmlStreamReader::StartElement &&
            relations.name() == u"Relationship" &&
            relations.attributes().value(u"Id"_s) == relationId) {
            QString target = relations.attributes().value(u"Target"_s).toString();
            if (target.startsWith(u'/'))
                return {target.mid(1), name};
            return {u"xl/"_s + target, name};
        }
    }
    return {u"xl/worksheets/sheet1.xml"_s, name};
}

// The text of an <si> or <is> element: its <t> runs, without the phonetic runs (<rPh>).
QString richText(QXmlStreamReader& xml)
{
    QString text;
    const QStringView end = xml.name();
    int phonetic = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == u"rPh")
                ++phonetic;
            else if (xml.name() == u"t" && phonetic == 0)
                text += xml.readElementText();
        } else if (token == QXmlStreamReader::EndElement) {
            if (xml.name() == u"rPh")
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    return text;
}

QStringList sharedStrings(XlsxArchive& archive)
{
    QStringList strings;
    QXmlStreamReader xml(archive.part(u"xl/sharedStrings.xml"_s, false));
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si")
            strings.append(richText(xml));
    }
    finish(xml, archive.path());
    return strings;
}

// "C12" -> 2 (the column, from 0); -1 when the reference has no letters.
int columnOf(QStringView reference)
{
    int column = 0;
    qsizetype i = 0;
    for (; i < reference.size() && reference.at(i).isLetter(); ++i)
        column = column * 26 + (reference.at(i).toUpper().unicode() - u'A' + 1);
    return i == 0 ? -1 : column - 1;
}

// A number as a person reads it: whole numbers without exponent or decimals (telephone numbers
// are often stored as numbers), others with up to 15 significant digits.
QString numberText(const QString& stored)
{
    bool ok = false;
    const double value = stored.toDouble(&ok);
    if (!ok)
        return stored;
    if (std::floor(value) == value && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

QString cellValue(QXmlStreamReader& xml, const QStringList& strings)
{
    const QString type = xml.attributes().value(u"t"_s).toString();
    QString raw;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == u"v")
                raw = xml.readElementText();
            else if (xml.name() == u"is")
                raw = richText(xml);
            else
                xml.skipCurrentElement();
        } else if (token == QXmlStreamReader::EndElement && xml.name() == u"c") {
            break;
        }
    }
    if (type == u"s")
        return strings.value(raw.toInt());
    if (type == u"b")
        return raw == u"1" ? u"TRUE"_s : u"FALSE"_s;
    if (type.isEmpty() || type == u"n")
        return numberText(raw);
    return raw; // "str", "inlineStr", "e"
}

void placeCell(QVariantList& row, int column, const QString& value)
{
    if (column < 0)
        column = int(row.size());
    while (row.size() <= column)
        row.append(QString());
    row[column] = value;
}

QList<QVariantList> sheetRows(XlsxArchive& archive, const QString& part, const QStringList& strings)
{
    QList<QVariantList> rows;
    QXmlStreamReader xml(archive.part(part, true));
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"row") {
            // Rows keep their numbers: empty rows in between stay empty rows.
            const int number = xml.attributes().value(u"r"_s).toInt();
            while (number > 0 && rows.size() < number - 1)
                rows.append(QVariantList());
            rows.append(QVariantList());
        } else if (xml.name() == u"c" && !rows.isEmpty()) {
            const int column = columnOf(xml.attributes().value(u"r"_s));
            placeCell(rows.last(), column, cellValue(xml, strings));
        }
    }
    finish(xml, archive.path());
    return rows;
}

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

bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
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
            if (isNumber(value))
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

} // namespace

SpreadsheetTable ReadXlsx(const QString& path)
{
    XlsxArchive archive(path);
    const auto [part, name] = firstSheet(archive);
    const QStringList strings = sharedStrings(archive);
    SpreadsheetTable table;
    table.sheetName = name;
    table.rows = sheetRows(archive, part, strings);
    return table;
}

void WriteXlsx(const QString& path, const SpreadsheetTable& table)
{
    // The workbook is written beside the target and put in its place only when complete.
    const QString partial = path + u".part"_s;
    lxw_workbook* workbook = workbook_new(QFile::encodeName(partial).constData());
    if (!workbook)
        throw SpreadsheetError(u"无法写入文件“"_s + path + u"”。"_s);
    writeSheet(workbook, table);
    const lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR) {
        QFile::remove(partial);
        throw SpreadsheetError(u"无法写入文件“"_s + path + u"”："_s +
                               QString::fromUtf8(lxw_strerror(error)));
    }
    QFile::remove(path);
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial);
        throw SpreadsheetError(u"无法写入文件“"_s + path + u"”。"_s);
    }
}

} // namespace Spreadsheet
