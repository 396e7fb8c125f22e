#pragma once

// Reads back what a PDF holds with poppler's command-line tools: its text (pdftotext, in
// reading order, pages separated by form feeds) and its fonts (pdffonts).
#include <QList>
#include <QPair>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

inline bool HavePdfTools()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdffonts")).isEmpty();
}

inline QString RunPdfTool(const QString& tool, const QStringList& arguments)
{
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// pdftotext names each glyph by the first character the font maps to it, so a character that
// shares its glyph with a radical comes back as that radical (日 as the Kangxi radical ⽇, 页 as
// the simplified radical ⻚). NFKC folds the Kangxi radicals; the simplified radicals have no
// decomposition and are mapped here.
inline QString FoldRadicals(QString text)
{
    static const QList<QPair<char16_t, char16_t>> radicals = {
        {0x2EC5, u'见'}, {0x2EC9, u'贝'}, {0x2ECB, u'车'}, {0x2ED3, u'长'}, {0x2ED4, u'门'},
        {0x2EDA, u'页'}, {0x2EDB, u'风'}, {0x2EDC, u'飞'}, {0x2EE2, u'马'}, {0x2EE5, u'鱼'},
        {0x2EE6, u'鸟'}, {0x2EE9, u'黄'}, {0x2EF0, u'龙'}};
    for (const auto& [radical, character] : radicals)
        text.replace(QChar(radical), QChar(character));
    return text.normalized(QString::NormalizationForm_KC);
}

inline QString PdfText(const QString& path)
{
    return FoldRadicals(RunPdfTool(QStringLiteral("pdftotext"),
                                   {QStringLiteral("-layout"), path, QStringLiteral("-")}));
}

inline QString PdfFonts(const QString& path)
{
    return RunPdfTool(QStringLiteral("pdffonts"), {path});
}

// A printed text in the form PdfText gives it back ("￥" and "：" fold to their narrow forms).
inline QString Folded(const QString& text)
{
    return text.normalized(QString::NormalizationForm_KC);
}
