#pragma once

#include <QList>

// The accessible face of the program's grids. Qt's own table interface reports every column of
// the model, hidden ones included, so a screen reader would read out columns nobody can see (the
// compact task list hides most of its columns). The interface installed here exposes only the
// columns the grid shows, in the order the header shows them: accessible column i is the i-th
// visible column from the left. Rows are the model's rows; the column header row is a child row
// only while the header itself is shown.
//
// The views' own focus and selection events number their cells over every column; they are
// renumbered on the way to the accessibility clients so they name the same cell here.
//
// Call once at program start, after the QApplication exists; further calls do nothing.
void InstallGridAccessibility();

class QTableView;

// The logical columns the view shows, in their visual order (left to right).
QList<int> VisibleGridColumns(const QTableView* view);
