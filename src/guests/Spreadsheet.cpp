#include "guests/Spreadsheet.h"

#include "base/Gbk.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace Spreadsheet {

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF");
const QByteArray kZipMagic("PK\x03\x04");
const QByteArray kOleMagic("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");

// Guest lists are small; a file larger than this is refused before it fills the memory.
constexpr qint64 kLargestFile = 64ll * 1024 * 1024;

const QChar kSeparators[] = {u',', u'\t', u';'};

// The first character of a text that spreadsheet programs take as the start of a formula.
bool startsFormula(const QString& text)
{
    return !text.isEmpty() && QStringView(u"=+-@").contains(text.front());
}

// CSV fields of text, up to maxRows rows (all when negative). An opening quote that never
// closes raises SpreadsheetError with the line it opened on.
class CsvReader
{
public:
    CsvReader(const QString& text, QChar separator) : m_text(text), m_separator(separator) {}

    QList<QVariantList> rows(qsizetype maxRows)
    {
        for (qsizetype i = 0; i < m_text.size() && (maxRows < 0 || m_rows.size() < maxRows); ++i)
            i = take(i);
        if (m_quoteLine > 0)
            throw SpreadsheetError(u"第 "_s + QString::number(m_quoteLine) +
                                   u" 行的引号（\"）没有结束，文件不完整或已损坏。"_s);
        if ((maxRows < 0 || m_rows.size() < maxRows) &&
            (m_fieldStarted || !m_field.isEmpty() || !m_row.isEmpty()))
            endRow();
        return m_rows;
    }

private:
    // Takes the character at i (and the one after it, for "" and CR LF); the last index taken.
    qsizetype take(qsizetype i)
    {
        const QChar c = m_text.at(i);
        const bool crLf = c == u'\r' && i + 1 < m_text.size() && m_text.at(i + 1) == u'\n';
        if (c == u'\n' || c == u'\r')
            ++m_line;
        if (m_quoteLine > 0) {
            if (c != u'"') {
                m_field += c;
                if (crLf)
                    m_field += m_text.at(++i);
            } else if (i + 1 < m_text.size() && m_text.at(i + 1) == u'"') {
                m_field += c;
                ++i;
            } else {
                m_quoteLine = 0;
            }
        } else if (c == u'"' && !m_fieldStarted) {
            m_quoteLine = m_line;
            m_fieldStarted = true;
        } else if (c == m_separator) {
            endField();
        } else if (c == u'\r' || c == u'\n') {
            endRow();
            if (crLf)
                ++i;
        } else {
            m_field += c;
            m_fieldStarted = true;
        }
        return i;
    }

    void endField()
    {
        // The apostrophe an export put before a formula-like text is no part of the text.
        if (m_field.size() > 1 && m_field.front() == u'\'' && startsFormula(m_field.mid(1)))
            m_field.remove(0, 1);
        m_row.append(m_field);
        m_field.clear();
        m_fieldStarted = false;
    }

    void endRow()
    {
        endField();
        m_rows.append(m_row);
        m_row.clear();
    }

    const QString& m_text;
    const QChar m_separator;
    QList<QVariantList> m_rows;
    QVariantList m_row;
    QString m_field;
    bool m_fieldStarted = false;
    int m_line = 1;
    int m_quoteLine = 0; // the line of the open quote, 0 outside quotes
};

// The separator the first line that has one uses most: comma, tab or semicolon.
QChar mostUsedSeparator(const QString& text)
{
    for (const QStringView line : QStringView(text).split(u'\n')) {
        QChar best;
        qsizetype bestCount = 0;
        for (const QChar candidate : kSeparators) {
            const qsizetype count = line.count(candidate);
            if (count > bestCount) {
                best = candidate;
                bestCount = count;
            }
        }
        if (bestCount > 0)
            return best;
    }
    return u',';
}

// The separator that makes a title row of the earliest line, with the most fields there.
QChar separatorOf(const QString& text, const TitleRowTest& isTitleRow)
{
    if (!isTitleRow)
        return mostUsedSeparator(text);
    QChar best;
    int bestRow = kTitleSearchRows;
    qsizetype bestFields = 0;
    for (const QChar candidate : kSeparators) {
        QList<QVariantList> head;
        try {
            head = CsvReader(text, candidate).rows(kTitleSearchRows);
        } catch (const SpreadsheetError&) {
            continue; // an unclosed quote near the top: the full read will say where
        }
        const int row = TitleRowOf(head, isTitleRow);
        if (row >= 0 && (row < bestRow || (row == bestRow && head.at(row).size() > bestFields))) {
            best = candidate;
            bestRow = row;
            bestFields = head.at(row).size();
        }
    }
    return best.isNull() ? mostUsedSeparator(text) : best;
}

QString csvField(const QVariant& value)
{
    QString text = value.toString();
    // A text that would run as a formula keeps a leading apostrophe, which spreadsheet
    // programs read as "this is text"; numbers are written as they are.
    if (!IsNumberCell(value) && startsFormula(text))
        text.prepend(u'\'');
    if (text.contains(u'"') || text.contains(u',') || text.contains(u'\n') ||
        text.contains(u'\r') || text.contains(u'\t') || text.contains(u';') ||
        text.startsWith(u' ') || text.endsWith(u' ')) {
        text.replace(u"\""_s, u"\"\""_s);
        text = u'"' + text + u'"';
    }
    return text;
}

QString fileNameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SpreadsheetError(u"无法打开文件“"_s + path + u"”："_s + file.errorString());
    if (file.size() > kLargestFile)
        throw SpreadsheetError(u"文件“"_s + fileNameOf(path) +
                               u"”太大，不像是客人名单，无法读取。"_s);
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

int TitleRowOf(const QList<QVariantList>& rows, const TitleRowTest& isTitleRow)
{
    if (!isTitleRow)
        return -1;
    for (int r = 0; r < std::min<int>(kTitleSearchRows, int(rows.size())); ++r) {
        if (isTitleRow(rows.at(r)))
            return r;
    }
    return -1;
}

bool IsNumberCell(const QVariant& value)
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

void ThrowDamaged(const QString& path)
{
    throw SpreadsheetError(u"文件“"_s + fileNameOf(path) +
                           u"”已损坏，或不是 Excel 电子表格（.xlsx），无法读取。"_s);
}

QList<QVariantList> ParseCsv(const QString& text, const TitleRowTest& isTitleRow)
{
    return CsvReader(text, separatorOf(text, isTitleRow)).rows(-1);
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

SpreadsheetTable Read(const QString& path, const TitleRowTest& isTitleRow)
{
    const QByteArray bytes = readFile(path);
    if (bytes.startsWith(kZipMagic))
        return ReadXlsx(path, isTitleRow);
    if (bytes.startsWith(kOleMagic))
        throw SpreadsheetError(u"不能读取旧版 Excel 的 .xls 文件：请在 Excel 中另存为 .xlsx 或 "
                               u"CSV 文件后再导入。"_s);
    if (FormatOfName(path) == SpreadsheetFormat::Xlsx)
        ThrowDamaged(path);
    try {
        SpreadsheetTable table;
        table.rows = ParseCsv(DecodeText(bytes), isTitleRow);
        return table;
    } catch (const SpreadsheetError& error) {
        throw SpreadsheetError(u"文件“"_s + fileNameOf(path) + u"”："_s + error.message());
    }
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
