/*
 * Paints the second set of feature glyphs in the same roughly 40-unit space and with the same
 * header helpers as the first set. Many glyphs build a card or page and then lay a coloured header
 * band, a heart, a person or lines over it. Some merge overlapping subpaths with simplified() so
 * that one outline goes round the whole shape. CashGifts falls back to a heart when the text
 * helper reports failure, and Seating places its chairs with cos and sin from <cmath> and
 * std::numbers::pi.
 */
#include "FeatureGlyphs.h"

#include <cmath>
#include <numbers>

// Glyphs 9 to 15 (the page "结婚助手").
namespace Paint::Glyph {
namespace {

// Each file keeps its own copy of this pen helper in an anonymous namespace, so the copies have
// internal linkage and do not clash when linked; the width defaults to 1.2.
QPen Outline(const QColor& colour, qreal width = 1.2)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The envelope body as a path: a rounded rectangle with corner radius 2.
QPainterPath Envelope(const QRectF& r)
{
    QPainterPath path;
    path.addRoundedRect(r, 2, 2);
    return path;
}

} // namespace

void Guests(QPainter& p)
{
    // Guest card: a paper card, a red header band, a gold figure and three grey text lines, with a
    // ground line underneath.
    const QRectF card(5, 8, 30, 24);
    p.setPen(Outline(Colour::GoldDeep));
    p.setBrush(Colour::Paper);
    p.drawRoundedRect(card, 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(Colour::Red);
    // A rounded band (y 8.6..14.6) with a plain rect over its lower part (y 12..14.6), so the band
    // keeps rounded top corners and gets a square bottom edge.
    p.drawRoundedRect(QRectF(5.6, 8.6, 28.8, 6), 2.5, 2.5);
    p.drawRect(QRectF(5.6, 12, 28.8, 2.6));
    FillPerson(p, QRectF(8.5, 17, 10, 13.5), Colour::Gold);
    p.setPen(Outline(Colour::Grey, 1.6));
    // Lines at y 19, 23.5 and 28; the last one stops at x 28 instead of 31.
    for (int line = 0; line < 3; ++line)
        p.drawLine(QPointF(21.5, 19 + line * 4.5),
                   QPointF(line == 2 ? 28.0 : 31.0, 19 + line * 4.5));
    p.setPen(Outline(Colour::GoldDeep, 1.4));
    p.drawLine(QPointF(12, 35), QPointF(28, 35));
}

void CashGifts(QPainter& p)
{
    // Red envelope with a darker flap, a gold coin and two gold lines near the bottom.
    const QRectF body(9, 4, 22, 32);
    p.setPen(Outline(Colour::RedDeep));
    p.setBrush(Vertical(body, Colour::RedLight, Colour::Red));
    p.drawRoundedRect(body, 2.5, 2.5);
    QPainterPath flap;
    // The flap runs down the inner sides to y 13 and curves between them; the quadratic's middle
    // point is 0.25 * 13 + 0.5 * 20 + 0.25 * 13 = 16.5, which is the coin centre's height.
    flap.moveTo(9.6, 5);
    flap.lineTo(9.6, 13);
    flap.quadTo(20, 20, 30.4, 13);
    flap.lineTo(30.4, 5);
    flap.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Colour::RedDeep);
    p.drawPath(flap);
    // Gradient centre 1.5 units up and left of the coin centre (20, 16.5), so the light spot sits
    // at the upper left.
    QRadialGradient gold(QPointF(18.5, 15), 8);
    gold.setColorAt(0, Colour::GoldLight);
    gold.setColorAt(1, Colour::Gold);
    p.setPen(Outline(Colour::GoldDeep, 0.9));
    p.setBrush(gold);
    p.drawEllipse(QPointF(20, 16.5), 5.5, 5.5);
    // If DrawCjk reports failure, a heart fills the coin instead, so the coin still carries a
    // mark.
    if (!DrawCjk(p, QRectF(16.6, 13.1, 6.8, 6.8), QStringLiteral("福"), Colour::RedDeep))
        FillHeart(p, QRectF(17, 14, 6, 5.4), Colour::Red);
    p.setPen(Outline(Colour::Gold, 1.2));
    p.drawLine(QPointF(13, 29), QPointF(27, 29));
    p.drawLine(QPointF(15, 32), QPointF(25, 32));
}

void Almanac(QPainter& p)
{
    // Calendar page: a paper sheet, a red top band, two binding posts and a 3 by 4 grid of day
    // cells with one cell replaced by a heart.
    const QRectF page(6, 7, 28, 28);
    p.setPen(Outline(Colour::GoldDeep));
    p.setBrush(Colour::Paper);
    p.drawRoundedRect(page, 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(Colour::Red);
    // Same rounded band plus square-bottom rect as on the guest card, here y 7.6..15.6 and
    // 12..15.6.
    p.drawRoundedRect(QRectF(6.6, 7.6, 26.8, 8), 2.5, 2.5);
    p.drawRect(QRectF(6.6, 12, 26.8, 3.6));
    p.setPen(Outline(Colour::GoldDeep, 2.0));
    p.drawLine(QPointF(13, 4.5), QPointF(13, 10));
    p.drawLine(QPointF(27, 4.5), QPointF(27, 10));
    p.setPen(Qt::NoPen);
    p.setBrush(Colour::Grey);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            // The skipped cell would sit at x 21.1, y 24.2; the heart drawn after the loop, at
            // (19.8, 22.6, 7.2, 6.6), takes its place.
            if (row == 1 && column == 2)
                continue; // the marked day
            p.drawRoundedRect(QRectF(9.5 + column * 5.8, 19 + row * 5.2, 3.4, 3), 0.8, 0.8);
        }
    }
    FillHeart(p, QRectF(19.8, 22.6, 7.2, 6.6), Colour::Red);
}

void Seating(QPainter& p)
{
    const QPointF centre(20, 20);
    p.setPen(Outline(Colour::GoldDeep, 0.9));
    p.setBrush(Vertical(QRectF(4, 4, 32, 32), Colour::GoldLight, Colour::Gold));
    // Eight chairs 45 degrees apart at radius 15 round (20, 20); chair 0 sits at (35, 20) and
    // chair 2 at (20, 35), because y grows downward. Their inner edges reach radius 15 - 3.6 =
    // 11.4, just outside the 10.5 table.
    for (int chair = 0; chair < 8; ++chair) {
        const qreal angle = chair * std::numbers::pi / 4;
        const QPointF at = centre + QPointF(std::cos(angle), std::sin(angle)) * 15.0;
        p.drawEllipse(at, 3.6, 3.6);
    }
    p.setPen(Outline(Colour::RedDeep, 1.2));
    // Gradient centred 3 left and 4 up of the table centre, so the cloth is lighter at the upper
    // left.
    QRadialGradient cloth(centre - QPointF(3, 4), 14);
    cloth.setColorAt(0, Colour::Paper);
    cloth.setColorAt(1, Colour::CreamDeep);
    p.setBrush(cloth);
    p.drawEllipse(centre, 10.5, 10.5);
    p.setPen(Outline(Colour::Red, 1.0));
    p.setBrush(Qt::NoBrush);
    // A red ring 2 units inside the table's edge.
    p.drawEllipse(centre, 8.5, 8.5);
    FillHeart(p, QRectF(16.5, 16.8, 7, 6.4), Colour::Red);
}

void Album(QPainter& p)
{
    // Camera: body and top bump, the flash, a gold lens ring, dark glass, a heart and a highlight
    // dot.
    const QRectF body(4, 12, 32, 22);
    p.setPen(Outline(Colour::RedDeep));
    p.setBrush(Vertical(body, Colour::RedLight, Colour::Red));
    QPainterPath camera;
    camera.addRoundedRect(body, 4, 4);
    camera.addRoundedRect(QRectF(13, 7.5, 14, 7), 2, 2);
    // The bump (y 7.5..14.5) overlaps the body's top (y 12) by 2.5 units; simplified() merges them
    // so one outline goes round both.
    p.drawPath(camera.simplified());
    p.setPen(Outline(Colour::GoldDeep, 1.0));
    p.setBrush(Colour::GoldLight);
    p.drawRoundedRect(QRectF(7, 15, 5, 3), 1, 1);
    p.setBrush(Vertical(QRectF(11, 14, 18, 18), Colour::GoldLight, Colour::GoldDeep));
    p.drawEllipse(QPointF(20, 23), 8.5, 8.5);
    QRadialGradient lens(QPointF(18, 21), 7);
    lens.setColorAt(0, QColor(0x6A, 0x4A, 0x40));
    lens.setColorAt(1, Colour::Ink);
    p.setBrush(lens);
    p.setPen(Qt::NoPen);
    // The glass (radius 6) sits inside the gold ring (radius 8.5) at the same centre, leaving a
    // 2.5-unit gold band.
    p.drawEllipse(QPointF(20, 23), 6, 6);
    FillHeart(p, QRectF(17.2, 20.5, 5.6, 5), Faded(Colour::RedLight, 0.95));
    p.setBrush(Faded(Colour::Paper, 0.8));
    // The highlight dot sits near the glass gradient's centre (18, 21), at the upper left of the
    // lens.
    p.drawEllipse(QPointF(17.6, 20.6), 1.1, 1.1);
}

void Invitation(QPainter& p)
{
    // The card peeks out of the envelope.
    p.setPen(Outline(Colour::GoldDeep, 1.0));
    // The card (y 5..23) is drawn before the envelope (y 14..35), so the envelope hides its lower
    // part and leaves the top 9 units showing.
    p.setBrush(Vertical(QRectF(10, 4, 20, 20), Colour::RedLight, Colour::Red));
    p.drawRoundedRect(QRectF(10, 5, 20, 18), 2, 2);
    p.setPen(Outline(Colour::GoldLight, 1.2));
    p.drawLine(QPointF(14, 10), QPointF(26, 10));
    p.drawLine(QPointF(15, 14), QPointF(25, 14));
    const QRectF body(4, 14, 32, 21);
    p.setPen(Outline(Colour::GoldDeep));
    p.setBrush(Vertical(body, Colour::Paper, Colour::CreamDeep));
    p.drawPath(Envelope(body));
    p.setPen(Outline(Colour::Gold, 1.2));
    p.setBrush(Qt::NoBrush);
    QPainterPath fold;
    // The flap fold is a V from near the top corners down to (20, 26); it is stroked only, with no
    // brush.
    fold.moveTo(4.8, 15);
    fold.lineTo(20, 26);
    fold.lineTo(35.2, 15);
    p.drawPath(fold);
    p.setPen(Qt::NoPen);
    p.setBrush(Colour::RedDeep);
    // The seal is centred on the V's point at (20, 26), and a gold heart sits on it.
    p.drawEllipse(QPointF(20, 26), 5.2, 5.2);
    FillHeart(p, QRectF(17, 23.6, 6, 5.4), Colour::GoldLight);
}

void Forum(QPainter& p)
{
    QPainterPath board;
    // Gold speech board with a tail at the lower left, merged by simplified() into one outline,
    // and two paper-coloured text lines on it.
    board.addRoundedRect(QRectF(4, 5, 26, 19), 5, 5);
    board.moveTo(10, 22);
    board.lineTo(8, 29);
    board.lineTo(16, 23);
    p.setPen(Outline(Colour::GoldDeep));
    p.setBrush(Vertical(QRectF(4, 5, 26, 24), Colour::GoldLight, Colour::Gold));
    p.drawPath(board.simplified());
    p.setPen(Outline(Colour::Paper, 1.8));
    p.drawLine(QPointF(9, 11), QPointF(25, 11));
    p.drawLine(QPointF(9, 16), QPointF(20, 16));
    FillPerson(p, QRectF(23, 19, 11, 17), Colour::Paper);
    // The paper figure under this one is 1 unit larger on each side (23..34 against 24..33 across,
    // 19..36 against 20..35 down), which gives it a rim.
    FillPerson(p, QRectF(24, 20, 9, 15),
               Vertical(QRectF(24, 20, 9, 15), Colour::RedLight, Colour::Red));
    // A third, smaller faded figure beside the first.
    FillPerson(p, QRectF(14.5, 24, 9, 12), Faded(Colour::Red, 0.55));
}

void SignIn(QPainter& p)
{
    // An open sign-in book with written lines, and a pen across it.
    const QRectF left(4, 9, 16, 24);
    const QRectF right(20, 9, 16, 24);
    p.setPen(Outline(Colour::RedDeep));
    p.setBrush(Vertical(QRectF(3, 8, 34, 27), Colour::RedLight, Colour::Red));
    // Red cover first (x 3..37, y 8..35), then two paper pages on top of it.
    p.drawRoundedRect(QRectF(3, 8, 34, 27), 2, 2);
    p.setPen(Outline(Colour::GoldDeep, 0.8));
    p.setBrush(Colour::Paper);
    // The adjusted pages are x 5..20 and x 20..35, both y 10..31, so they meet at the spine at x
    // 20.
    p.drawRect(left.adjusted(1, 1, 0, -2));
    p.drawRect(right.adjusted(0, 1, -1, -2));
    p.setPen(Outline(Faded(Colour::RedDeep, 0.6), 1.1));
    // Four ruled lines on each page, at y 15, 19, 23 and 27.
    for (double y = 15; y <= 27; y += 4) {
        p.drawLine(QPointF(8, y), QPointF(17, y));
        p.drawLine(QPointF(23, y), QPointF(32, y));
    }
    QPainterPath pen;
    // The pen is a slanted strip from (14, 34) to (33, 6), offset 3 units to its far edge, and
    // drawn last so it lies across both pages.
    pen.moveTo(14, 34);
    pen.lineTo(33, 6);
    pen.lineTo(36, 8);
    pen.lineTo(17, 36);
    pen.closeSubpath();
    p.setPen(Outline(Colour::GoldDeep, 0.9));
    p.setBrush(Vertical(QRectF(14, 6, 22, 30), Colour::GoldLight, Colour::Gold));
    p.drawPath(pen);
}

} // namespace Paint::Glyph
