/*
 * Paints the two skin backgrounds and their small switcher thumbnails, and hands each picture to
 * the Writer under its name from Pictures. DrawBackgrounds builds one Theme per skin and gives
 * Writer::picture a lambda that calls DrawPage; the Writer runs it once at 1x and again at 2x.
 * DrawPage paints in layers: a vertical gradient, a radial glow, the double frame from DrawFrame,
 * a watermark in the lower right, then the Sprinkles. The red theme's watermark is the
 * double-happiness drawing and the blue theme's is the rings. Each thumbnail reuses the light and
 * deep colours of its page gradient.
 */
#include "Drawings.h"
#include "widgets/Pictures.h"

#include <array>

namespace Paint {
namespace {

// The colours of one skin. top and bottom feed the page gradient and glow feeds the radial
// highlight. motif is used at low alpha for the frame, the watermark and every sprinkle.
struct Theme
{
    QColor top, bottom, glow, motif;
    bool doubleHappiness; // the red page carries 囍, the blue one rings
};

// Small hearts and dots scattered where no feature button stands (fixed, so builds repeat).
constexpr std::array<std::array<qreal, 3>, 9> Sprinkles{{{22, 60, 9},
                                                         {530, 44, 12},
                                                         {566, 120, 7},
                                                         {508, 182, 9},
                                                         {30, 210, 7},
                                                         {16, 350, 11},
                                                         {548, 232, 6},
                                                         {240, 404, 7},
                                                         {400, 12, 6}}};

// Draws two concentric rounded outlines, inset 10 px and then 14 px from the page edge. A 12 px
// square with a 6 px square inside it is centred on each outer corner. Alpha rises from 0.12 on
// the inner outline to 0.30 on the corner squares.
void DrawFrame(QPainter& p, const QRectF& page, const QColor& motif)
{
    const QRectF frame = page.adjusted(10, 10, -10, -10);
    // Without this, whatever brush the painter holds would fill the rounded rects and the squares,
    // covering the page.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Faded(motif, 0.22), 1.0));
    p.drawRoundedRect(frame, 6, 6);
    p.setPen(QPen(Faded(motif, 0.12), 1.0));
    p.drawRoundedRect(frame.adjusted(4, 4, -4, -4), 4, 4);
    // A small lattice square in each corner, the old window-fret motif.
    const std::array<QPointF, 4> corners{frame.topLeft(), frame.topRight(), frame.bottomLeft(),
                                         frame.bottomRight()};
    p.setPen(QPen(Faded(motif, 0.30), 1.2));
    for (const QPointF& corner : corners) {
        const QRectF outer(corner.x() - 6, corner.y() - 6, 12, 12);
        p.drawRect(outer);
        p.drawRect(outer.adjusted(3, 3, -3, -3));
    }
}

void DrawPage(QPainter& p, const Theme& theme)
{
    const QRectF page(QPointF(0, 0), Pictures::BackgroundSize);
    p.fillRect(page, Vertical(page, theme.top, theme.bottom));
    // The centre (260, 150) and radius 380 are fixed and do not follow the page size. The glow
    // fades from 0.55 alpha at the centre to fully transparent at the rim.
    QRadialGradient glow(QPointF(260, 150), 380);
    glow.setColorAt(0, Faded(theme.glow, 0.55));
    glow.setColorAt(1, Faded(theme.glow, 0.0));
    p.fillRect(page, glow);
    DrawFrame(p, page, theme.motif);

    // For the rings, the box is widened by 10 on each side and shortened by 10 at the top and
    // bottom, giving 140 x 100 for two side-by-side rings.
    const QRectF watermark(462, 262, 120, 120);
    if (theme.doubleHappiness)
        DrawDoubleHappiness(p, watermark, Faded(theme.motif, 0.13));
    else
        DrawRings(p, watermark.adjusted(-10, 10, 10, -10), Faded(theme.motif, 0.16), 6);

    // Each entry is {x, y, size}, and the spot is size wide and 0.9 size tall. The parity of int(x
    // + y) picks the shape. For example, {22, 60, 9} gives a sum of 82, which is even, so a heart
    // is filled in a 9 x 8.1 box.
    for (const auto& [x, y, size] : Sprinkles) {
        const QRectF spot(x, y, size, size * 0.9);
        if (int(x + y) % 2 == 0)
            FillHeart(p, spot, Faded(theme.motif, 0.14));
        else {
            // FillHeart fills a path and leaves the pen alone, but drawEllipse would also stroke
            // with the pen left over from DrawFrame.
            p.setPen(Qt::NoPen);
            p.setBrush(Faded(theme.motif, 0.12));
            p.drawEllipse(spot);
        }
    }
}

// The 16 x 16 box sits 1 px in from the origin so the 1.2 px outline is not cut at the top and
// left edges. The heart box (5.5, 6, 7 x 6.3) is centred near the box centre (9, 9).
void DrawThumb(QPainter& p, const QColor& top, const QColor& bottom)
{
    const QRectF box(1, 1, 16, 16);
    p.setPen(QPen(Colour::Paper, 1.2));
    p.setBrush(Vertical(box, top, bottom));
    p.drawRoundedRect(box, 4, 4);
    FillHeart(p, QRectF(5.5, 6, 7, 6.3), Faded(Colour::Paper, 0.85));
}

} // namespace

void DrawBackgrounds(Writer& out)
{
    // Fields in order: top, bottom, glow, motif, doubleHappiness.
    const Theme red{Colour::RedLight, Colour::RedDeep, QColor(0xF0, 0x7A, 0x5E), Colour::GoldLight,
                    true};
    const Theme blue{Colour::BlueLight, Colour::BlueDeep, QColor(0x8C, 0xB8, 0xEE),
                     QColor(0xE6, 0xF0, 0xFF), false};
    // Capturing the local themes by reference holds because picture calls the lambda before it
    // returns.
    out.picture(Pictures::BackgroundRed, Pictures::BackgroundSize,
                [&](QPainter& p) { DrawPage(p, red); });
    out.picture(Pictures::BackgroundBlue, Pictures::BackgroundSize,
                [&](QPainter& p) { DrawPage(p, blue); });
    // Thumb index 0 uses the red skin's colours and index 1 the blue skin's, the same order as the
    // two pages above.
    out.picture(Pictures::SkinThumb(0), Pictures::SkinThumbSize,
                [](QPainter& p) { DrawThumb(p, Colour::RedLight, Colour::RedDeep); });
    out.picture(Pictures::SkinThumb(1), Pictures::SkinThumbSize,
                [](QPainter& p) { DrawThumb(p, Colour::BlueLight, Colour::BlueDeep); });
}

} // namespace Paint
