/*
 * Keyboard control of the seating plan: an event filter on the view turns key presses into focus
 * moves, piece moves, menus and link clicks, while the scene's focus changes drive the hover
 * signals and the ring around the focused piece. Moves reuse a piece's drag signals, and menu
 * entries and Enter, F2 and Delete emit the clicked signal of the piece's own links, so the plan
 * handles keys and mouse alike. The view must have a scene when DeskKeyboard is built, and the
 * menu and ring are each deleted before a new one is made.
 */
#include "guests/DeskKeyboard.h"

#include "guests/DeskAccess.h"
#include "guests/DeskItems.h"

#include <QAccessible>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

using namespace Qt::StringLiterals;

// The dashed ring around the focused piece. It is a child of the piece, so it moves and goes
// with it; painted only on the screen (a printed or captured plan has no widget to paint on).
class DeskFocusRing : public QGraphicsObject
{
    Q_OBJECT

public:
    explicit DeskFocusRing(DeskPieceItem* piece) : QGraphicsObject(piece)
    {
        // The ring takes no mouse or hover events, so the piece under it still gets them.
        setAcceptedMouseButtons(Qt::NoButton);
        setAcceptHoverEvents(false);
    }

    QRectF boundingRect() const override
    {
        // The cast holds because the constructor always parents the ring to a piece; the ring
        // spans the drag rectangle plus 3 pixels on each side.
        return static_cast<DeskPieceItem*>(parentItem())->dragRect().adjusted(-3, -3, 3, 3);
    }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget* widget) override
    {
        if (!widget)
            return;
        painter->setPen(QPen(QColor(0x1f, 0x4f, 0xb8), 2, Qt::DashLine));
        painter->setBrush(Qt::NoBrush);
        // The 2-pixel pen straddles its path, so insetting by 1 keeps the stroke inside the
        // bounding rectangle.
        painter->drawRect(boundingRect().adjusted(1, 1, -1, -1));
    }
};

DeskKeyboard::DeskKeyboard(QGraphicsView* view, QObject* parent) : QObject(parent), m_view(view)
{
    MakeDeskCanvasAccessible(view);
    // StrongFocus lets the view take focus by Tab and by click, so its key presses reach the
    // filter.
    view->setFocusPolicy(Qt::StrongFocus);
    view->installEventFilter(this);
    // Focus set by the mouse passes through focusChanged too.
    connect(view->scene(), &QGraphicsScene::focusItemChanged, this,
            [this](QGraphicsItem* now, QGraphicsItem* old, Qt::FocusReason) {
                focusChanged(now, old);
            });
}

DeskPieceItem* DeskKeyboard::focusedPiece() const
{
    QGraphicsItem* item = m_view->scene()->focusItem();
    return item ? qobject_cast<DeskPieceItem*>(item->toGraphicsObject()) : nullptr;
}

bool DeskKeyboard::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true eats the key; false leaves it to the view, as when Tab runs past the last
    // piece.
    if (watched == m_view && event->type() == QEvent::KeyPress)
        return keyPressed(static_cast<QKeyEvent*>(event));
    return QObject::eventFilter(watched, event);
}

bool DeskKeyboard::keyPressed(QKeyEvent* event)
{
    // Dropping the keypad flag makes keypad arrows count as plain keys.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool shift = modifiers == Qt::ShiftModifier;
    const bool plain = modifiers == Qt::NoModifier;
    const int step = modifiers == Qt::ControlModifier ? 1 : kStep;
    if (event->key() == Qt::Key_Tab && plain)
        return focusNeighbour(true);
    if (event->key() == Qt::Key_Backtab || (event->key() == Qt::Key_Tab && shift))
        return focusNeighbour(false);

    DeskPieceItem* piece = focusedPiece();
    if (event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && shift)) {
        if (piece) {
            showMenu(piece);
        } else {
            // Away from the pieces the plan's own menu opens, as a right click there does.
            emit m_view->customContextMenuRequested(m_view->viewport()->rect().center());
        }
        return true;
    }
    // Any other modifier, such as Shift or Alt with an arrow, is left to the view.
    if (!piece || !(plain || modifiers == Qt::ControlModifier))
        return false;
    switch (event->key()) {
    case Qt::Key_Left:
        move(piece, QPoint(-step, 0));
        return true;
    case Qt::Key_Right:
        move(piece, QPoint(step, 0));
        return true;
    case Qt::Key_Up:
        move(piece, QPoint(0, -step));
        return true;
    case Qt::Key_Down:
        move(piece, QPoint(0, step));
        return true;
    default:
        break;
    }
    // Only plain keys on a table reach its links; the stage (id 0) has none of these.
    if (!plain || piece->id() == 0)
        return false;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        follow(piece, u"SetUrl"_s);
        return true;
    case Qt::Key_F2:
        follow(piece, u"NameUrl"_s);
        return true;
    case Qt::Key_Delete:
        follow(piece, u"DelUrl"_s);
        return true;
    default:
        return false;
    }
}

bool DeskKeyboard::focusNeighbour(bool forward)
{
    const QList<DeskPieceItem*> pieces = DeskPiecesInOrder(m_view->scene());
    // indexOf gives -1 when no piece has the focus, so Tab starts at the first piece and Shift+Tab
    // at the last.
    const qsizetype at = pieces.indexOf(focusedPiece());
    qsizetype next = -1;
    if (at < 0)
        next = forward ? 0 : pieces.size() - 1;
    else
        next = forward ? at + 1 : at - 1;
    // Past the last piece (or before the first) the focus leaves the plan.
    if (next < 0 || next >= pieces.size())
        return false;
    pieces.at(next)->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    m_view->ensureVisible(pieces.at(next)->mapRectToScene(pieces.at(next)->dragRect()));
    return true;
}

void DeskKeyboard::move(DeskPieceItem* piece, const QPoint& step)
{
    // The plan moves and stores a piece where a drag by the same distance would.
    const QPointF from = piece->scenePos();
    // A piece at (200, 150) moved right emits dragStarted at (200, 150) and dragFinished at (210,
    // 150), one step apart; no dragMoved is sent.
    emit piece->dragStarted(piece->id(), from);
    emit piece->dragFinished(from + step);
    m_view->ensureVisible(piece->mapRectToScene(piece->dragRect()));
    QAccessibleEvent moved(piece, QAccessible::LocationChanged);
    QAccessible::updateAccessibility(&moved);
}

void DeskKeyboard::showMenu(DeskPieceItem* piece)
{
    // A menu closed earlier deleted itself, leaving m_menu null, so this delete then does nothing.
    delete m_menu;
    m_menu = new QMenu(m_view);
    m_menu->setObjectName(u"MenuPiece"_s);
    m_menu->setAttribute(Qt::WA_DeleteOnClose);
    // The piece is guarded and its link looked up by text when the action fires, so a piece
    // removed while the menu is open makes the action do nothing.
    const QPointer<DeskPieceItem> target(piece);
    for (DeskLinkItem* link : piece->links()) {
        QAction* action = m_menu->addAction(link->text());
        action->setObjectName(u"Action"_s + link->objectName());
        const QString text = link->text();
        connect(action, &QAction::triggered, this, [target, text] {
            if (DeskLinkItem* chosen = target ? DeskLinkByText(target, text) : nullptr)
                emit chosen->clicked();
        });
    }
    const QPoint corner = m_view->mapFromScene(piece->mapToScene(piece->dragRect().topLeft()));
    // The menu opens 8 pixels right of and below the drag rectangle's corner, mapped scene to view
    // to screen.
    m_menu->popup(m_view->viewport()->mapToGlobal(corner + QPoint(8, 8)));
}

void DeskKeyboard::follow(DeskPieceItem* piece, const QString& linkPrefix)
{
    // The object name joins prefix and id, e.g. "SetUrl" and table 7 give "SetUrl7"; with no such
    // link nothing happens.
    if (DeskLinkItem* link = piece->link(linkPrefix + QString::number(piece->id())))
        emit link->clicked();
}

void DeskKeyboard::focusChanged(QGraphicsItem* now, QGraphicsItem* old)
{
    // The focused piece shows its links and comes to the front, as the hovered one does.
    if (auto* left = old ? qobject_cast<DeskPieceItem*>(old->toGraphicsObject()) : nullptr)
        emit left->hoverLeft(left->id());
    // m_ring is null if the ring went with its deleted piece.
    delete m_ring;
    auto* piece = now ? qobject_cast<DeskPieceItem*>(now->toGraphicsObject()) : nullptr;
    if (!piece)
        return;
    emit piece->hoverEntered(piece->id());
    m_ring = new DeskFocusRing(piece);
    QAccessibleEvent focused(piece, QAccessible::Focus);
    QAccessible::updateAccessibility(&focused);
}

#include "DeskKeyboard.moc"
