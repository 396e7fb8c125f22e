#pragma once

#include <QObject>
#include <QPointer>

class DeskFocusRing;
class DeskPieceItem;
class QGraphicsItem;
class QGraphicsView;
class QKeyEvent;
class QMenu;

// The seating plan without a mouse. Tab and Shift+Tab visit the stage and the tables (then leave
// the plan); the arrow keys move the focused piece 10 pixels (1 with Ctrl) and store its place as
// a drag does; the menu key or Shift+F10 opens the piece's links as a menu; on a table Enter
// sets its guests, F2 names it and Delete removes it. The focused piece shows its links, as the
// hovered one does, inside a dashed ring that never prints.
class DeskKeyboard : public QObject
{
    Q_OBJECT

public:
    static constexpr int kStep = 10;

    DeskKeyboard(QGraphicsView* view, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DeskPieceItem* focusedPiece() const;
    bool keyPressed(QKeyEvent* event);
    bool focusNeighbour(bool forward);
    void move(DeskPieceItem* piece, const QPoint& step);
    void showMenu(DeskPieceItem* piece);
    void follow(DeskPieceItem* piece, const QString& linkPrefix);
    void focusChanged(QGraphicsItem* now, QGraphicsItem* old);

    QGraphicsView* m_view;
    QPointer<QMenu> m_menu;
    QPointer<DeskFocusRing> m_ring;
};
