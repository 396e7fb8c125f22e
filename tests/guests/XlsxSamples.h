#pragma once

// XLSX files written part by part, the way other spreadsheet programs lay them out (part names
// absolute or relative, inline or shared strings, several sheets), or damaged on purpose.
#include <unzip.h>
#include <zip.h>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <utility>

namespace XlsxSamples {

// Part name and content, in the order they go into the archive.
using Parts = QList<std::pair<QString, QByteArray>>;

inline const char kMainNs[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline const char kRelNs[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline const char kPackageRelNs[] = "http://schemas.openxmlformats.org/package/2006/relationships";

inline bool WriteZip(const QString& path, const Parts& parts)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const auto& [name, bytes] : parts) {
        ok = ok &&
             zipOpenNewFileInZip64(zip, name.toUtf8().constData(), nullptr, nullptr, 0, nullptr, 0,
                                   nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0) == ZIP_OK &&
             zipWriteInFileInZip(zip, bytes.constData(), unsigned(bytes.size())) == ZIP_OK &&
             zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

inline QByteArray ZipBytes(const Parts& parts)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sample.zip"));
    if (!WriteZip(path, parts))
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One part of an archive, empty when it is not there.
inline QByteArray ReadPart(const QString& path, const QString& name)
{
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (!zip)
        return {};
    QByteArray bytes;
    unz_file_info64 info;
    if (unzLocateFile(zip, name.toUtf8().constData(), 1) == UNZ_OK &&
        unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK &&
        unzOpenCurrentFile(zip) == UNZ_OK) {
        bytes.resize(qsizetype(info.uncompressed_size));
        if (unzReadCurrentFile(zip, bytes.data(), unsigned(bytes.size())) != bytes.size())
            bytes.clear();
        unzCloseCurrentFile(zip);
    }
    unzClose(zip);
    return bytes;
}

inline QByteArray Xml(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n" + body;
}

// _rels/.rels pointing at the workbook part.
inline QByteArray RootRels(const QByteArray& workbookTarget)
{
    return Xml(QByteArray("<Relationships xmlns=\"") + kPackageRelNs +
               "\"><Relationship Id=\"rId1\" Type=\"" + kRelNs + "/officeDocument\" Target=\"" +
               workbookTarget + "\"/></Relationships>");
}

// A workbook whose sheets are rId1, rId2 … in this order.
inline QByteArray Workbook(const QStringList& sheetNames, const QByteArray& properties = {})
{
    QByteArray sheets;
    for (int i = 0; i < sheetNames.size(); ++i)
        sheets += "<sheet name=\"" + sheetNames.at(i).toUtf8() + "\" sheetId=\"" +
                  QByteArray::number(i + 1) + "\" r:id=\"rId" + QByteArray::number(i + 1) + "\"/>";
    return Xml(QByteArray("<workbook xmlns=\"") + kMainNs + "\" xmlns:r=\"" + kRelNs + "\">" +
               properties + "<sheets>" + sheets + "</sheets></workbook>");
}

// The workbook's relationships: the sheets as rId1 … in order, then the other parts by their
// type ("sharedStrings", "styles") and target.
inline QByteArray WorkbookRels(const QList<QByteArray>& sheetTargets,
                               const QList<std::pair<QByteArray, QByteArray>>& others = {})
{
    QByteArray body = QByteArray("<Relationships xmlns=\"") + kPackageRelNs + "\">";
    int id = 1;
    for (const QByteArray& target : sheetTargets)
        body += "<Relationship Id=\"rId" + QByteArray::number(id++) + "\" Type=\"" + kRelNs +
                "/worksheet\" Target=\"" + target + "\"/>";
    for (const auto& [type, target] : others)
        body += "<Relationship Id=\"rId" + QByteArray::number(id++) + "\" Type=\"" + kRelNs + "/" +
                type + "\" Target=\"" + target + "\"/>";
    return Xml(body + "</Relationships>");
}

inline QByteArray Sheet(const QByteArray& rows)
{
    return Xml(QByteArray("<worksheet xmlns=\"") + kMainNs + "\"><sheetData>" + rows +
               "</sheetData></worksheet>");
}

inline QByteArray SharedStrings(const QList<QByteArray>& items)
{
    QByteArray body = QByteArray("<sst xmlns=\"") + kMainNs + "\" count=\"" +
                      QByteArray::number(items.size()) + "\">";
    for (const QByteArray& item : items)
        body += "<si>" + item + "</si>";
    return Xml(body + "</sst>");
}

// A text cell written inline, as programs that stream their sheets do.
inline QByteArray Inline(const QByteArray& reference, const QString& text)
{
    return "<c r=\"" + reference + "\" t=\"inlineStr\"><is><t>" + text.toUtf8() + "</t></is></c>";
}

// The smallest complete workbook: one sheet with these rows, every part where most programs
// put it.
inline Parts OneSheet(const QByteArray& rows)
{
    return {{QStringLiteral("_rels/.rels"), RootRels("xl/workbook.xml")},
            {QStringLiteral("xl/workbook.xml"), Workbook({QStringLiteral("Sheet1")})},
            {QStringLiteral("xl/_rels/workbook.xml.rels"), WorkbookRels({"worksheets/sheet1.xml"})},
            {QStringLiteral("xl/worksheets/sheet1.xml"), Sheet(rows)}};
}

} // namespace XlsxSamples
