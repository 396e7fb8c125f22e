/*
 * Renders the feature pictures: the Glyphs table lists sixteen glyph functions, and feature number
 * n uses entry n − 1. DrawFeatures asks the Writer for one picture per number. Each picture paints
 * the shared badge first and then the glyph, shifted so its roughly 40-unit space lands on the
 * badge's centre.
 */
#include "Drawings.h"
#include "FeatureGlyphs.h"
#include "widgets/Pictures.h"

#include <array>

namespace Paint {
namespace {

using GlyphFn = void (*)(QPainter&);

// The order of this list decides which feature number gets which glyph.
constexpr std::array<GlyphFn, Pictures::FeatureCount> Glyphs{
    Glyph::Wizard,      Glyph::TaskList,   Glyph::Budget,   Glyph::Preparers,
    Glyph::Assignments, Glyph::Chat,       Glyph::Announce, Glyph::Merchants,
    Glyph::Guests,      Glyph::CashGifts,  Glyph::Almanac,  Glyph::Seating,
    Glyph::Album,       Glyph::Invitation, Glyph::Forum,    Glyph::SignIn};

// The round cream badge every feature glyph sits on; it reads well on red and on blue.
void DrawBadge(QPainter& p)
{
    const QPointF centre(41, 32);
    // The shadow disc sits 3 units below the badge; before the 0.80 stop the gradient keeps that
    // stop's colour, so it is solid to radius 26.4 and fades out by 33. The 29-unit face covers
    // the solid part, so only the fading band below the face shows.
    QRadialGradient shadow(centre + QPointF(0, 3), 33);
    shadow.setColorAt(0.80, QColor(0, 0, 0, 70));
    shadow.setColorAt(1.0, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawEllipse(centre + QPointF(0, 3), 33, 33);

    // The face's light spot sits 10 left and 12 up from the centre.
    QRadialGradient face(centre - QPointF(10, 12), 44);
    face.setColorAt(0, Colour::Paper);
    face.setColorAt(1, Colour::CreamDeep);
    p.setBrush(face);
    p.setPen(QPen(Colour::Gold, 2.0));
    p.drawEllipse(centre, 29, 29);
    p.setPen(QPen(Faded(Colour::GoldDeep, 0.35), 0.8));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, 26, 26);
}

} // namespace

void DrawFeatures(Writer& out)
{
    for (int number = 1; number <= Pictures::FeatureCount; ++number) {
        // Glyphs holds entry n − 1 for feature n.
        const GlyphFn glyph = Glyphs[std::size_t(number - 1)];
        // The glyph pointer is captured by copy, so each lambda keeps its own glyph whenever the
        // Writer calls it.
        out.picture(Pictures::Feature(number), Pictures::FeatureSize, [glyph](QPainter& p) {
            DrawBadge(p);
            p.save();
            // The shift of (21, 12) moves the glyph's middle point (20, 20) onto the badge centre
            // (41, 32); save and restore confine the shift to the glyph.
            p.translate(21, 12);
            glyph(p);
            p.restore();
        });
    }
}

} // namespace Paint
