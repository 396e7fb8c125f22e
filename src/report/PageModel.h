#pragma once

#include "report/ReportModel.h"

#include <QImage>
#include <QList>
#include <QPageLayout>
#include <QRectF>
#include <QStringList>

// A report laid out on pages: what each page shows and where, in millimetres from the paper's
// top left corner. It is painted on a device as it stands and lets tests read a printout.
struct PlacedItem
{
    enum Kind
    {
        Text,
        Line,
        Rectangle,
        Picture
    };
    Kind kind = Text;
    QRectF mm;
    QString text;
    ReportFont font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = false;
    bool frame = false;
    double penPoints = 0.75;
    QImage picture;
    bool keepAspect = false;
};

struct ReportPage
{
    QList<PlacedItem> items;

    // The page's texts, top to bottom and left to right within a line.
    QStringList texts() const;
    // The first text item whose text is text, or null.
    const PlacedItem* find(const QString& text) const;
};

struct RenderedReport
{
    QString documentName;
    QPageLayout layout;
    QList<ReportPage> pages;

    bool isLandscape() const { return layout.orientation() == QPageLayout::Landscape; }
    // The paper as it lies (215.9 x 279.4 for portrait Letter).
    QSizeF paperMm() const;
};
