#pragma once

#include "report/ReportModel.h"

#include <QFont>

// The font family printouts use: one that has Simplified Chinese glyphs. Noto Sans CJK SC (or
// Noto Serif CJK SC for serif) when installed, else the first family the font database lists
// for Simplified Chinese, else the default family.
QString ReportFontFamily(bool serif);

QFont ToQFont(const ReportFont& font);
