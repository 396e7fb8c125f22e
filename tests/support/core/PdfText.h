#pragma once

// Reads back what a PDF holds with poppler's command-line tools: its text (pdftotext, in
// reading order, pages separated by form feeds), exactly as the file names its characters, and
// its fonts (pdffonts).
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

inline QString PdfText(const QString& path)
{
    return RunPdfTool(QStringLiteral("pdftotext"),
                      {QStringLiteral("-layout"), path, QStringLiteral("-")});
}

inline QString PdfFonts(const QString& path)
{
    return RunPdfTool(QStringLiteral("pdffonts"), {path});
}
