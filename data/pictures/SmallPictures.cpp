/*
 * Draws the small interface pictures: two action icons that share a corner arrow, the expand and
 * collapse speech bubbles, the bubble's close button and the frames of the waiting strip.
 * DrawSmallPictures registers each under its Pictures key and size. The two bubbles come from one
 * function and differ only in where the tail's tip lands. The wait frames come from one function
 * and differ only in which hearts are lit.
 */
#include "Drawings.h"
#include "widgets/Pictures.h"

namespace Paint {
namespace {

// Round caps and joins as in the glyph files, but the width defaults to 1.0 here.
QPen Outline(const QColor& colour, qreal width = 1.0)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A small arrow pointing up and right ("go there"), in the corner of the action pictures.
void DrawGoArrow(QPainter& p, const QColor& colour)
{
    // The same line is drawn twice: first wide in paper colour, then narrow in the given colour on
    // top. This leaves a (3.4 − 1.8) / 2 = 0.8-unit light edge on each side that sets the arrow
    // off from the picture under it.
    p.setPen(Outline(Colour::Paper, 3.4));
    p.drawLine(QPointF(12, 17), QPointF(18, 11));
    p.setPen(Outline(colour, 1.8));
    p.drawLine(QPointF(12, 17), QPointF(18, 11));
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The arrowhead's tip at (19.4, 9.6) lies just beyond the line's end at (18, 11).
    p.drawPolygon(QPolygonF{QPointF(19.4, 9.6), QPointF(13.6, 10.2), QPointF(18.8, 15.4)});
}

// GO_IMAGE 1: a window of the program does the task.
void DrawActionWindow(QPainter& p)
{
    // Small window: a frame, a red title bar and two grey text lines, with the arrow in the
    // corner.
    const QRectF frame(1.5, 2.5, 15, 13);
    p.setPen(Outline(Colour::RedDeep));
    p.setBrush(Colour::Paper);
    p.drawRoundedRect(frame, 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(Colour::Red);
    p.drawRoundedRect(QRectF(2, 3, 14, 4), 1.5, 1.5);
    p.setPen(Outline(Colour::Grey, 1.2));
    p.drawLine(QPointF(4.5, 10), QPointF(11, 10));
    p.drawLine(QPointF(4.5, 12.8), QPointF(9, 12.8));
    DrawGoArrow(p, Colour::GoldDeep);
}

// GO_IMAGE 2: a portal page does the task.
void DrawActionPortal(QPainter& p)
{
    // Globe: a gold disc of radius 7.5, a narrow ellipse as a meridian and three parallels.
    const QPointF centre(9, 9.5);
    QRadialGradient sea(centre - QPointF(2, 2), 9);
    sea.setColorAt(0, Colour::GoldLight);
    sea.setColorAt(1, Colour::Gold);
    p.setPen(Outline(Colour::GoldDeep));
    p.setBrush(sea);
    p.drawEllipse(centre, 7.5, 7.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(Outline(Colour::RedDeep, 0.9));
    p.drawEllipse(centre, 3.2, 7.5);
    // The middle parallel spans the full diameter (9 ± 7.5); the other two are 3.9 units off
    // centre and so shorter.
    p.drawLine(QPointF(1.5, 9.5), QPointF(16.5, 9.5));
    p.drawLine(QPointF(2.8, 5.6), QPointF(15.2, 5.6));
    p.drawLine(QPointF(2.8, 13.4), QPointF(15.2, 13.4));
    DrawGoArrow(p, Colour::Red);
}

// A speech bubble whose tail points down at the ear handle.
void DrawBubble(QPainter& p, int tipX)
{
    const QRectF body(1, 1, 186, 52);
    // The 14-unit tail base is kept within the straight part of the bottom edge: baseLeft is
    // clamped to 1 + 10 = 11 .. 187 − 24 = 163, so its right end reaches at most 177. For example,
    // tipX 5 gives baseLeft 11, and the tail leans left to reach its tip.
    const qreal baseLeft = std::clamp<qreal>(tipX - 6, body.left() + 10, body.right() - 24);
    QPainterPath bubble;
    bubble.addRoundedRect(body, 10, 10);
    QPainterPath tail;
    // The base starts 2 units above the body's bottom (53), so the triangle overlaps the body and
    // united() joins them without a seam.
    tail.moveTo(baseLeft, body.bottom() - 2);
    tail.lineTo(tipX, Pictures::BubbleTipY);
    tail.lineTo(baseLeft + 14, body.bottom() - 2);
    tail.closeSubpath();
    const QPainterPath shape = bubble.united(tail);

    // The same shape, shifted 1.5 units right and down, is filled dark first, so the bubble drawn
    // over it keeps a shadow on its right and bottom.
    p.fillPath(shape.translated(1.5, 1.5), QColor(0, 0, 0, 40));
    p.setPen(QPen(Colour::Gold, 1.4));
    p.setBrush(Vertical(body, Colour::Paper, Colour::Cream));
    p.drawPath(shape);
    // A heart in the lower right corner, at x 157 and y 38.
    FillHeart(p, QRectF(body.right() - 30, body.bottom() - 15, 9, 8), Faded(Colour::Red, 0.35));
}

void DrawBubbleClose(QPainter& p)
{
    p.setPen(Outline(Colour::GoldDeep));
    p.setBrush(Colour::CreamDeep);
    // Circle centred at (6, 6); the cross runs 2.2 units each way from that centre.
    p.drawEllipse(QRectF(0.5, 0.5, 11, 11));
    p.setPen(Outline(Colour::RedDeep, 1.4));
    p.drawLine(QPointF(3.8, 3.8), QPointF(8.2, 8.2));
    p.drawLine(QPointF(8.2, 3.8), QPointF(3.8, 8.2));
}

// Login waiting strip: eight hearts on a track, a bright pair marching right frame by frame.
void DrawWaitFrame(QPainter& p, int frame)
{
    const QRectF track(0.5, 0.5, 119, 11);
    p.setPen(QPen(Faded(Colour::GoldDeep, 0.6), 1.0));
    p.setBrush(Colour::Cream);
    p.drawRoundedRect(track, 5.5, 5.5);
    for (int heart = 0; heart < 8; ++heart) {
        // Frames count from 1. A heart is lit when its index modulo WaitFrameCount equals frame −
        // 1, so frame 1 lights heart 0 and every heart WaitFrameCount places after it.
        const bool lit = heart % Pictures::WaitFrameCount == frame - 1;
        // Hearts start every 14 units from x 8; the eighth spans 106..114, inside the track's
        // right end at 119.5.
        const QRectF spot(8 + heart * 14.0, 2.5, 8, 7.2);
        FillHeart(p, spot, lit ? Colour::Red : Faded(Colour::Red, 0.22));
    }
}

} // namespace

void DrawSmallPictures(Writer& out)
{
    out.picture(Pictures::ActionWindow, Pictures::ActionSize, DrawActionWindow);
    out.picture(Pictures::ActionPortal, Pictures::ActionSize, DrawActionPortal);
    out.picture(Pictures::BubbleExpand, Pictures::BubbleSize,
                [](QPainter& p) { DrawBubble(p, Pictures::BubbleExpandTipX); });
    out.picture(Pictures::BubbleCollapse, Pictures::BubbleSize,
                [](QPainter& p) { DrawBubble(p, Pictures::BubbleCollapseTipX); });
    out.picture(Pictures::BubbleClose, Pictures::BubbleCloseSize, DrawBubbleClose);
    // Frame numbers run 1 to WaitFrameCount, as DrawWaitFrame expects.
    for (int frame = 1; frame <= Pictures::WaitFrameCount; ++frame) {
        out.picture(Pictures::WaitFrame(frame), Pictures::WaitSize,
                    [frame](QPainter& p) { DrawWaitFrame(p, frame); });
    }
}

} // namespace Paint
