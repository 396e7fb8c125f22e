#pragma once

#include "report/PageModel.h"

class QPagedPaintDevice;
class QPainter;

// Paints every page of a laid-out report on a paged device (a QPrinter for preview and print, a
// QPdfWriter), starting a new device page for each report page. The device keeps the page
// layout it was given; positions are taken from the paper's corner. False when the device
// cannot be painted on.
bool PaintReport(const RenderedReport& report, QPagedPaintDevice& device);

// Gives the device the report's paper, orientation and margins.
void ApplyPageLayout(const RenderedReport& report, QPagedPaintDevice& device);

// Writes the report as a PDF file (fonts embedded). False when the file cannot be written.
bool WriteReportPdf(const RenderedReport& report, const QString& path);
