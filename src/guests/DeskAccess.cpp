/*
 * Puts the seating plan on Qt's accessibility bus. MakeDeskCanvasAccessible installs
 * DeskAccessFactory once and tags a view's viewport with a property; the factory then answers for
 * a tagged viewport with a canvas interface and for each DeskPieceItem with a piece interface. The
 * canvas gives the pieces in DeskPiecesInOrder order as its children, and each piece gives that
 * viewport as its parent. A piece's name comes from DeskPieceName and its actions are its link
 * texts, mapped back to links by DeskLinkByText.
 */
#include "guests/DeskAccess.h"

#include "guests/DeskItems.h"

#include <QAccessibleActionInterface>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPointer>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Marks the viewport that shows a seating plan, for the accessibility factory.
constexpr char kCanvasProperty[] = "velamoDeskCanvas";

QGraphicsView* ViewOf(const DeskPieceItem* piece)
{
    // A piece outside a scene, or in a scene no view shows, has no view; only the first view
    // counts.
    if (!piece || !piece->scene() || piece->scene()->views().isEmpty())
        return nullptr;
    return piece->scene()->views().constFirst();
}

QString ListOfNames(const QStringList& names)
{
    return names.join(u"、"_s);
}

// A table or the stage: focusable, movable, its links as actions.
class DeskPieceAccessible : public QAccessibleObject, public QAccessibleActionInterface
{
public:
    explicit DeskPieceAccessible(DeskPieceItem* piece) : QAccessibleObject(piece) {}

    DeskPieceItem* piece() const { return static_cast<DeskPieceItem*>(object()); }

    // A piece whose scene no view shows is invalid, so the bus stops using it.
    bool isValid() const override { return QAccessibleObject::isValid() && ViewOf(piece()); }

    QAccessibleInterface* parent() const override
    {
        QGraphicsView* view = ViewOf(piece());
        // The viewport's interface, which DeskAccessFactory builds as a canvas when the viewport
        // is tagged.
        return view ? QAccessible::queryAccessibleInterface(view->viewport()) : nullptr;
    }
    // A leaf: the links are offered as actions, not as children.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QAccessible::Role role() const override { return QAccessible::Graphic; }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        const DeskPieceItem* item = piece();
        state.focusable = true;
        state.focused = item->hasFocus();
        state.movable = true;
        state.invisible = !item->isVisible();
        if (QGraphicsView* view = ViewOf(item)) {
            const QRectF shown = view->mapToScene(view->viewport()->rect()).boundingRect();
            // Offscreen when the drag area, in scene coordinates, misses the part of the scene the
            // viewport shows; left unset without a view.
            state.offscreen = !shown.intersects(item->mapRectToScene(item->dragRect()));
        }
        return state;
    }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return DeskPieceName(piece());
        case QAccessible::Description:
            return u"方向键移动；菜单键或 Shift+F10 打开操作"_s;
        default:
            return {};
        }
    }

    QRect rect() const override
    {
        const DeskPieceItem* item = piece();
        QGraphicsView* view = ViewOf(item);
        if (!view)
            return {};
        // Drag area from item to scene to view coordinates, then moved to screen coordinates
        // through the viewport.
        const QRect inView =
            view->mapFromScene(item->mapRectToScene(item->dragRect())).boundingRect();
        return QRect(view->viewport()->mapToGlobal(inView.topLeft()), inView.size());
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return QAccessibleObject::interface_cast(type);
    }

    QStringList actionNames() const override
    {
        // The focus action first, then one per link in link order; actions are named by link texts
        // so doAction can find the link again.
        QStringList names{setFocusAction()};
        for (const DeskLinkItem* link : piece()->links())
            names << link->text();
        return names;
    }

    QString localizedActionName(const QString& name) const override
    {
        // Only the standard action gets Qt's own wording; the link texts are already the words
        // shown.
        if (name == setFocusAction())
            return QAccessibleActionInterface::localizedActionName(name);
        return name;
    }

    QString localizedActionDescription(const QString& name) const override
    {
        return localizedActionName(name);
    }

    void doAction(const QString& name) override
    {
        DeskPieceItem* item = piece();
        if (name == setFocusAction()) {
            // The view takes focus first, so the scene is active when the piece takes its focus.
            if (QGraphicsView* view = ViewOf(item))
                view->setFocus(Qt::OtherFocusReason);
            item->setFocus(Qt::OtherFocusReason);
            return;
        }
        // After the bus's call returns: a link may open a window that waits for an answer.
        if (DeskLinkItem* link = DeskLinkByText(item, name))
            QTimer::singleShot(0, link, [link] { emit link->clicked(); });
    }

    QStringList keyBindingsForAction(const QString& name) const override
    {
        if (name == setFocusAction())
            return {};
        // Every link action reports Shift+F10, as the description tells.
        return {u"Shift+F10"_s};
    }
};

// The viewport that shows the plan: a canvas whose children are the pieces.
class DeskCanvasAccessible : public QAccessibleWidget
{
public:
    explicit DeskCanvasAccessible(QWidget* viewport)
        : QAccessibleWidget(viewport, QAccessible::Canvas)
    {
    }

    // The viewport's parent widget is its QGraphicsView; nullptr when it is not one.
    QGraphicsView* view() const { return qobject_cast<QGraphicsView*>(widget()->parentWidget()); }

    QList<DeskPieceItem*> pieces() const
    {
        QGraphicsView* shown = view();
        // No pieces without a view.
        return shown ? DeskPiecesInOrder(shown->scene()) : QList<DeskPieceItem*>();
    }

    QString text(QAccessible::Text t) const override
    {
        // A viewport with no accessible name of its own reads the view's.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty() && view())
            return view()->accessibleName();
        return QAccessibleWidget::text(t);
    }

    // The piece list is rebuilt on each call, so the children follow tables added or removed.
    int childCount() const override { return int(pieces().size()); }

    QAccessibleInterface* child(int index) const override
    {
        const QList<DeskPieceItem*> shown = pieces();
        if (index < 0 || index >= shown.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(shown.at(index));
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        // -1 for a null child or anything not a piece of this plan.
        return int(pieces().indexOf(qobject_cast<DeskPieceItem*>(child->object())));
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QList<DeskPieceItem*> shown = pieces();
        // The piece drawn on top wins where pieces overlap.
        QAccessibleInterface* found = nullptr;
        qreal foundZ = 0;
        for (DeskPieceItem* item : shown) {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item);
            // With >=, the later piece in id order wins among equal z values.
            if (face && face->rect().contains(x, y) && (!found || item->zValue() >= foundZ)) {
                found = face;
                foundZ = item->zValue();
            }
        }
        return found;
    }

    QAccessibleInterface* focusChild() const override
    {
        // The first piece in id order that has focus, or nullptr.
        for (DeskPieceItem* item : pieces()) {
            if (item->hasFocus())
                return QAccessible::queryAccessibleInterface(item);
        }
        return nullptr;
    }
};

QAccessibleInterface* DeskAccessFactory(const QString& className, QObject* object)
{
    if (!object)
        return nullptr;
    if (className == QLatin1StringView("DeskPieceItem")) {
        if (auto* piece = qobject_cast<DeskPieceItem*>(object))
            return new DeskPieceAccessible(piece);
    }
    // The class name "QWidget" makes the static_cast hold; an untagged viewport is left alone.
    if (className == QLatin1StringView("QWidget") && object->property(kCanvasProperty).toBool())
        return new DeskCanvasAccessible(static_cast<QWidget*>(object));
    // nullptr lets Qt try its other factories.
    return nullptr;
}

} // namespace

QList<DeskPieceItem*> DeskPiecesInOrder(const QGraphicsScene* scene)
{
    QList<DeskPieceItem*> pieces;
    if (!scene)
        return pieces;
    // Every item of the scene; only DeskPieceItems are kept, so links and other items drop out.
    const QList<QGraphicsItem*> items = scene->items();
    for (QGraphicsItem* item : items) {
        if (auto* piece = qobject_cast<DeskPieceItem*>(item->toGraphicsObject()))
            pieces << piece;
    }
    // By id; the stage has id 0, so it comes first when table ids are positive.
    std::sort(pieces.begin(), pieces.end(),
              [](const DeskPieceItem* a, const DeskPieceItem* b) { return a->id() < b->id(); });
    return pieces;
}

QString DeskPieceName(const DeskPieceItem* piece)
{
    if (const auto* stage = qobject_cast<const DeskStageItem*>(piece)) {
        // The stage says which way it stands, as its links name the ways.
        const int angle = stage->angle() % 180;
        if (angle == 90)
            return u"主席台（横着摆）"_s;
        return angle == 0 ? u"主席台（竖着摆）"_s : u"主席台（斜着摆）"_s;
    }
    const auto* table = qobject_cast<const DeskTableItem*>(piece);
    if (!table)
        return {};
    // A blank or spaces-only name reads as unnamed; other names are read as typed, untrimmed.
    const QString name = table->name().trimmed().isEmpty() ? u"未命名的桌子"_s : table->name();
    const QStringList seated = table->seatedNames();
    const QStringList proposed = table->proposedNames();
    // For example "父母桌：…", or "父母桌：还没有客人" with nobody seated; proposals follow after "；建议：".
    QString text = name + u"："_s + (seated.isEmpty() ? u"还没有客人"_s : ListOfNames(seated));
    if (!proposed.isEmpty())
        text += u"；建议："_s + ListOfNames(proposed);
    return text;
}

DeskLinkItem* DeskLinkByText(const DeskPieceItem* piece, const QString& text)
{
    // The first link with that text.
    for (DeskLinkItem* link : piece->links()) {
        if (link->text() == text)
            return link;
    }
    return nullptr;
}

void MakeDeskCanvasAccessible(QGraphicsView* view)
{
    // A function-local static is initialised once, so the factory is installed once however many
    // views are made accessible.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(DeskAccessFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    // Each view's viewport is tagged separately.
    view->viewport()->setProperty(kCanvasProperty, true);
}
