/*
 * Paints laid-out report pages onto a paged device, turning each placed item's millimetre
 * rectangle into device pixels through MmToDevice and drawing it by kind. PaintReport opens one
 * painter for the whole device and starts a device page between report pages. WriteReportPdf gives
 * a 1200 dpi PDF writer the report's layout before painting, because MmToDevice reads the paint
 * rectangle from that layout.
 */
#include "report/ReportPainter.h"

#include "report/ReportFonts.h"

#include <QFile>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kPointsPerInch = 72;
constexpr int kPdfDpi = 1200;

// Millimetres on the paper to device pixels, seen from the device's painting origin (the
// corner of its paint rectangle: the margins, or the paper's corner for a full-page printer).
class MmToDevice
{
public:
    explicit MmToDevice(const QPagedPaintDevice& device)
        : m_dpiX(device.logicalDpiX()), m_dpiY(device.logicalDpiY()),
          m_origin(device.pageLayout().paintRect(QPageLayout::Millimeter).topLeft())
    {
    }
    QRectF rect(const QRectF& mm) const
    {
        // Item positions count from the paper's corner, so the paint rectangle's corner comes off
        // first: with a 6.35 mm margin an item at 10 mm lands at 3.65 mm, which at 1200 dpi is
        // 3.65 × 1200 / 25.4 ≈ 172 pixels.
        const QRectF local = mm.translated(-m_origin);
        return QRectF(local.left() * m_dpiX / kMmPerInch, local.top() * m_dpiY / kMmPerInch,
                      local.width() * m_dpiX / kMmPerInch, local.height() * m_dpiY / kMmPerInch);
    }
    // Pen widths scale by the horizontal dpi only: 0.75 pt at 1200 dpi is 0.75 × 1200 / 72 = 12.5
    // pixels.
    double penWidth(double points) const { return points * m_dpiX / kPointsPerInch; }

private:
    double m_dpiX;
    double m_dpiY;
    QPointF m_origin;
};

void paintText(QPainter& painter, const PlacedItem& item, const QRectF& rect)
{
    painter.setFont(ToQFont(item.font));
    // Text is not clipped to its rectangle, so an item too small for its text still prints all of
    // it.
    int flags = int(item.alignment) | Qt::TextDontClip;
    if (item.wordWrap)
        flags |= Qt::TextWordWrap;
    painter.drawText(rect, flags, item.text);
    if (item.frame)
        painter.drawRect(rect);
}

void paintPicture(QPainter& painter, const PlacedItem& item, const QRectF& rect)
{
    if (item.picture.isNull())
        return;
    QRectF target = rect;
    if (item.keepAspect) {
        // The image is fitted inside the rectangle and then centred: a 400×200 image in a 100×100
        // rectangle becomes 100×50, with 25 free above and below.
        const QSizeF fitted = QSizeF(item.picture.size()).scaled(rect.size(), Qt::KeepAspectRatio);
        target = QRectF(rect.topLeft(), fitted);
        target.moveCenter(rect.center());
    }
    painter.drawImage(target, item.picture);
}

void paintItem(QPainter& painter, const MmToDevice& toDevice, const PlacedItem& item)
{
    const QRectF rect = toDevice.rect(item.mm);
    painter.setPen(QPen(Qt::black, toDevice.penWidth(item.penPoints)));
    switch (item.kind) {
    case PlacedItem::Text:
        paintText(painter, item, rect);
        break;
    case PlacedItem::Line:
        painter.drawLine(rect.topLeft(), rect.topRight());
        break;
    case PlacedItem::Rectangle:
        painter.drawRect(rect);
        break;
    case PlacedItem::Picture:
        paintPicture(painter, item, rect);
        break;
    }
}

} // namespace

void ApplyPageLayout(const RenderedReport& report, QPagedPaintDevice& device)
{
    device.setPageLayout(report.layout);
}

bool PaintReport(const RenderedReport& report, QPagedPaintDevice& device)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    painter.setRenderHint(QPainter::Antialiasing);
    const MmToDevice toDevice(device);
    for (int page = 0; page < report.pages.size(); ++page) {
        // The device already has a page when painting begins, so a new one is requested only from
        // the second report page on.
        if (page > 0 && !device.newPage())
            return false;
        for (const PlacedItem& item : report.pages.at(page).items)
            paintItem(painter, toDevice, item);
    }
    return painter.end();
}

bool WriteReportPdf(const RenderedReport& report, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QPdfWriter writer(&file);
    writer.setResolution(kPdfDpi);
    writer.setTitle(report.documentName);
    writer.setCreator(QStringLiteral("Velamo"));
    ApplyPageLayout(report, writer);
    const bool painted = PaintReport(report, writer);
    // Closing flushes the written PDF, so the file's error state is checked only after it.
    file.close();
    return painted && file.error() == QFileDevice::NoError;
}
