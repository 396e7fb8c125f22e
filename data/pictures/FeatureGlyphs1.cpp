/*
 * Paints the first eight feature glyphs, each a free function that draws straight onto a QPainter
 * in a space of roughly 40 by 40 units. The glyphs use shared helpers and colours from the header
 * (Vertical brushes, FillHeart, FillPerson, DrawCheck, DrawYen) together with the two local
 * helpers below. The painter keeps its pen and brush from one draw to the next, so each shape sets
 * the ones it needs first. Later shapes cover earlier ones, so the drawing order decides what sits
 * on top.
 */
#include "FeatureGlyphs.h"

// Glyphs 1 to 8 (the page "结婚流程").
namespace Paint::Glyph {
namespace {

// Builds the stroke pen with round caps and joins, so line ends and corners come out rounded; the
// width defaults to 1.2 units.
QPen Outline(const QColor& colour, qreal width = 1.2)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A board with one pointed end, pointing right when right is true.
QPainterPath ArrowBoard(const QRectF& r, bool right)
{
    const qreal tip = r.height() * 0.5;
    QPainterPath board;
    if (right) {
        board.moveTo(r.left(), r.top());
        board.lineTo(r.right() - tip, r.top());
        board.lineTo(r.right(), r.center().y());
        board.lineTo(r.right() - tip, r.bottom());
        board.lineTo(r.left(), r.bottom());
    } else {
        // Mirror of the branch above, so the point sits at the left end instead.
        board.moveTo(r.right(), r.top());
        board.lineTo(r.left() + tip, r.top());
        board.lineTo(r.left(), r.center().y());
        board.lineTo(r.left() + tip, r.bottom());
        board.lineTo(r.right(), r.bottom());
    }
    // Closing joins the last corner back to the first, so the flat end is drawn as an edge too.
    board.closeSubpath();
    return board;
}

} // namespace

// Signpost: the post goes first so both boards cover it, then the red board pointing right, the
// gold board pointing left, a heart on top and a ground line at the foot.
void Wizard(QPainter& p)
{
    p.setPen(Outline(Colour::GoldDeep));
    p.setBrush(Vertical(QRectF(18, 8, 4, 30), Colour::Gold, Colour::GoldDeep));
    p.drawRoundedRect(QRectF(18, 8, 4, 29), 1.5, 1.5);
    p.setPen(Outline(Colour::RedDeep));
    p.setBrush(Vertical(QRectF(8, 10, 27, 9), Colour::RedLight, Colour::Red));
    p.drawPath(ArrowBoard(QRectF(9, 10, 26, 9), true));
    p.setPen(Outline(Colour::GoldDeep));
    p.setBrush(Vertical(QRectF(6, 21, 26, 8), Colour::GoldLight, Colour::Gold));
    p.drawPath(ArrowBoard(QRectF(6, 21, 25, 8), false));
    FillHeart(p, QRectF(16, 2, 8, 7), Colour::Red);
    p.setPen(Outline(Colour::GoldDeep, 1.4));
    p.drawLine(QPointF(13, 37.5), QPointF(27, 37.5));
}

void TaskList(QPainter& p)
{
    // Clipboard: a red board, a paper sheet inset by adjusted(3, 5, -3, -3) to x 11..29 and y
    // 10..34, a gold clip across the top edge, then three ticked rows.
    const QRectF board(8, 5, 24, 32);
    p.setPen(Outline(Colour::RedDeep));
    p.setBrush(Vertical(board, Colour::RedLight, Colour::Red));
    p.drawRoundedRect(board, 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(Colour::Paper);
    p.drawRoundedRect(board.adjusted(3, 5, -3, -3), 1.5, 1.5);
    p.setPen(Outline(Colour::GoldDeep));
    p.setBrush(Vertical(QRectF(14, 2, 12, 7), Colour::GoldLight, Colour::Gold));
    p.drawRoundedRect(QRectF(14, 2, 12, 6), 2, 2);
    // Rows sit at y 14, 21.5 and 29; the first two ticks are red and the last is grey, and a grey
    // line follows each tick.
    for (int row = 0; row < 3; ++row) {
        const qreal y = 14 + row * 7.5;
        DrawCheck(p, QRectF(12.5, y - 2, 4.5, 4), row < 2 ? Colour::Red : Colour::Grey, 1.4);
        p.setPen(Outline(Colour::Grey, 1.6));
        p.drawLine(QPointF(19.5, y), QPointF(27.5, y));
    }
}

void Budget(QPainter& p)
{
    // Stack of four coins drawn from the bottom up (rim top at y 29, 24, 19, 14), so each higher
    // coin covers the top of the one below.
    for (int coin = 0; coin < 4; ++coin) {
        const QRectF rim(5, 29 - coin * 5.0, 18, 7);
        p.setPen(Outline(Colour::GoldDeep, 1.0));
        p.setBrush(Vertical(rim, Colour::GoldLight, Colour::Gold));
        // The rect runs 3 units down from the rim's centre line and the ellipse is painted over
        // it, so only the rect's square lower corners outside the curve stay visible, as the
        // coin's edge.
        p.drawRect(QRectF(rim.left(), rim.center().y(), rim.width(), 3));
        p.drawEllipse(rim);
    }
    const QRectF coin(17, 10, 19, 19);
    p.setPen(Outline(Colour::RedDeep, 1.2));
    // The gradient centre sits 3 left and 4 up from the coin centre (26.5, 19.5), at (23.5, 15.5),
    // so the light spot falls at the upper left.
    QRadialGradient shine(coin.center() - QPointF(3, 4), 14);
    shine.setColorAt(0, Colour::RedLight);
    shine.setColorAt(1, Colour::Red);
    p.setBrush(shine);
    p.drawEllipse(coin);
    p.setPen(Outline(Colour::GoldLight, 0.8));
    p.setBrush(Qt::NoBrush);
    // A thin inner ring 2 units inside the edge: the 19-unit coin becomes a 15-unit circle from
    // (19, 12).
    p.drawEllipse(coin.adjusted(2, 2, -2, -2));
    DrawYen(p, QRectF(22.5, 14, 8, 11), Colour::GoldLight, 1.6);
}

void Preparers(QPainter& p)
{
    // Two smaller gold figures go first so the middle figure covers them.
    FillPerson(p, QRectF(3, 11, 13, 19), Colour::Gold);
    FillPerson(p, QRectF(24, 11, 13, 19), Colour::Gold);
    // A white rim separates the middle person from the two behind.
    FillPerson(p, QRectF(10, 4.5, 20, 30), Colour::Paper);
    // The paper figure is 1.5 units larger on each side than this red one (10..30 against
    // 11.5..28.5 across, 4.5..34.5 against 6..33 down), which gives an even 1.5-unit rim.
    FillPerson(p, QRectF(11.5, 6, 17, 27),
               Vertical(QRectF(11, 6, 18, 28), Colour::RedLight, Colour::Red));
    p.setPen(Outline(Colour::GoldDeep, 1.4));
    p.drawLine(QPointF(6, 34.5), QPointF(34, 34.5));
}

void Assignments(QPainter& p)
{
    // Person on the left, a paper card with two ticked rows on the right, and a gold curved arrow
    // from above the person to the card.
    FillPerson(p, QRectF(3, 9, 15, 24),
               Vertical(QRectF(3, 9, 15, 24), Colour::RedLight, Colour::Red));
    const QRectF card(22, 10, 14, 19);
    p.setPen(Outline(Colour::GoldDeep));
    p.setBrush(Colour::Paper);
    p.drawRoundedRect(card, 2, 2);
    DrawCheck(p, QRectF(24.5, 14, 4, 3.5), Colour::Red, 1.3);
    DrawCheck(p, QRectF(24.5, 21, 4, 3.5), Colour::Red, 1.3);
    p.setPen(Outline(Colour::Grey, 1.4));
    p.drawLine(QPointF(30, 16), QPointF(33.5, 16));
    p.drawLine(QPointF(30, 23), QPointF(33.5, 23));
    // The hand-over arrow from the person to the list.
    p.setPen(Outline(Colour::Gold, 2.0));
    // The arc is an open curve; with no brush it is only stroked, whereas a fill would close it
    // into a lens shape.
    p.setBrush(Qt::NoBrush);
    QPainterPath arc;
    arc.moveTo(12, 8);
    arc.quadTo(17, 2, 24, 6.5);
    p.drawPath(arc);
    p.setBrush(Colour::Gold);
    p.setPen(Qt::NoPen);
    // The arrowhead has no pen, and its three corners surround the arc's end at (24, 6.5).
    p.drawPolygon(QPolygonF{QPointF(26.5, 8.5), QPointF(21, 8.8), QPointF(24.5, 3.8)});
}

void Chat(QPainter& p)
{
    // Large speech bubble: a rounded body plus a tail made of an unclosed subpath that overlaps
    // the body's lower edge.
    QPainterPath big;
    big.addRoundedRect(QRectF(4, 7, 24, 17), 6, 6);
    big.moveTo(9, 22);
    big.lineTo(7, 29);
    big.lineTo(15, 23);
    p.setPen(Outline(Colour::RedDeep));
    p.setBrush(Vertical(QRectF(4, 7, 24, 22), Colour::RedLight, Colour::Red));
    // simplified() merges the tail and the body into one outline, so the pen does not stroke the
    // body's edge across the tail's base.
    p.drawPath(big.simplified());
    p.setPen(Qt::NoPen);
    p.setBrush(Colour::Paper);
    for (int dot = 0; dot < 3; ++dot)
        p.drawEllipse(QPointF(10 + dot * 6.0, 15.5), 1.8, 1.8);
    QPainterPath small;
    // A smaller gold bubble overlaps the lower right of the red one, with its tail pointing down
    // and right and a heart inside.
    small.addRoundedRect(QRectF(19, 20, 17, 12), 5, 5);
    small.moveTo(31, 30);
    small.lineTo(34, 36);
    small.lineTo(27, 31);
    p.setPen(Outline(Colour::GoldDeep));
    p.setBrush(Vertical(QRectF(19, 20, 17, 16), Colour::GoldLight, Colour::Gold));
    p.drawPath(small.simplified());
    FillHeart(p, QRectF(24.5, 23, 6, 5.5), Colour::Red);
}

void Announce(QPainter& p)
{
    // Megaphone: a trapezoid horn from a narrow end at x 7 to a wide end at x 24.
    QPainterPath horn;
    horn.moveTo(7, 16);
    horn.lineTo(24, 7);
    horn.lineTo(24, 31);
    horn.lineTo(7, 24);
    horn.closeSubpath();
    p.setPen(Outline(Colour::GoldDeep));
    p.setBrush(Vertical(QRectF(7, 7, 17, 24), Colour::GoldLight, Colour::Gold));
    p.drawPath(horn);
    p.setBrush(Colour::Red);
    p.setPen(Outline(Colour::RedDeep));
    // The mouthpiece sits over the narrow end, and the rim bar (x 22.5..26, y 6..32) just covers
    // the horn's wide edge at x 24, which runs from y 7 to 31.
    p.drawRoundedRect(QRectF(3.5, 15, 5, 10), 1.5, 1.5);
    p.drawRoundedRect(QRectF(22.5, 6, 3.5, 26), 1.5, 1.5);
    p.setBrush(Colour::Red);
    // Handle hanging below the horn's lower edge.
    p.drawPolygon(QPolygonF{QPointF(10, 24.5), QPointF(14, 26), QPointF(13, 33), QPointF(10, 33)});
    // Three hearts of different sizes to the right of the horn.
    FillHeart(p, QRectF(28, 8, 8, 7), Colour::Red);
    FillHeart(p, QRectF(30, 18, 6, 5.5), Colour::RedLight);
    FillHeart(p, QRectF(28, 27, 7, 6.3), Colour::Red);
}

void Merchants(QPainter& p)
{
    // Shop front with a darker door, a striped awning over its top and a magnifier over the lower
    // right corner.
    const QRectF shop(6, 14, 22, 18);
    p.setPen(Outline(Colour::GoldDeep));
    p.setBrush(Colour::Paper);
    p.drawRect(shop);
    p.setBrush(Colour::CreamDeep);
    p.drawRect(QRectF(9, 21, 6, 11));
    // Striped awning.
    for (int stripe = 0; stripe < 5; ++stripe) {
        // Five stripes 5.2 units wide starting at x 4 cover 4..30, exactly the 26-unit awning
        // outline drawn after the loop.
        const QRectF cloth(4 + stripe * 5.2, 7, 5.2, 8);
        p.setPen(Qt::NoPen);
        p.setBrush(stripe % 2 == 0 ? Colour::Red : Colour::Paper);
        p.drawRect(cloth);
        // Qt angles are in sixteenths of a degree; starting at 180 and sweeping 180 gives the
        // lower half circle, which hangs 2.6 units below each stripe to make a scalloped edge.
        p.drawChord(QRectF(cloth.left(), cloth.bottom() - 2.6, cloth.width(), 5.2), 180 * 16,
                    180 * 16);
    }
    // The outline goes on after the stripes so it stays visible; it frames only the rectangle, not
    // the scallops.
    p.setPen(Outline(Colour::RedDeep, 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(4, 7, 26, 8));
    // Magnifier.
    p.setPen(Outline(Colour::GoldDeep, 3.2));
    // The handle goes first with the wider pen so the lens covers its inner end; it starts about
    // where the lens rim crosses the diagonal, at 26.5 + 6.5 / sqrt(2), roughly 31.
    p.drawLine(QPointF(31, 31), QPointF(36, 36));
    p.setPen(Outline(Colour::Gold, 2.2));
    p.setBrush(Faded(Colour::Paper, 0.75));
    p.drawEllipse(QPointF(26.5, 26.5), 6.5, 6.5);
}

} // namespace Paint::Glyph
