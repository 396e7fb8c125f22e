#include "Drawings.h"
#include "Pictures.h"

namespace Paint {
namespace {

// The application icon, designed on a 256-unit square: a red tile with two gold rings and a
// small heart above them.
void DrawIcon(QPainter& p, int size)
{
    p.scale(size / 256.0, size / 256.0);
    const QRectF tile(8, 8, 240, 240);
    QLinearGradient red(tile.topLeft(), tile.bottomRight());
    red.setColorAt(0, Colour::RedLight);
    red.setColorAt(1, Colour::RedDeep);
    p.setPen(QPen(Colour::GoldDeep, 6));
    p.setBrush(red);
    p.drawRoundedRect(tile, 52, 52);
    p.setPen(QPen(Faded(Colour::GoldLight, 0.35), 4));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(tile.adjusted(14, 14, -14, -14), 40, 40);
    // Small sizes get thicker rings so they stay legible.
    const qreal ring = size <= 24 ? 26 : size <= 48 ? 20 : 16;
    DrawRings(p, QRectF(40, 92, 176, 120), Colour::Gold, ring);
    FillHeart(p, QRectF(106, 40, 44, 40), Colour::GoldLight);
}

} // namespace

void DrawAppIcons(Writer& out)
{
    for (int size : Pictures::AppIconSizes) {
        out.picture(
            Pictures::AppIcon(size), QSize(size, size), [size](QPainter& p) { DrawIcon(p, size); },
            false);
    }
}

} // namespace Paint
