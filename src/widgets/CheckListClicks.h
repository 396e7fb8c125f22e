#pragma once

class QAbstractItemView;

// Makes a double click on a list of check boxes turn a box twice, as two clicks do. Left alone,
// the view takes the second click of a double click for no click at all, so one double click
// turns the box once and another leaves it: a person cannot tell what a quick click will do.
void TakeDoubleClickAsTwoClicks(QAbstractItemView* view);
