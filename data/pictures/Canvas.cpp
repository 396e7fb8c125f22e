/*
 * Implements the shared drawing kit: a Writer that turns paint functions into PNG files, plus free
 * helpers for the recurring shapes. picture calls save once per scale. save makes a transparent
 * image of size times scale, scales the painter so the paint function always works in logical
 * units, ends the painter, then writes the PNG. written_ and failures_ accumulate over every call,
 * so the caller reads them once after all drawing is done. Helpers that change the pen, brush,
 * clip or transform wrap the change in save/restore. DrawDoubleHappiness falls back to DrawRings
 * when DrawCjk finds no font.
 */
#include "Canvas.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QImage>

#include <cmath>

namespace Paint {

Writer::Writer(QString outputDir) : outputDir_(std::move(outputDir)) {}

void Writer::picture(const QString& name, QSize size, const PaintFn& paint, bool hiDpi)
{
    save(name, size, 1.0, paint);
    if (hiDpi) {
        QString doubled = name;
        doubled.insert(doubled.lastIndexOf(QLatin1Char('.')), QStringLiteral("@2x"));
        save(doubled, size, 2.0, paint);
    }
}

bool Writer::save(const QString& name, QSize size, qreal scale, const PaintFn& paint)
{
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    // A freshly constructed QImage holds uninitialised pixels, so any area the paint function
    // leaves untouched would otherwise be random.
    image.fill(Qt::transparent);
    {
        // The inner block ends the QPainter, so all painting is flushed into the image before it
        // is saved.
        QPainter p(&image);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                         QPainter::TextAntialiasing);
        // Scaling after creating the painter lets the same paint function, written for the logical
        // size, fill a 2x image exactly.
        p.scale(scale, scale);
        paint(p);
    }
    // Qt reads the density from the name; the file itself stays a plain PNG.
    if (!image.save(QDir(outputDir_).filePath(name), "PNG")) {
        // A failed file is recorded by name and not counted in written_.
        failures_ << name;
        return false;
    }
    ++written_;
    return true;
}

void Writer::file(const QString& name, const QByteArray& bytes)
{
    QFile out(QDir(outputDir_).filePath(name));
    // A short write counts as a failure just like a failed open.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
        failures_ << name;
        return;
    }
    ++written_;
}

bool Writer::makeFolder(const QString& name)
{
    // mkpath creates any missing parents as well, and it also returns true when the folder already
    // exists.
    if (QDir(outputDir_).mkpath(name))
        return true;
    failures_ << name;
    return false;
}

// The alpha is replaced, not multiplied. A colour that already has alpha 0.5, faded with 0.2, ends
// at 0.2 and not 0.1.
QColor Faded(const QColor& colour, qreal alpha)
{
    QColor faded = colour;
    faded.setAlphaF(float(alpha));
    return faded;
}

// The outline starts at the top notch (0.5w, 0.28h), curves over the left lobe to the left edge at
// 0.3h, then runs down to the point at the bottom centre. It mirrors up the right side and returns
// to the notch. Control points at -0.02h reach just past the top so the lobes touch it. For a 10 x
// 10 rect at the origin, the outline passes through (5, 2.8), (0, 3) and (5, 10).
QPainterPath HeartPath(const QRectF& r)
{
    const qreal w = r.width(), h = r.height();
    QPainterPath path;
    path.moveTo(r.left() + w * 0.5, r.top() + h * 0.28);
    path.cubicTo(r.left() + w * 0.5, r.top() - h * 0.02, r.left() - w * 0.02, r.top() - h * 0.02,
                 r.left(), r.top() + h * 0.3);
    path.cubicTo(r.left(), r.top() + h * 0.58, r.left() + w * 0.35, r.top() + h * 0.78,
                 r.left() + w * 0.5, r.bottom());
    path.cubicTo(r.left() + w * 0.65, r.top() + h * 0.78, r.right(), r.top() + h * 0.58, r.right(),
                 r.top() + h * 0.3);
    path.cubicTo(r.right() + w * 0.02, r.top() - h * 0.02, r.left() + w * 0.5, r.top() - h * 0.02,
                 r.left() + w * 0.5, r.top() + h * 0.28);
    path.closeSubpath();
    return path;
}

void FillHeart(QPainter& p, const QRectF& rect, const QBrush& brush)
{
    p.fillPath(HeartPath(rect), brush);
}

// d is the ring diameter. The left box starts 0.8d left of centre and the right box is shifted
// 0.6d, so the pair spans 1.6d, which is why the width is divided by 1.6. Each box is inset by
// half the pen width so the stroke stays inside r. For the 140 x 100 watermark with width 6: d =
// 87.5, each box is 81.5 square, and the right box is shifted by 52.5. The crossing box starts at
// the left ring's centre and covers its lower-right quarter.
RingLayout LayOutRings(const QRectF& r, qreal width)
{
    const qreal d = std::min(r.width() / 1.6, r.height());
    const qreal inset = width / 2;
    const QRectF left = QRectF(r.center().x() - d * 0.8, r.center().y() - d / 2, d, d)
                            .adjusted(inset, inset, -inset, -inset);
    return {left, left.translated(d * 0.6, 0), QRectF(left.center().x(), left.center().y(), d, d)};
}

void DrawRings(QPainter& p, const QRectF& r, const QColor& colour, qreal width)
{
    const auto [left, right, crossing] = LayOutRings(r, width);
    p.save();
    p.setBrush(Qt::NoBrush);
    // A translucent colour stroked twice would show darker where the rings overlap. Instead the
    // stroker outline of both ellipses is merged by simplified() and filled once.
    if (colour.alpha() < 255) {
        // A faint watermark: one outline of both rings, so the crossings do not darken.
        QPainterPath rings;
        rings.addEllipse(left);
        rings.addEllipse(right);
        QPainterPathStroker stroker;
        stroker.setWidth(width);
        QPainterPath outline = stroker.createStroke(rings).simplified();
        p.fillPath(outline, colour);
        // The restore before the early return keeps the painter's save/restore stack balanced.
        p.restore();
        return;
    }
    const auto ring = [&](const QRectF& box) {
        // The wider, darker pen is drawn first and the main pen on top of it, leaving a 0.5 px
        // darker edge on each side of every ring.
        p.setPen(QPen(colour.darker(125), width + 1.0));
        p.drawEllipse(box);
        p.setPen(QPen(colour, width));
        p.drawEllipse(box);
    };
    ring(left);
    ring(right);
    // Redraw the left ring's lower-right crossing over the right ring so the rings look linked.
    p.setClipRect(crossing);
    ring(left);
    p.restore();
}

// The head is a circle 0.48 of the width across, centred at the top. The body starts 1.08 head
// diameters down. Its sides rise to torso.top + 0.45 width, the vertical middle of the
// 0.9-width-tall arc box, so the 180-degree arc over the shoulders begins exactly where the left
// side ends. The shape then drops back to r.bottom.
void FillPerson(QPainter& p, const QRectF& r, const QBrush& brush)
{
    const qreal headD = r.width() * 0.48;
    const QRectF head(r.center().x() - headD / 2, r.top(), headD, headD);
    QPainterPath body;
    const QRectF torso(r.left(), r.top() + headD * 1.08, r.width(), r.height() * 1.1);
    body.moveTo(torso.left(), r.bottom());
    body.lineTo(torso.left(), torso.top() + torso.width() * 0.45);
    body.arcTo(QRectF(torso.left(), torso.top(), torso.width(), torso.width() * 0.9), 180, -180);
    body.lineTo(torso.right(), r.bottom());
    body.closeSubpath();
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(brush);
    p.drawEllipse(head);
    p.drawPath(body);
    p.restore();
}

void DrawCheck(QPainter& p, const QRectF& r, const QColor& colour, qreal width)
{
    p.save();
    // With round caps, the line ends extend half the pen width beyond rect.
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath check;
    // The short stroke runs from the left edge at 55% height down to the bottom at 38% width. The
    // long stroke then runs up to the top-right corner.
    check.moveTo(r.left(), r.top() + r.height() * 0.55);
    check.lineTo(r.left() + r.width() * 0.38, r.bottom());
    check.lineTo(r.right(), r.top());
    p.drawPath(check);
    p.restore();
}

void DrawYen(QPainter& p, const QRectF& r, const QColor& colour, qreal width)
{
    p.save();
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The two arms meet a little above the middle, at 48% height. The two crossbars below, at 58%
    // and 78% height, are inset 15% of the width on each side.
    const QPointF middle(r.center().x(), r.top() + r.height() * 0.48);
    p.drawLine(r.topLeft(), middle);
    p.drawLine(r.topRight(), middle);
    p.drawLine(middle, QPointF(middle.x(), r.bottom()));
    const qreal inset = r.width() * 0.15;
    p.drawLine(QPointF(r.left() + inset, r.top() + r.height() * 0.58),
               QPointF(r.right() - inset, r.top() + r.height() * 0.58));
    p.drawLine(QPointF(r.left() + inset, r.top() + r.height() * 0.78),
               QPointF(r.right() - inset, r.top() + r.height() * 0.78));
    p.restore();
}

namespace {

// A CJK family installed on this machine, serif preferred; empty when there is none.
QString CjkFamily()
{
    // The static initialiser runs the lookup only once per process, so later calls return the
    // cached result even if fonts change afterwards. A family containing "Serif CJK SC" wins.
    // Otherwise the first containing "CJK" or "WenQuanYi" is used, in the order QFontDatabase
    // lists them.
    static const QString family = [] {
        const QStringList families = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
        for (const QString& name : families) {
            if (name.contains(QStringLiteral("Serif CJK SC")))
                return name;
        }
        for (const QString& name : families) {
            if (name.contains(QStringLiteral("CJK")) || name.contains(QStringLiteral("WenQuanYi")))
                return name;
        }
        return QString();
    }();
    return family;
}

} // namespace

// The text is laid out as a path at 100 px bold, and its bounds decide the scale. The uniform
// scale is set by the tighter dimension, so the glyph fits inside rect without stretching.
// Transforms apply to points in reverse order: the box centre moves to the origin, is scaled, then
// moves to the rect centre. For example, a 90 x 95 box in a 120 square scales by min(1.33, 1.26) =
// 1.26.
bool DrawCjk(QPainter& p, const QRectF& rect, const QString& text, const QBrush& brush)
{
    const QString family = CjkFamily();
    if (family.isEmpty())
        return false;
    QFont font(family);
    font.setPixelSize(100);
    font.setWeight(QFont::Bold);
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF box = path.boundingRect();
    const qreal scale = std::min(rect.width() / box.width(), rect.height() / box.height());
    p.save();
    p.translate(rect.center());
    p.scale(scale, scale);
    p.translate(-box.center());
    p.fillPath(path, brush);
    p.restore();
    return true;
}

void DrawDoubleHappiness(QPainter& p, const QRectF& rect, const QColor& colour)
{
    // The fallback ring pen is 6% of the rect width, e.g. 7.2 for a 120-wide watermark.
    if (!DrawCjk(p, rect, QStringLiteral("囍"), colour))
        DrawRings(p, rect, colour, rect.width() * 0.06);
}

// The gradient runs between the rect's top and bottom edges in the painter's current coordinates,
// so it lines up only when filling that same rect. Beyond its ends it holds the end colours.
QLinearGradient Vertical(const QRectF& rect, const QColor& top, const QColor& bottom)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    return gradient;
}

} // namespace Paint
