// XLSX reading: a ZIP of XML parts, opened with minizip and read with QXmlStreamReader. Every
// program writes the parts a little differently (part names absolute or relative to the
// workbook, shared or inline strings, numbers where a person sees text), so the reader follows
// the package's relationships rather than assuming the names one program uses.
#include "guests/Spreadsheet.h"
#include "guests/XlsxCells.h"

#include <unzip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace Spreadsheet {

namespace {

// The largest row and column numbers the format knows (row 1048576, column XFD).
constexpr qint64 kLastRow = 1048576;
constexpr int kLastColumn = 16384;
// Cells (empty ones in between counted) one file may fill: far above any guest list, far below
// what would exhaust the memory.
constexpr qint64 kMostCells = 1'000'000;

// The parts of an XLSX file. A file that is no ZIP, a part that is missing where it must be or
// whose bytes do not match their checksum makes the file damaged.
class XlsxArchive
{
public:
    explicit XlsxArchive(const QString& path)
        : m_path(path), m_zip(unzOpen64(QFile::encodeName(path).constData()))
    {
        if (!m_zip)
            ThrowDamaged(m_path);
    }
    ~XlsxArchive() { unzClose(m_zip); }
    XlsxArchive(const XlsxArchive&) = delete;
    XlsxArchive& operator=(const XlsxArchive&) = delete;

    // The bytes of one part (part names ignore case); an empty array when the part is missing
    // and may be.
    QByteArray part(const QString& name, bool required)
    {
        if (name.isEmpty() || unzLocateFile(m_zip, name.toUtf8().constData(), 2) != UNZ_OK) {
            if (required)
                ThrowDamaged(m_path);
            return {};
        }
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
            info.uncompressed_size > kLargestPart || unzOpenCurrentFile(m_zip) != UNZ_OK)
            ThrowDamaged(m_path);
        QByteArray bytes(qsizetype(info.uncompressed_size), Qt::Uninitialized);
        const int read = unzReadCurrentFile(m_zip, bytes.data(), unsigned(bytes.size()));
        // Closing checks the part's CRC once every byte was read.
        const int closed = unzCloseCurrentFile(m_zip);
        if (read != bytes.size() || closed != UNZ_OK)
            ThrowDamaged(m_path);
        return bytes;
    }

    const QString& path() const { return m_path; }

private:
    static constexpr quint64 kLargestPart = 64ull * 1024 * 1024;

    QString m_path;
    unzFile m_zip;
};

void finish(const QXmlStreamReader& xml, const QString& path)
{
    if (xml.hasError())
        ThrowDamaged(path);
}

struct Relationship
{
    QString type; // the last word of the type's URI: "officeDocument", "worksheet" …
    QString target;
};

// The folder of a part: "xl/" for "xl/workbook.xml", "" for a part at the root.
QString folderOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash + 1);
}

// A relationship's target as a part name: "/xl/worksheets/sheet1.xml" is absolute,
// "worksheets/sheet1.xml" and "../xl/…" are relative to the folder of the part that points.
QString resolveTarget(const QString& source, const QString& target)
{
    if (target.startsWith(u'/'))
        return QDir::cleanPath(target.mid(1));
    const QString resolved = QDir::cleanPath(folderOf(source) + target);
    return resolved.startsWith(u"../"_s) ? QString() : resolved;
}

// The relationships of a part, by their ids, targets resolved to part names.
QHash<QString, Relationship> relationshipsOf(XlsxArchive& archive, const QString& source)
{
    const QString relsPart =
        folderOf(source) + u"_rels/"_s + source.mid(folderOf(source).size()) + u".rels"_s;
    QHash<QString, Relationship> relationships;
    const QByteArray bytes = archive.part(relsPart, false);
    if (bytes.isEmpty())
        return relationships;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"Relationship")
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (attributes.value(u"TargetMode"_s) == u"External")
            continue;
        const QString type = attributes.value(u"Type"_s).toString();
        relationships.insert(attributes.value(u"Id"_s).toString(),
                             {type.mid(type.lastIndexOf(u'/') + 1),
                              resolveTarget(source, attributes.value(u"Target"_s).toString())});
    }
    finish(xml, archive.path());
    return relationships;
}

// The target of the first relationship of a type, or the name most programs use.
QString targetOfType(const QHash<QString, Relationship>& relationships, const QString& type,
                     const QString& usual)
{
    for (const Relationship& relationship : relationships) {
        if (relationship.type == type)
            return relationship.target;
    }
    return usual;
}

struct SheetEntry
{
    QString name;
    QString part;
};

struct WorkbookInfo
{
    QList<SheetEntry> sheets;
    QString sharedStringsPart;
    QString stylesPart;
    bool date1904 = false;
};

// The relationship id of a <sheet>: "r:id", whatever prefix the relationships namespace has
// (transitional or strict).
QString relationIdOf(const QXmlStreamAttributes& attributes)
{
    for (const QXmlStreamAttribute& attribute : attributes) {
        if (attribute.name() == u"id" && !attribute.namespaceUri().isEmpty())
            return attribute.value().toString();
    }
    return {};
}

WorkbookInfo readWorkbook(XlsxArchive& archive)
{
    const QString workbookPart = targetOfType(relationshipsOf(archive, QString()),
                                              u"officeDocument"_s, u"xl/workbook.xml"_s);
    const QHash<QString, Relationship> relationships = relationshipsOf(archive, workbookPart);
    WorkbookInfo info;
    info.sharedStringsPart =
        targetOfType(relationships, u"sharedStrings"_s, u"xl/sharedStrings.xml"_s);
    info.stylesPart = targetOfType(relationships, u"styles"_s, u"xl/styles.xml"_s);
    QXmlStreamReader xml(archive.part(workbookPart, true));
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"workbookPr") {
            const QString date1904 = xml.attributes().value(u"date1904"_s).toString();
            info.date1904 = date1904 == u"1" || date1904 == u"true";
        } else if (xml.name() == u"sheet") {
            const QXmlStreamAttributes attributes = xml.attributes();
            const Relationship sheet = relationships.value(relationIdOf(attributes));
            // Chart sheets hold no cells.
            if (sheet.type == u"worksheet")
                info.sheets.append({attributes.value(u"name"_s).toString(), sheet.target});
            else if (sheet.type.isEmpty())
                ThrowDamaged(archive.path());
        }
    }
    finish(xml, archive.path());
    if (info.sheets.isEmpty())
        ThrowDamaged(archive.path());
    return info;
}

QStringList sharedStrings(XlsxArchive& archive, const QString& part)
{
    QStringList strings;
    const QByteArray bytes = archive.part(part, false);
    if (bytes.isEmpty())
        return strings; // every text inline
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si")
            strings.append(XlsxCells::RichText(xml));
    }
    finish(xml, archive.path());
    return strings;
}

// "C12" -> 2 (the column, from 0); -1 when the reference has no letters, -2 when its column is
// beyond the last the format knows.
int columnOf(QStringView reference)
{
    int column = 0;
    qsizetype i = 0;
    for (; i < reference.size() && reference.at(i).isLetter(); ++i) {
        const char16_t letter = reference.at(i).toUpper().unicode();
        if (letter < u'A' || letter > u'Z' || column > kLastColumn)
            return -2;
        column = column * 26 + (letter - u'A' + 1);
    }
    if (i == 0)
        return -1;
    return column > kLastColumn ? -2 : column - 1;
}

// The cells of one worksheet, rows and columns where their references put them.
class SheetReader
{
public:
    SheetReader(const QString& path, const XlsxCells::Context& context)
        : m_path(path), m_context(context)
    {
    }

    QList<QVariantList> read(const QByteArray& part)
    {
        QXmlStreamReader xml(part);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == u"row")
                startRow(xml.attributes().value(u"r"_s));
            else if (xml.name() == u"c" && m_row >= 0)
                placeCell(xml);
        }
        finish(xml, m_path);
        return m_rows;
    }

private:
    // Rows keep their numbers: empty rows in between stay empty rows.
    void startRow(QStringView number)
    {
        if (number.isEmpty()) {
            ++m_row;
        } else {
            bool ok = false;
            const qint64 row = number.toLongLong(&ok);
            if (!ok || row < 1 || row > kLastRow)
                ThrowDamaged(m_path);
            m_row = int(row - 1);
        }
        while (m_rows.size() <= m_row)
            m_rows.append(QVariantList());
        m_column = -1;
    }

    void placeCell(QXmlStreamReader& xml)
    {
        const int referenced = columnOf(xml.attributes().value(u"r"_s));
        if (referenced == -2)
            ThrowDamaged(m_path);
        m_column = referenced >= 0 ? referenced : m_column + 1;
        if (m_column >= kLastColumn)
            ThrowDamaged(m_path);
        const std::optional<QString> value = XlsxCells::Value(xml, m_context);
        if (!value)
            ThrowDamaged(m_path);
        QVariantList& row = m_rows[m_row];
        if (value->isEmpty() && m_column >= row.size())
            return;
        m_cells += qMax<qint64>(1, m_column + 1 - row.size());
        if (m_cells > kMostCells)
            throw SpreadsheetError(u"文件“"_s + QFileInfo(m_path).fileName() +
                                   u"”的单元格太多，不像是客人名单，无法读取。"_s);
        while (row.size() <= m_column)
            row.append(QString());
        row[m_column] = *value;
    }

    const QString& m_path;
    const XlsxCells::Context& m_context;
    QList<QVariantList> m_rows;
    int m_row = -1;
    int m_column = -1;
    qint64 m_cells = 0;
};

} // namespace

SpreadsheetTable ReadXlsx(const QString& path, const TitleRowTest& isTitleRow)
{
    XlsxArchive archive(path);
    const WorkbookInfo workbook = readWorkbook(archive);
    XlsxCells::Context context;
    context.strings = sharedStrings(archive, workbook.sharedStringsPart);
    context.dateStyles = XlsxCells::DateStyles(archive.part(workbook.stylesPart, false));
    context.date1904 = workbook.date1904;
    std::optional<SpreadsheetTable> first;
    for (const SheetEntry& sheet : workbook.sheets) {
        SpreadsheetTable table;
        table.sheetName = sheet.name;
        table.rows = SheetReader(path, context).read(archive.part(sheet.part, true));
        if (!isTitleRow || TitleRowOf(table.rows, isTitleRow) >= 0)
            return table;
        if (!first)
            first = std::move(table);
    }
    return *first;
}

} // namespace Spreadsheet
