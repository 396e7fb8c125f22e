#pragma once

#include "report/PageModel.h"
#include "report/ReportData.h"
#include "report/ReportModel.h"

// Lays the report out on pages: the page header at the top of every page, the title under it on
// the first page, group headers, one detail band per row and group footers as the rows go, the
// summary after the last row, and the page footer at the bottom of every page. A band that does
// not fit in what is left of a page moves to the next one; a group kept together moves whole.
RenderedReport LayoutReport(const Report& report, const ReportDataSource& data);

// The height in millimetres of text set in font, wrapped inside width millimetres (one line
// when width is 0).
double TextHeightMm(const ReportFont& font, const QString& text, double widthMm);
