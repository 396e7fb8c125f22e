/*
 * Draws the seating-plan pictures in a 100 by 100 unit space round (50, 50): one round banquet
 * table and the head table at four angles, all at DeskSize. DrawSeating registers the round table
 * once and then one Stage picture per angle, each drawn by the same function.
 */
#include "Drawings.h"
#include "widgets/Pictures.h"

#include <cmath>
#include <numbers>

namespace Paint {
namespace {

// A banquet table seen from above: ten chairs round a white cloth. Guest names are written
// over it, so the middle stays light.
void DrawDesk(QPainter& p)
{
    const QPointF centre(50, 50);
    p.setPen(QPen(Colour::GoldDeep, 1.0));
    p.setBrush(Vertical(QRectF(0, 0, 100, 100), Colour::GoldLight, Colour::Gold));
    // Ten chairs 36 degrees apart. Each pass turns the painter about the centre and draws the same
    // rect above it (y −48..−38); save and restore stop the turns from adding up.
    for (int chair = 0; chair < 10; ++chair) {
        p.save();
        p.translate(centre);
        p.rotate(chair * 36.0);
        p.drawRoundedRect(QRectF(-7, -48, 14, 10), 3.5, 3.5);
        p.restore();
    }
    // Shadow 2 units below the table: solid alpha 45 out to 0.85 × 40 = 34, then fading out by 40.
    // The 37-unit cloth covers the solid part, leaving a soft ring.
    QRadialGradient shadow(centre + QPointF(0, 2), 40);
    shadow.setColorAt(0.85, QColor(0, 0, 0, 45));
    shadow.setColorAt(1, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawEllipse(centre + QPointF(0, 2), 40, 40);
    // The gradient radius is larger than the cloth and its centre is offset up and left, so the
    // cloth shades from the upper left.
    QRadialGradient cloth(centre - QPointF(12, 14), 60);
    cloth.setColorAt(0, Colour::Paper);
    cloth.setColorAt(1, Colour::Cream);
    p.setPen(QPen(Colour::Red, 2.0));
    p.setBrush(cloth);
    p.drawEllipse(centre, 37, 37);
    p.setPen(QPen(Faded(Colour::Gold, 0.7), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, 33, 33);
}

// The head table, long axis upright before rotation; symmetric, so 0 and 180 look alike.
void DrawStage(QPainter& p, int angle)
{
    // The turn is about the picture centre, so the table rotates in place; at 90 it lies
    // horizontal.
    p.translate(50, 50);
    p.rotate(angle);
    p.setPen(QPen(Colour::GoldDeep, 0.9));
    p.setBrush(Vertical(QRectF(-20, -42, 40, 84), Colour::GoldLight, Colour::Gold));
    for (int seat = 0; seat < 4; ++seat) {
        // Seat tops are at −32.5, −13.8, 4.9 and 23.6, so their centres (−28, −9.3, 9.4, 28.1) lie
        // nearly evenly about 0.
        const qreal y = -28 + seat * 18.7 - 4.5;
        p.drawRoundedRect(QRectF(-20, y, 7, 9), 2.5, 2.5);
        p.drawRoundedRect(QRectF(13, y, 7, 9), 2.5, 2.5);
    }
    // The table spans x −12..12, so the seats at −20..−13 and 13..20 sit just outside its long
    // sides.
    const QRectF table(-12, -40, 24, 80);
    // Shadow shifted 1 unit right and 1.5 down in the turned coordinates, so it turns with the
    // table.
    p.fillRect(table.translated(1, 1.5), QColor(0, 0, 0, 40));
    p.setPen(QPen(Colour::GoldDeep, 1.2));
    p.setBrush(Vertical(table, Colour::RedLight, Colour::Red));
    p.drawRoundedRect(table, 3, 3);
    p.setPen(QPen(Colour::GoldLight, 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(table.adjusted(3, 3, -3, -3), 2, 2);
    DrawDoubleHappiness(p, QRectF(-8, -8, 16, 16), Colour::GoldLight);
    // Flowers at both ends.
    for (qreal y : {-33.0, 33.0}) {
        p.setPen(Qt::NoPen);
        for (int petal = 0; petal < 5; ++petal) {
            const qreal a = petal * 2 * std::numbers::pi / 5;
            p.setBrush(Colour::Paper);
            p.drawEllipse(QPointF(2.6 * std::cos(a), y + 2.6 * std::sin(a)), 2.2, 2.2);
        }
        p.setBrush(Colour::Gold);
        p.drawEllipse(QPointF(0, y), 1.6, 1.6);
    }
}

} // namespace

void DrawSeating(Writer& out)
{
    out.picture(Pictures::Desk, Pictures::DeskSize, DrawDesk);
    // Only four angles are drawn; the existing note on DrawStage explains why 180 needs no picture
    // of its own.
    for (int angle : {0, 45, 90, 135}) {
        out.picture(Pictures::Stage(angle), Pictures::DeskSize,
                    [angle](QPainter& p) { DrawStage(p, angle); });
    }
}

} // namespace Paint
