/*
 * Paints the avatar pictures and the all-messages tab icon on a 30-unit canvas using the shared
 * drawing helpers. LookOf turns an avatar number into a Look: bride or groom, colours and whether
 * the figure is dressed up, all taken from fixed palettes. DrawAvatar fills a backdrop disc, clips
 * to it while DrawClothes and DrawHeadAndHair paint the figure, then strokes a gold rim.
 * DrawAvatars writes one picture per avatar number and gives the last slot to the speech-bubble
 * icon.
 */
#include "Drawings.h"
#include "widgets/Pictures.h"

#include <array>

namespace Paint {
namespace {

// Calm backdrops, skin tones and hair colours that the twenty avatars combine.
const std::array<QColor, 10> Backdrops{QColor(0xF4, 0xC7, 0xC3), QColor(0xC9, 0xDD, 0xF2),
                                       QColor(0xF7, 0xE1, 0xA8), QColor(0xCF, 0xE8, 0xD0),
                                       QColor(0xE3, 0xD3, 0xF0), QColor(0xF9, 0xD6, 0xB8),
                                       QColor(0xBF, 0xE3, 0xE6), QColor(0xF2, 0xCF, 0xDF),
                                       QColor(0xDD, 0xE6, 0xBE), QColor(0xD6, 0xD9, 0xE8)};
const std::array<QColor, 3> Skins{QColor(0xFC, 0xE0, 0xC8), QColor(0xF3, 0xCD, 0xA8),
                                  QColor(0xE2, 0xB4, 0x8C)};
const std::array<QColor, 3> Hair{QColor(0x2B, 0x22, 0x1E), QColor(0x55, 0x35, 0x22),
                                 QColor(0x7A, 0x4E, 0x2C)};

struct Look
{
    bool bride;
    QColor backdrop, skin, hair;
    bool dressedUp; // veil and flower for a bride, bow tie for a groom
};

Look LookOf(int number)
{
    // Odd numbers are brides; backdrop, skin and hair come from number % 10, (number / 2) % 3 and
    // (number / 3) % 3, and numbers from 10 up are dressed up. For example, 13 gives a dressed-up
    // bride on backdrop 3 with skin 0 and hair 1.
    return {number % 2 == 1, Backdrops[std::size_t(number % 10)],
            Skins[std::size_t((number / 2) % 3)], Hair[std::size_t((number / 3) % 3)],
            number >= 10};
}

void DrawClothes(QPainter& p, const Look& look)
{
    QPainterPath shoulders;
    shoulders.moveTo(4, 30);
    shoulders.cubicTo(4, 22, 9, 20.5, 15, 20.5);
    shoulders.cubicTo(21, 20.5, 26, 22, 26, 30);
    shoulders.closeSubpath();
    // A bride gets white shoulders with a thin grey outline and returns before the shirt and bow
    // tie.
    if (look.bride) {
        p.fillPath(shoulders, Colour::Paper);
        p.setPen(QPen(Colour::Grey, 0.6));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shoulders);
        return;
    }
    p.fillPath(shoulders, QColor(0x2E, 0x33, 0x40));
    QPainterPath shirt;
    shirt.moveTo(12.5, 20.8);
    shirt.lineTo(15, 27);
    shirt.lineTo(17.5, 20.8);
    shirt.closeSubpath();
    p.fillPath(shirt, Colour::Paper);
    // Two triangles meeting at 15, 22.3 form the bow tie.
    if (look.dressedUp) {
        p.setPen(Qt::NoPen);
        p.setBrush(Colour::Red);
        p.drawPolygon(QPolygonF{QPointF(12.5, 21), QPointF(15, 22.3), QPointF(12.5, 23.6)});
        p.drawPolygon(QPolygonF{QPointF(17.5, 21), QPointF(15, 22.3), QPointF(17.5, 23.6)});
    }
}

void DrawHeadAndHair(QPainter& p, const Look& look)
{
    p.setPen(Qt::NoPen);
    // Long hair is painted before the face, so the face covers its middle.
    if (look.bride) {
        p.setBrush(look.hair);
        p.drawRoundedRect(QRectF(8, 6, 14, 17), 6, 6); // long hair behind the face
    }
    p.setBrush(look.skin);
    p.drawEllipse(QRectF(10, 7.5, 10, 12));
    p.setBrush(look.hair);
    QPainterPath fringe;
    fringe.moveTo(9.6, 13);
    fringe.cubicTo(9, 5, 21, 5, 20.4, 13);
    fringe.cubicTo(18, 9.5, 13, 9.8, 9.6, 13);
    p.drawPath(fringe);
    p.setBrush(QColor(0x3A, 0x2A, 0x22));
    p.drawEllipse(QPointF(13.2, 14), 0.7, 0.8);
    p.drawEllipse(QPointF(16.8, 14), 0.7, 0.8);
    p.setPen(QPen(QColor(0xC0, 0x60, 0x50), 0.7, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt arc angles are in sixteenths of a degree; a 140° sweep starting at 200° traces the lower
    // edge of the box as a smile.
    p.drawArc(QRectF(13.5, 15, 3, 2.4), 200 * 16, 140 * 16);
    if (look.bride && look.dressedUp) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 150));
        p.drawRoundedRect(QRectF(6, 5, 4, 20), 2, 2); // veil
        p.drawRoundedRect(QRectF(20, 5, 4, 20), 2, 2);
        FillHeart(p, QRectF(18, 6, 4.5, 4), Colour::Red); // flower in the hair
    }
}

void DrawAvatar(QPainter& p, int number)
{
    const Look look = LookOf(number);
    QPainterPath disc;
    disc.addEllipse(QRectF(0.5, 0.5, 29, 29));
    p.fillPath(disc, look.backdrop);
    // The clip is saved and restored, so the rim below is stroked without it.
    p.save();
    p.setClipPath(disc);
    DrawClothes(p, look);
    DrawHeadAndHair(p, look);
    p.restore();
    p.setPen(QPen(Faded(Colour::GoldDeep, 0.55), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(0.5, 0.5, 29, 29));
}

// The tab icon of "所有消息": two speech bubbles.
void DrawAllMessages(QPainter& p)
{
    p.setPen(QPen(Colour::RedDeep, 1.0));
    p.setBrush(Vertical(QRectF(2, 4, 20, 16), Colour::RedLight, Colour::Red));
    QPainterPath first;
    first.addRoundedRect(QRectF(2, 4, 19, 13), 4, 4);
    first.moveTo(6, 16);
    first.lineTo(5, 21);
    first.lineTo(10, 16.5);
    // simplified() merges the tail lines and the rounded rect into one outline before it is filled
    // and stroked.
    p.drawPath(first.simplified());
    p.setPen(QPen(Colour::GoldDeep, 1.0));
    p.setBrush(Vertical(QRectF(11, 12, 17, 16), Colour::GoldLight, Colour::Gold));
    QPainterPath second;
    second.addRoundedRect(QRectF(11, 12, 17, 11), 4, 4);
    second.moveTo(23, 22);
    second.lineTo(25, 27);
    second.lineTo(19, 22.5);
    p.drawPath(second.simplified());
    FillHeart(p, QRectF(16.5, 14.5, 6, 5.4), Colour::Red);
}

} // namespace

void DrawAvatars(Writer& out)
{
    // Faces are drawn for numbers 0 to AvatarCount - 2; the last number's picture is the
    // all-messages icon instead.
    for (int number = 0; number < Pictures::AvatarCount - 1; ++number) {
        out.picture(Pictures::Avatar(number), Pictures::AvatarSize,
                    [number](QPainter& p) { DrawAvatar(p, number); });
    }
    out.picture(Pictures::Avatar(Pictures::AvatarCount - 1), Pictures::AvatarSize, DrawAllMessages);
}

} // namespace Paint
