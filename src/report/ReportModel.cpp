/*
 * Builds report items through factory functions and chainable setters, and gives reports their
 * page geometry. label, field and calculated share one shape. A field is a label whose text holds
 * the column name that Layout reads from the data source. A calculated item is a textless label
 * whose kind (page number, print date, sum, count) decides its value at layout time. The with
 * setters and wrapped return the item itself, so a band's items can be built and styled in one
 * expression.
 */
#include "report/ReportModel.h"

#include <QPageSize>

using namespace Qt::StringLiterals;

ReportItem ReportItem::label(const QString& text, double left, double top, double width,
                             double height)
{
    ReportItem item;
    item.kind = ItemKind::Text;
    item.text = text;
    item.mm = QRectF(left, top, width, height);
    return item;
}

ReportItem ReportItem::field(const QString& name, double left, double top, double width,
                             double height)
{
    // The name is stored in text; Layout reads the data source with it.
    ReportItem item = label(name, left, top, width, height);
    item.kind = ItemKind::Field;
    return item;
}

ReportItem ReportItem::calculated(ItemKind kind, double left, double top, double width,
                                  double height)
{
    ReportItem item = label(QString(), left, top, width, height);
    item.kind = kind;
    return item;
}

ReportItem ReportItem::line(double left, double top, double length, double penPoints)
{
    ReportItem item;
    item.kind = ItemKind::Line;
    // A line is stored as a zero-height rectangle whose width is the length. placeItem relies on
    // this and does not stretch it.
    item.mm = QRectF(left, top, length, 0);
    item.penPoints = penPoints;
    return item;
}

ReportItem ReportItem::rectangle(const QRectF& mm, double penPoints)
{
    ReportItem item;
    item.kind = ItemKind::Rectangle;
    item.mm = mm;
    item.penPoints = penPoints;
    return item;
}

ReportItem ReportItem::image(const QImage& picture, const QRectF& mm, bool keepAspect)
{
    ReportItem item;
    item.kind = ItemKind::Picture;
    item.mm = mm;
    item.picture = picture;
    item.keepAspect = keepAspect;
    return item;
}

// Only size and style are changed here; the family stays as it was.
ReportItem& ReportItem::withFont(double pointSize, bool bold, bool italic)
{
    font.pointSize = pointSize;
    font.bold = bold;
    font.italic = italic;
    return *this;
}

ReportItem& ReportItem::withAlignment(Qt::Alignment align)
{
    alignment = align;
    return *this;
}

ReportItem& ReportItem::withFormat(ValueFormat valueFormat)
{
    format = std::move(valueFormat);
    return *this;
}

ReportItem& ReportItem::wrapped()
{
    wordWrap = true;
    return *this;
}

QPageLayout Report::pageLayout() const
{
    // Every report is US Letter, with the same margin on all four sides in millimetres, matching
    // the units Layout measures in.
    return QPageLayout(QPageSize(QPageSize::Letter), orientation,
                       QMarginsF(marginMm, marginMm, marginMm, marginMm), QPageLayout::Millimeter);
}

Band StandardPageFooter(double heightMm, double top, double dateLabelLeft, double dateLeft,
                        double pageLabelLeft, double pageLeft)
{
    Band footer;
    footer.heightMm = heightMm;
    // Both labels and values share one top. PrintDate and PageNumber resolve when each page's
    // footer is placed, so every page shows its own number.
    footer.items = {
        ReportItem::label(u"打印日期："_s, dateLabelLeft, top),
        ReportItem::calculated(ItemKind::PrintDate, dateLeft, top),
        ReportItem::label(u"页数："_s, pageLabelLeft, top),
        ReportItem::calculated(ItemKind::PageNumber, pageLeft, top),
    };
    return footer;
}
