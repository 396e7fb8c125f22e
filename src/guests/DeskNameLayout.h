#pragma once

#include <QFont>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QStringList>

// Where the guest names of each table go on the seating plan, so that no name covers another
// table, its name or its guests. Each table writes its guests right of its picture, in the room
// the other pieces leave it; when the names do not fit at the usual size they take a smaller
// face, down to a size that still prints readably. Stored positions are never moved.

// A piece of the plan at its drawn position: a table (id > 0) or the stage (id 0).
struct PlanPiece
{
    qint64 id = 0;
    QPointF pos;
};

// The guest-name area of each table, in the table's own coordinates (the picture's corner is
// 0, 0): a rectangle right of the picture, as large as the names need and the room allows.
// Tables are served in id order; each keeps clear of every piece, of every table's own name and
// of the areas given before it. names holds the guest names of each table by id.
QHash<qint64, QRectF> GuestNameAreas(const QList<PlanPiece>& pieces,
                                     const QHash<qint64, QStringList>& names, const QFont& face);

// The names of one table laid out in an area: the face size used and where each name's baseline
// starts, in reading order (row by row, as many names to a row as the width allows).
struct GuestNameLayout
{
    int pixelSize = 0;
    QList<QPointF> baselines;
    bool fits = true; // false when even the smallest face runs past the area
};

GuestNameLayout LayOutGuestNames(const QStringList& names, const QRectF& area, const QFont& face);

// The face sizes tried, largest first (pixels).
inline constexpr int kLargestNamePixels = 15;
inline constexpr int kSmallestNamePixels = 9;
