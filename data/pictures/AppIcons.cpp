/*
 * Draws the application icon: a red rounded tile with a faint inner line, two gold rings and a
 * heart. The icon is produced at each size the app and the desktop icon theme need, and the same
 * design is also written as SVG text. One set of measures on a 256-unit square serves both paths:
 * DrawIcon scales the painter to the target size and paints with the shared helpers, while IconSvg
 * rebuilds each shape as SVG elements through small formatting functions. DrawAppIcons and
 * DrawIconTheme give Writer the sizes, file names and painting callbacks; the theme adds one
 * folder per size plus a scalable SVG.
 */
#include "Drawings.h"
#include "widgets/Pictures.h"

#include <QDir>

namespace Paint {
namespace {

// The application icon, designed on a 256-unit square: a red tile with two gold rings and a
// small heart above them. The PNG painter and the SVG writer share these measures.
constexpr qreal IconUnits = 256;
const QRectF Tile(8, 8, 240, 240);
constexpr qreal TileRadius = 52;
constexpr qreal TileBorder = 6;
// Inset 14 units from the tile, so the line runs from 22, 22 to 234, 234.
const QRectF InnerLine = Tile.adjusted(14, 14, -14, -14);
constexpr qreal InnerRadius = 40;
constexpr qreal InnerWidth = 4;
constexpr qreal InnerAlpha = 0.35;
const QRectF RingsBox(40, 92, 176, 120);
const QRectF HeartBox(106, 40, 44, 40);

// Small sizes get thicker rings so they stay legible.
qreal RingWidth(int size)
{
    // 16, 22 and 24 px get 26 units, 32 and 48 px get 20, larger sizes 16; the SVG, at 256 units,
    // uses 16.
    return size <= 24 ? 26 : size <= 48 ? 20 : 16;
}

void DrawIcon(QPainter& p, int size)
{
    // Maps the 256-unit design onto size pixels, for example a factor of 0.125 at 32 px, so every
    // measure below stays in design units.
    p.scale(size / IconUnits, size / IconUnits);
    QLinearGradient red(Tile.topLeft(), Tile.bottomRight());
    red.setColorAt(0, Colour::RedLight);
    red.setColorAt(1, Colour::RedDeep);
    // The pen is centred on the tile edge, so the 6-unit border spans 5 to 251 and stays inside
    // the square.
    p.setPen(QPen(Colour::GoldDeep, TileBorder));
    p.setBrush(red);
    p.drawRoundedRect(Tile, TileRadius, TileRadius);
    p.setPen(QPen(Faded(Colour::GoldLight, InnerAlpha), InnerWidth));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(InnerLine, InnerRadius, InnerRadius);
    DrawRings(p, RingsBox, Colour::Gold, RingWidth(size));
    FillHeart(p, HeartBox, Colour::GoldLight);
}

QString Num(qreal value)
{
    return QString::number(value, 'g', 6);
}

QString Hex(const QColor& colour)
{
    // Gives #rrggbb without alpha, which is why the inner line's transparency is passed separately
    // as stroke-opacity.
    return colour.name(QColor::HexRgb);
}

QString RoundedRect(const QRectF& r, qreal radius, const QString& style)
{
    // The style text is inserted as given; an empty one yields a bare rect, as the clip path
    // needs.
    return QStringLiteral("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\" %6/>\n")
        .arg(Num(r.x()), Num(r.y()), Num(r.width()), Num(r.height()), Num(radius), style);
}

// One ring as DrawRings paints it: a darker rim under the gold band.
QString Ring(const QRectF& box, qreal width)
{
    const QString circle = QStringLiteral("    <circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"none\" "
                                          "stroke=\"%4\" stroke-width=\"%5\"/>\n");
    // The radius is half the box width; the box height is not used.
    const QString x = Num(box.center().x()), y = Num(box.center().y()), r = Num(box.width() / 2);
    // The rim is one unit wider and drawn first, so half a unit of darker gold shows on each side
    // of the band.
    return circle.arg(x, y, r, Hex(Colour::Gold.darker(125)), Num(width + 1)) +
           circle.arg(x, y, r, Hex(Colour::Gold), Num(width));
}

QString PathData(const QPainterPath& path)
{
    QString data;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        // A curveTo is followed by curve-data elements that carry its remaining points; these fall
        // to the last branch and are written as bare coordinates after the C.
        if (e.isMoveTo())
            data += QStringLiteral("M%1 %2 ").arg(Num(e.x), Num(e.y));
        else if (e.isLineTo())
            data += QStringLiteral("L%1 %2 ").arg(Num(e.x), Num(e.y));
        else if (e.isCurveTo())
            data += QStringLiteral("C%1 %2 ").arg(Num(e.x), Num(e.y));
        else
            data += QStringLiteral("%1 %2 ").arg(Num(e.x), Num(e.y));
    }
    // A single Z after the last element closes only the final subpath.
    return data + QLatin1Char('Z');
}

// The same icon as scalable vector graphics, for the icon theme's "scalable" folder.
QByteArray IconSvg()
{
    const qreal ring = RingWidth(int(IconUnits));
    const RingLayout rings = LayOutRings(RingsBox, ring);
    QString svg =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
            "viewBox=\"0 0 256 256\">\n  <defs>\n"
            "    <linearGradient id=\"tile\" gradientUnits=\"userSpaceOnUse\" x1=\"%1\" y1=\"%2\" "
            "x2=\"%3\" y2=\"%4\">\n"
            "      <stop offset=\"0\" stop-color=\"%5\"/>\n      <stop offset=\"1\" "
            "stop-color=\"%6\"/>\n"
            "    </linearGradient>\n")
            .arg(Num(Tile.left()), Num(Tile.top()), Num(Tile.right()), Num(Tile.bottom()),
                 Hex(Colour::RedLight), Hex(Colour::RedDeep));
    svg += QStringLiteral("    <clipPath id=\"crossing\">\n    ") +
           RoundedRect(rings.crossing, 0, QString()) +
           QStringLiteral("    </clipPath>\n  </defs>\n");
    svg += RoundedRect(Tile, TileRadius,
                       QStringLiteral("fill=\"url(#tile)\" stroke=\"%1\" stroke-width=\"%2\"")
                           .arg(Hex(Colour::GoldDeep), Num(TileBorder)));
    svg += RoundedRect(InnerLine, InnerRadius,
                       QStringLiteral("fill=\"none\" stroke=\"%1\" stroke-opacity=\"%2\" "
                                      "stroke-width=\"%3\"")
                           .arg(Hex(Colour::GoldLight), Num(InnerAlpha), Num(InnerWidth)));
    // Both rings are drawn, then the left ring is drawn again clipped to the crossing box, so in
    // that area it lies over the right ring.
    svg += QStringLiteral("  <g>\n") + Ring(rings.left, ring) + Ring(rings.right, ring) +
           QStringLiteral("  </g>\n  <g clip-path=\"url(#crossing)\">\n") + Ring(rings.left, ring) +
           QStringLiteral("  </g>\n");
    svg += QStringLiteral("  <path d=\"%1\" fill=\"%2\"/>\n</svg>\n")
               .arg(PathData(HeartPath(HeartBox)), Hex(Colour::GoldLight));
    return svg.toUtf8();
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

void DrawIconTheme(Writer& out, const QString& iconName)
{
    // The sizes a desktop looks for in the hicolor theme, up to the 512 px of software centres.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        // A size whose folder cannot be made is skipped, and the other sizes are still written.
        if (!out.makeFolder(folder))
            continue;
        out.picture(
            folder + QLatin1Char('/') + iconName + QStringLiteral(".png"), QSize(size, size),
            [size](QPainter& p) { DrawIcon(p, size); }, false);
    }
    if (out.makeFolder(QStringLiteral("scalable/apps")))
        out.file(QStringLiteral("scalable/apps/") + iconName + QStringLiteral(".svg"), IconSvg());
}

} // namespace Paint
