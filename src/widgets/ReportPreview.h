#pragma once

#include "report/PageModel.h"

#include <QString>

#include <functional>

class QWidget;

// Shows a laid-out report in the print preview, maximised at 100 % zoom, and waits until it is
// closed. From the preview the user prints it or, with "导出PDF", saves it as a PDF file.
void ShowReportPreview(const RenderedReport& report, QWidget* parent = nullptr);

// Asks where to save the PDF (suggested: the report's name); an empty answer cancels. Tests
// answer it instead of a file dialog; an empty function brings the file dialog back.
using PdfPathAsker = std::function<QString(QWidget* parent, const QString& suggested)>;
void SetPdfPathAsker(PdfPathAsker asker);

// The name of the preview's export action, for tests that press it.
inline constexpr char kExportPdfActionName[] = "actionExportPdf";
