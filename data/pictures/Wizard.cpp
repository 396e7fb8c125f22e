/*
 * Draws the setup wizard's pictures along with the about banner and the banner of the editing
 * windows. One red-banner function serves both the wizard and the about banner at different sizes,
 * and it scales its rings and hearts by the band's height. Steps and buttons each use one function
 * with an on/off flag, registered twice. The side column and the light banner place their
 * decorations at fixed offsets.
 */
#include "Drawings.h"
#include "widgets/Pictures.h"

namespace Paint {
namespace {

// Left column of the wizard: a light page with a red ribbon, rings and a few hearts at its foot.
void DrawSide(QPainter& p)
{
    // The decorations below sit at fixed coordinates (down to about y 380), not scaled with
    // GuideSideSize.
    const QRectF side(QPointF(0, 0), Pictures::GuideSideSize);
    p.fillRect(side, Vertical(side, Colour::Cream, QColor(0xF7, 0xDE, 0xCF)));
    // A 4-unit red strip along the right edge; its brush spans the whole side rect, not just the
    // strip.
    p.fillRect(QRectF(side.right() - 4, 0, 4, side.height()),
               Vertical(side, Colour::RedLight, Colour::Red));
    // A 1.2-unit gold line at right − 6 .. right − 4.8, leaving a 0.8-unit gap before the red
    // strip.
    p.fillRect(QRectF(side.right() - 6, 0, 1.2, side.height()), Faded(Colour::Gold, 0.8));
    DrawRings(p, QRectF(30, 300, 86, 56), Colour::Gold, 6);
    FillHeart(p, QRectF(64, 276, 18, 16), Faded(Colour::Red, 0.8));
    FillHeart(p, QRectF(30, 372, 9, 8), Faded(Colour::Red, 0.3));
    FillHeart(p, QRectF(108, 366, 11, 10), Faded(Colour::Red, 0.3));
    DrawDoubleHappiness(p, QRectF(40, 140, 66, 66), Faded(Colour::Red, 0.06));
}

// A red band for the top of a page; the window writes its title over the left part.
void DrawRedBanner(QPainter& p, QSize size)
{
    const QRectF band(QPointF(0, 0), size);
    // Horizontal gradient: deep red at the left, plain red at 60 percent, light red at the right
    // end.
    QLinearGradient red(band.topLeft(), band.topRight());
    red.setColorAt(0, Colour::RedDeep);
    red.setColorAt(0.6, Colour::Red);
    red.setColorAt(1, Colour::RedLight);
    p.fillRect(band, red);
    p.fillRect(QRectF(0, band.bottom() - 3, band.width(), 3), Colour::Gold);
    const qreal h = band.height();
    // Everything here scales with the height h. For an 80-unit band, the rings box starts 120
    // units from the right at y 14.4, measures 88 by 49.6 and gets a 5.6-unit line width.
    DrawRings(p, QRectF(band.right() - h * 1.5, h * 0.18, h * 1.1, h * 0.62), Colour::Gold,
              h * 0.07);
    // One heart left of the rings (2h from the right edge) and a smaller one near the right edge
    // (0.35h from it).
    FillHeart(p, QRectF(band.right() - h * 2.0, h * 0.2, h * 0.22, h * 0.2),
              Faded(Colour::GoldLight, 0.7));
    FillHeart(p, QRectF(band.right() - h * 0.35, h * 0.55, h * 0.16, h * 0.15),
              Faded(Colour::GoldLight, 0.5));
}

// A light band for the editing windows: dark title text reads well on it.
void DrawLightBanner(QPainter& p)
{
    const QRectF band(QPointF(0, 0), Pictures::WindowBannerSize);
    QLinearGradient cream(band.topLeft(), band.topRight());
    cream.setColorAt(0, Colour::Paper);
    cream.setColorAt(1, Colour::CreamDeep);
    p.fillRect(band, cream);
    // A 2-unit red rule along the bottom; the rings sit 88 units in from the right, with a heart
    // to their left.
    p.fillRect(QRectF(0, band.bottom() - 2, band.width(), 2), Colour::Red);
    DrawRings(p, QRectF(band.right() - 88, 12, 64, 36), Faded(Colour::Gold, 0.9), 4);
    FillHeart(p, QRectF(band.right() - 104, 14, 10, 9), Faded(Colour::Red, 0.5));
}

void DrawAboutBanner(QPainter& p)
{
    DrawRedBanner(p, Pictures::AboutBannerSize);
    // The text becomes a path and is filled rather than drawn with drawText, so the same outline
    // can be filled twice: once as a shadow offset 1.5 units, then in gold.
    QFont serif(QStringLiteral("serif"));
    serif.setPixelSize(34);
    serif.setItalic(true);
    QPainterPath word;
    // The baseline is at y 58 with a 34-pixel italic font; the family is the generic name "serif",
    // resolved by Qt's font matching.
    word.addText(20, 58, serif, QStringLiteral("Velamo"));
    p.fillPath(word.translated(1.5, 1.5), QColor(0, 0, 0, 60));
    p.fillPath(word, Colour::GoldLight);
}

void DrawStep(QPainter& p, bool active)
{
    // The 22-unit disc starts 1 unit in from the corner, leaving room for half the pen on every
    // side.
    const QRectF disc(1, 1, 22, 22);
    // Active: a red disc with a gold rim and a paper heart; inactive: a pale disc with a grey dot
    // of radius 3 at its centre (12, 12).
    if (active) {
        p.setPen(QPen(Colour::Gold, 1.6));
        p.setBrush(Vertical(disc, Colour::RedLight, Colour::Red));
        p.drawEllipse(disc);
        FillHeart(p, QRectF(7, 7.6, 10, 9), Colour::Paper);
    } else {
        p.setPen(QPen(Colour::Grey, 1.2));
        p.setBrush(Vertical(disc, Colour::Paper, Colour::CreamDeep));
        p.drawEllipse(disc);
        p.setPen(Qt::NoPen);
        p.setBrush(Colour::Grey);
        p.drawEllipse(disc.center(), 3, 3);
    }
}

void DrawButton(QPainter& p, bool active)
{
    // Inset 0.75 on each side: 0.75 + 98.5 + 0.75 = 100 by 30 units; half of either pen width (0.6
    // or 0.5) stays inside the inset.
    const QRectF pill(0.75, 0.75, 98.5, 28.5);
    if (active) {
        p.setPen(QPen(Colour::GoldDeep, 1.2));
        p.setBrush(Vertical(pill, Colour::RedLight, Colour::RedDeep));
    } else {
        p.setPen(QPen(Colour::Grey, 1.0));
        p.setBrush(Vertical(pill, Colour::Paper, Colour::CreamDeep));
    }
    p.drawRoundedRect(pill, 8, 8);
    // A thin paper-coloured highlight near the top edge, Faded by 0.35 when active and 0.9 when
    // inactive.
    p.setPen(QPen(Faded(Colour::Paper, active ? 0.35 : 0.9), 1.0));
    p.drawLine(QPointF(8, 2.5), QPointF(92, 2.5));
}

} // namespace

void DrawWizard(Writer& out)
{
    out.picture(Pictures::GuideSide, Pictures::GuideSideSize, DrawSide);
    out.picture(Pictures::GuideBanner, Pictures::GuideBannerSize,
                [](QPainter& p) { DrawRedBanner(p, Pictures::GuideBannerSize); });
    // Each on/off pair calls the same function with the flag flipped.
    out.picture(Pictures::GuideStepOn, Pictures::GuideStepSize,
                [](QPainter& p) { DrawStep(p, true); });
    out.picture(Pictures::GuideStepOff, Pictures::GuideStepSize,
                [](QPainter& p) { DrawStep(p, false); });
    out.picture(Pictures::GuideButtonOn, Pictures::GuideButtonSize,
                [](QPainter& p) { DrawButton(p, true); });
    out.picture(Pictures::GuideButtonOff, Pictures::GuideButtonSize,
                [](QPainter& p) { DrawButton(p, false); });
    out.picture(Pictures::AboutBanner, Pictures::AboutBannerSize, DrawAboutBanner);
    out.picture(Pictures::WindowBanner, Pictures::WindowBannerSize, DrawLightBanner);
}

} // namespace Paint
