#include "Drawings.h"
#include "widgets/Pictures.h"

namespace Paint {
namespace {

// One frame of the ear handle: a slim tab with a chevron that steps one pixel per frame in
// the direction the task pane will move.
void DrawEar(QPainter& p, bool outwards, int frame)
{
    const QRectF tab(0.5, 0.5, 8, 50);
    QLinearGradient body(tab.topLeft(), tab.topRight());
    body.setColorAt(0, Colour::GoldLight);
    body.setColorAt(1, Colour::Gold);
    p.setPen(QPen(Colour::GoldDeep, 1.0));
    p.setBrush(body);
    p.drawRoundedRect(tab, 3, 3);

    // Grip dots above and below the arrow.
    p.setPen(Qt::NoPen);
    p.setBrush(Faded(Colour::GoldDeep, 0.7));
    for (qreal y : {9.0, 13.0, 38.0, 42.0})
        p.drawEllipse(QPointF(4.5, y), 0.9, 0.9);

    const qreal step = frame - 2; // -1, 0, +1
    const qreal x = 4.5 + (outwards ? step : -step);
    const qreal half = 1.6;
    QPainterPath chevron;
    chevron.moveTo(x - (outwards ? half : -half), 21.5);
    chevron.lineTo(x + (outwards ? half : -half), 25.5);
    chevron.lineTo(x - (outwards ? half : -half), 29.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Colour::Red, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(chevron);
}

} // namespace

void DrawEars(Writer& out)
{
    for (int frame = 1; frame <= Pictures::EarFrameCount; ++frame) {
        out.picture(Pictures::EarOut(frame), Pictures::EarSize,
                    [frame](QPainter& p) { DrawEar(p, true, frame); });
        out.picture(Pictures::EarIn(frame), Pictures::EarSize,
                    [frame](QPainter& p) { DrawEar(p, false, frame); });
    }
}

} // namespace Paint
