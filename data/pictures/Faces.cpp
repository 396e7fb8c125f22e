/*
 * Paints the numbered face emoticons from the fixed table Faces, where each index holds an eye
 * style, a mouth style and a bitmask of extras. DrawFaces gives Writer::picture a copy of each
 * entry, and DrawFace paints in a fixed order: head, shades, both eyes, mouth, extras. Later
 * layers paint over earlier ones. All coordinates assume a 21-unit head at (1.5, 1.5), centred
 * near (12, 12). None of the routines saves or restores the painter, so each sets the pen and
 * brush it needs before drawing.
 */
#include "Drawings.h"
#include "widgets/Pictures.h"

#include <array>

namespace Paint {
namespace {

// Each value has its own case in DrawEye. For Shades, DrawEye draws nothing because DrawShades
// covers both eyes.
enum class Eyes
{
    Dots,
    Happy,
    Closed,
    Wide,
    Angry,
    Wink,
    Dizzy,
    Shades,
    Half
};
// Each value has exactly one case in DrawMouth.
enum class Mouth
{
    Smile,
    Grin,
    Frown,
    Open,
    Flat,
    Wavy,
    Kiss,
    Teeth,
    Zipped,
    Small
};
// An unscoped enum of distinct powers of two, so flags combine with | into an int and are tested
// with &. For example, Blush | Sweat is 5. Flushed changes the head colours instead of drawing
// something extra.
enum Extra
{
    None = 0,
    Blush = 1,
    Tears = 2,
    Sweat = 4,
    Sleep = 8,
    Heart = 16,
    Flushed = 32
};

// One table entry. extras is an OR of Extra flags, and 0 means none.
struct Face
{
    Eyes eyes;
    Mouth mouth;
    int extras;
};

// In the order of the face codes :~ :! :@ :# :$ :% :^ :& :* :( :) :_ :+ :{ :} :[ :] :;
constexpr std::array<Face, Pictures::FaceCount> Faces{{
    {Eyes::Dots, Mouth::Wavy, Sweat},     // :~ puzzled
    {Eyes::Wide, Mouth::Open, None},      // :! surprised
    {Eyes::Angry, Mouth::Frown, Flushed}, // :@ angry
    {Eyes::Dots, Mouth::Zipped, None},    // :# lips sealed
    {Eyes::Happy, Mouth::Small, Blush},   // :$ shy
    {Eyes::Dizzy, Mouth::Wavy, None},     // :% dizzy
    {Eyes::Happy, Mouth::Grin, None},     // :^ delighted
    {Eyes::Closed, Mouth::Small, Sleep},  // :& sleepy
    {Eyes::Closed, Mouth::Kiss, Heart},   // :* kiss
    {Eyes::Dots, Mouth::Frown, None},     // :( sad
    {Eyes::Dots, Mouth::Smile, None},     // :) smile
    {Eyes::Closed, Mouth::Frown, Tears},  // :_ crying
    {Eyes::Shades, Mouth::Smile, None},   // :+ cool
    {Eyes::Wide, Mouth::Teeth, None},     // :{ grimace
    {Eyes::Dots, Mouth::Grin, Blush},     // :} grin
    {Eyes::Half, Mouth::Flat, None},      // :[ annoyed
    {Eyes::Wink, Mouth::Smile, None},     // :] wink
    {Eyes::Dots, Mouth::Flat, Sweat},     // :; awkward
}};

// The shared ink colour for eyes and mouths, and the default colour for Stroke.
const QColor Line{0x5A, 0x36, 0x10};

// Round caps and joins keep the short strokes at this small size from ending in hard corners.
QPen Stroke(qreal width = 1.2, const QColor& colour = Line)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void DrawHead(QPainter& p, bool flushed)
{
    // The gradient centre (9, 8) sits up and to the left of the head centre (12, 12), which gives
    // a highlight. A flushed face swaps in a warmer pair of colours.
    QRadialGradient skin(QPointF(9, 8), 15);
    skin.setColorAt(0, flushed ? QColor(0xFF, 0xC2, 0x8A) : QColor(0xFF, 0xEB, 0x8C));
    skin.setColorAt(1, flushed ? QColor(0xF0, 0x7A, 0x4A) : QColor(0xF5, 0xB5, 0x2E));
    p.setPen(QPen(QColor(0xC2, 0x82, 0x18), 1.0));
    p.setBrush(skin);
    p.drawEllipse(QRectF(1.5, 1.5, 21, 21));
}

void DrawEye(QPainter& p, QPointF at, Eyes eyes, bool left)
{
    // Set first because the Dots, Angry, Half and open Wink cases fill with whatever brush is
    // current.
    p.setBrush(Line);
    switch (eyes) {
    case Eyes::Dots:
        p.setPen(Qt::NoPen);
        p.drawEllipse(at, 1.3, 1.7);
        break;
    case Eyes::Wide:
        p.setPen(Stroke(0.9));
        p.setBrush(Colour::Paper);
        p.drawEllipse(at, 2.2, 2.6);
        p.setBrush(Line);
        p.drawEllipse(at + QPointF(0, 0.4), 1.0, 1.0);
        break;
    case Eyes::Happy:
        p.setPen(Stroke());
        p.setBrush(Qt::NoBrush);
        // Qt angles are in sixteenths of a degree. 0 to 180 degrees is the upper half of the
        // ellipse, an upturned arc. The Closed case uses 180 to 360, the lower half, raised by
        // 0.5.
        p.drawArc(QRectF(at.x() - 2, at.y() - 1, 4, 4), 0, 180 * 16);
        break;
    case Eyes::Closed:
        p.setPen(Stroke());
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(at.x() - 2, at.y() - 2.5, 4, 4), 180 * 16, 180 * 16);
        break;
    case Eyes::Angry:
        p.setPen(Qt::NoPen);
        p.drawEllipse(at + QPointF(0, 0.6), 1.2, 1.4);
        p.setPen(Stroke(1.3));
        // The brow runs from the outer top corner down toward the nose. left flips the x offsets
        // so the right brow mirrors the left one.
        p.drawLine(at + QPointF(left ? -2.4 : 2.4, -3.2), at + QPointF(left ? 1.8 : -1.8, -1.4));
        break;
    case Eyes::Wink:
        // The left eye stays an open dot and the right eye is drawn as the Happy arc.
        if (left) {
            p.setPen(Qt::NoPen);
            p.drawEllipse(at, 1.3, 1.7);
        } else {
            p.setPen(Stroke());
            p.setBrush(Qt::NoBrush);
            p.drawArc(QRectF(at.x() - 2, at.y() - 1, 4, 4), 0, 180 * 16);
        }
        break;
    case Eyes::Dizzy:
        p.setPen(Stroke(1.0));
        p.drawLine(at + QPointF(-1.6, -1.6), at + QPointF(1.6, 1.6));
        p.drawLine(at + QPointF(1.6, -1.6), at + QPointF(-1.6, 1.6));
        break;
    case Eyes::Half:
        p.setPen(Stroke(1.2));
        p.drawLine(at + QPointF(-2, -0.6), at + QPointF(2, -0.6));
        p.setPen(Qt::NoPen);
        // The lid line sits 0.6 above centre. The lower half of the eye is filled as a chord using
        // the Line brush set at the top.
        p.drawChord(QRectF(at.x() - 1.4, at.y() - 1.8, 2.8, 3.2), 180 * 16, 180 * 16);
        break;
    case Eyes::Shades:
        break; // drawn across both eyes below
    }
}

void DrawShades(QPainter& p)
{
    // The bridge line is drawn before the lenses so the lenses cover it.
    p.setPen(Stroke(1.0, QColor(0x20, 0x20, 0x28)));
    p.drawLine(QPointF(4, 9), QPointF(20, 9));
    p.setBrush(QColor(0x26, 0x26, 0x30));
    p.drawRoundedRect(QRectF(4.5, 8.5, 6.5, 4.5), 1.8, 1.8);
    p.drawRoundedRect(QRectF(13, 8.5, 6.5, 4.5), 1.8, 1.8);
    p.setPen(Stroke(0.8, QColor(255, 255, 255, 150)));
    p.drawLine(QPointF(6, 10), QPointF(7.5, 10));
    p.drawLine(QPointF(14.5, 10), QPointF(16, 10));
}

void DrawMouth(QPainter& p, Mouth mouth)
{
    // Resetting here keeps stroke-only mouths from being filled by a brush left over from the
    // eyes.
    p.setPen(Stroke());
    p.setBrush(Qt::NoBrush);
    switch (mouth) {
    case Mouth::Smile:
        // The span from 200 to 340 degrees is the bottom of the ellipse, so the curve opens
        // upward.
        p.drawArc(QRectF(7, 10, 10, 7), 200 * 16, 140 * 16);
        break;
    case Mouth::Grin: {
        QPainterPath grin;
        grin.moveTo(6.5, 14);
        grin.lineTo(17.5, 14);
        // The path goes across the top at y 14, then a negative sweep from 0 degrees runs
        // clockwise through the lower half back to the left end. This closes a D shape that is
        // filled dark, with a pink chord drawn inside near its bottom.
        grin.arcTo(QRectF(6.5, 9, 11, 10), 0, -180);
        p.setBrush(QColor(0x8A, 0x24, 0x1C));
        p.drawPath(grin);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xF2, 0x7B, 0x7B));
        p.drawChord(QRectF(9, 16, 6, 3.6), 0, 180 * 16);
        break;
    }
    case Mouth::Frown:
        // The span from 30 to 150 degrees is the top of the ellipse, an arch that opens downward.
        p.drawArc(QRectF(8, 15, 8, 6), 30 * 16, 120 * 16);
        break;
    case Mouth::Open:
        p.setBrush(QColor(0x8A, 0x24, 0x1C));
        p.drawEllipse(QRectF(10, 14, 4, 5));
        break;
    case Mouth::Flat:
        p.drawLine(QPointF(9, 16.5), QPointF(15, 16.5));
        break;
    case Mouth::Wavy: {
        QPainterPath wave;
        wave.moveTo(7.5, 16.5);
        wave.cubicTo(9, 14.5, 10.5, 18.5, 12, 16.5);
        wave.cubicTo(13.5, 14.5, 15, 18.5, 16.5, 16.5);
        p.drawPath(wave);
        break;
    }
    case Mouth::Kiss:
        // Starting at 90 degrees with a negative span draws the right half of each small ellipse.
        // Stacked, they form the puckered lips.
        p.drawArc(QRectF(10.5, 13.5, 3, 2.5), 90 * 16, -180 * 16);
        p.drawArc(QRectF(10.5, 16, 3, 2.5), 90 * 16, -180 * 16);
        break;
    case Mouth::Teeth:
        p.setBrush(Colour::Paper);
        p.drawRoundedRect(QRectF(7, 14, 10, 4.5), 1.5, 1.5);
        p.drawLine(QPointF(7, 16.25), QPointF(17, 16.25));
        for (qreal x : {9.5, 12.0, 14.5})
            p.drawLine(QPointF(x, 14), QPointF(x, 18.5));
        break;
    case Mouth::Zipped:
        p.drawLine(QPointF(7.5, 16), QPointF(16.5, 16));
        p.setPen(Stroke(0.9));
        for (qreal x : {9.0, 11.0, 13.0, 15.0})
            p.drawLine(QPointF(x, 14.8), QPointF(x, 17.2));
        break;
    case Mouth::Small:
        p.drawArc(QRectF(10, 13.5, 4, 3.5), 200 * 16, 140 * 16);
        break;
    }
}

void DrawExtras(QPainter& p, int extras)
{
    // Each flag is tested on its own, so any combination is drawn, with later extras over earlier
    // ones.
    if (extras & Blush) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xF2, 0x6D, 0x6D, 110));
        p.drawEllipse(QPointF(5.6, 14), 2.4, 1.5);
        p.drawEllipse(QPointF(18.4, 14), 2.4, 1.5);
    }
    if (extras & Tears) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x5C, 0xA8, 0xF0));
        p.drawRoundedRect(QRectF(6.2, 11, 2, 8), 1, 1);
        p.drawRoundedRect(QRectF(15.8, 11, 2, 8), 1, 1);
    }
    if (extras & Sweat) {
        QPainterPath drop;
        drop.moveTo(19.5, 3.5);
        drop.cubicTo(21.5, 6.5, 22, 8.5, 19.5, 8.8);
        drop.cubicTo(17, 8.5, 17.5, 6.5, 19.5, 3.5);
        p.fillPath(drop, QColor(0x6C, 0xB4, 0xF2));
    }
    if (extras & Sleep) {
        p.setPen(Stroke(1.0, QColor(0x3E, 0x6F, 0xC0)));
        p.setBrush(Qt::NoBrush);
        // Four points make a Z: top bar, diagonal, bottom bar.
        p.drawPolyline(
            QPolygonF{QPointF(16.5, 1), QPointF(20.5, 1), QPointF(16.5, 5), QPointF(20.5, 5)});
    }
    if (extras & Heart)
        FillHeart(p, QRectF(17, 12.5, 6, 5.4), Colour::Red);
}

void DrawFace(QPainter& p, const Face& face)
{
    // A non-zero & result converts to true. For example, the angry entry's Flushed (32) selects
    // the warm head.
    DrawHead(p, face.extras & Flushed);
    // The shades go down before the eyes, but DrawEye draws nothing for Shades, so they are not
    // covered.
    if (face.eyes == Eyes::Shades)
        DrawShades(p);
    // The eye centres 8.2 and 15.8 are symmetric about x = 12, the head centre.
    DrawEye(p, QPointF(8.2, 9.8), face.eyes, true);
    DrawEye(p, QPointF(15.8, 9.8), face.eyes, false);
    DrawMouth(p, face.mouth);
    DrawExtras(p, face.extras);
}

} // namespace

void DrawFaces(Writer& out)
{
    for (int number = 0; number < Pictures::FaceCount; ++number) {
        // The loop index is both the table index and the number used for the picture name. The
        // lambda captures the entry by value, so each paint call keeps its own face.
        const Face face = Faces[std::size_t(number)];
        out.picture(Pictures::Face(number), Pictures::FaceSize,
                    [face](QPainter& p) { DrawFace(p, face); });
    }
}

} // namespace Paint
