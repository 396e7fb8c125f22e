#include "guests/DeskNameLayout.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// The pieces as DeskItems draws them, in a piece's own coordinates.
constexpr QRectF kPicture(0, 0, 100, 100);
constexpr QRectF kTableName(-100, -28, 300, 24);
// Under a table's picture: how many seats it has and how many are taken.
constexpr QRectF kSeatCount(0, 100, 100, 16);
// The names start this far right of the picture; other pieces keep this far away.
constexpr qreal kNamesLeft = 104;
constexpr qreal kMargin = 4;
// Every table keeps at least this much room beside its picture for names added later, so a
// table served early cannot take all the room of a neighbour served after it.
constexpr QRectF kReservedStrip(kNamesLeft, 0, 60, 100);
constexpr qreal kTallestArea = 260;
constexpr qreal kWidths[] = {60, 80, 100, 120, 150, 180, 220, 260};

// How a face size measures one table's names.
struct Measure
{
    int pixels = 0;
    qreal widest = 0;
    qreal gap = 0;
    qreal line = 0;
    qreal ascent = 0;
};

QFont sized(const QFont& face, int pixels)
{
    QFont font = face;
    font.setPixelSize(pixels);
    return font;
}

QList<Measure> measures(const QStringList& names, const QFont& face)
{
    QList<Measure> all;
    for (int pixels = kLargestNamePixels; pixels >= kSmallestNamePixels; --pixels) {
        const QFontMetricsF metrics(sized(face, pixels));
        Measure measure{pixels, 0, metrics.horizontalAdvance(QStringLiteral("  ")),
                        metrics.lineSpacing(), metrics.ascent()};
        for (const QString& name : names)
            measure.widest = std::max(measure.widest, metrics.horizontalAdvance(name));
        all << measure;
    }
    return all;
}

int columnsIn(const Measure& measure, qreal width)
{
    if (measure.widest > width)
        return 0;
    return std::max(1, int((width + measure.gap) / (measure.widest + measure.gap)));
}

// The height the names take in an area of that width, or -1 when a name is wider.
qreal neededHeight(const Measure& measure, qreal width, qsizetype count)
{
    const int columns = columnsIn(measure, width);
    if (columns == 0)
        return -1;
    const qsizetype rows = (count + columns - 1) / columns;
    return 2 + qreal(rows) * measure.line;
}

// The tallest area of width w right of a table at pos that keeps clear of the obstacles, or -1
// when something already stands beside the picture.
qreal freeHeight(const QPointF& pos, qreal width, const QList<QRectF>& obstacles)
{
    const QRectF column(pos.x() + kNamesLeft, pos.y(), width, kTallestArea);
    qreal height = kTallestArea;
    for (const QRectF& obstacle : obstacles) {
        const QRectF near = obstacle.adjusted(-kMargin, -kMargin, kMargin, kMargin);
        if (!near.intersects(column))
            continue;
        if (near.top() <= pos.y())
            return -1;
        height = std::min(height, near.top() - pos.y());
    }
    return height;
}

struct Choice
{
    int pixels = 0;
    QRectF area;
};

bool better(const Choice& a, const Choice& b)
{
    if (a.pixels != b.pixels)
        return a.pixels > b.pixels;
    return a.area.width() * a.area.height() < b.area.width() * b.area.height();
}

Choice chooseArea(const QPointF& pos, const QStringList& names, const QFont& face,
                  const QList<QRectF>& obstacles)
{
    const QList<Measure> sizes = measures(names, face);
    Choice best;
    Choice roomiest; // when nothing fits: the most room, at the smallest face
    for (qreal width : kWidths) {
        const qreal room = freeHeight(pos, width, obstacles);
        if (room < 0)
            break; // a wider area meets the same obstacle
        if (roomiest.area.isNull() || width * room > roomiest.area.width() * roomiest.area.height())
            roomiest = {kSmallestNamePixels, QRectF(kNamesLeft, 0, width, room)};
        for (const Measure& measure : sizes) {
            const qreal height = names.isEmpty() ? 0 : neededHeight(measure, width, names.size());
            if (height < 0 || height > room)
                continue;
            const Choice choice{measure.pixels,
                                QRectF(kNamesLeft, 0, width, std::max<qreal>(height, 1))};
            if (best.pixels == 0 || better(choice, best))
                best = choice;
            break; // smaller faces of this width are no better
        }
    }
    if (best.pixels != 0)
        return best;
    if (!roomiest.area.isNull())
        return roomiest;
    // Something covers the place beside the picture: the names go there all the same, in the
    // smallest face, as compactly as they can.
    return {kSmallestNamePixels, QRectF(kNamesLeft, 0, kWidths[2], kTallestArea)};
}

} // namespace

QHash<qint64, QRectF> GuestNameAreas(const QList<PlanPiece>& pieces,
                                     const QHash<qint64, QStringList>& names, const QFont& face)
{
    std::map<qint64, QPointF> tables;
    QList<QRectF> fixed; // pictures, table names and reserved strips, in plan coordinates
    for (const PlanPiece& piece : pieces) {
        fixed << kPicture.translated(piece.pos);
        if (piece.id != 0) {
            tables.emplace(piece.id, piece.pos);
            fixed << kTableName.translated(piece.pos) << kReservedStrip.translated(piece.pos)
                  << kSeatCount.translated(piece.pos);
        }
    }
    QHash<qint64, QRectF> areas;
    QList<QRectF> given;
    for (const auto& [id, pos] : tables) {
        QList<QRectF> obstacles;
        const QList<QRectF> own = {kPicture.translated(pos), kTableName.translated(pos),
                                   kReservedStrip.translated(pos), kSeatCount.translated(pos)};
        for (const QRectF& rect : std::as_const(fixed)) {
            if (!own.contains(rect))
                obstacles << rect;
        }
        obstacles << given;
        const Choice choice = chooseArea(pos, names.value(id), face, obstacles);
        areas.insert(id, choice.area);
        given << choice.area.translated(pos);
    }
    return areas;
}

GuestNameLayout LayOutGuestNames(const QStringList& names, const QRectF& area, const QFont& face)
{
    GuestNameLayout layout;
    const QList<Measure> sizes = measures(names, face);
    const Measure* chosen = &sizes.last();
    for (const Measure& measure : sizes) {
        const qreal height = neededHeight(measure, area.width(), names.size());
        if (height >= 0 && height <= area.height() + 0.5) {
            chosen = &measure;
            break;
        }
    }
    const qreal height = neededHeight(*chosen, area.width(), names.size());
    layout.fits = names.isEmpty() || (height >= 0 && height <= area.height() + 0.5);
    layout.pixelSize = chosen->pixels;
    const int columns = std::max(1, columnsIn(*chosen, area.width()));
    const qreal step = chosen->widest + chosen->gap;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const qsizetype row = i / columns;
        const qsizetype column = i % columns;
        layout.baselines << QPointF(area.left() + qreal(column) * step,
                                    area.top() + 1 + qreal(row) * chosen->line + chosen->ascent);
    }
    return layout;
}
