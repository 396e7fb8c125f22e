#pragma once

#include "guests/DeskNameLayout.h"

#include <QFont>
#include <QGraphicsObject>
#include <QPixmap>
#include <QStringList>

// The pieces drawn on the seating plan: banquet tables, the stage and their links. Positions are
// plan pixels (the top-left corner of the table or stage picture). The pieces only report what
// the mouse does; the plan window decides and stores.

// A link on a piece ("设置本桌客人", "撤除本桌", ...): underlined text on a light backing,
// shown only while the mouse is over its piece.
class DeskLinkItem : public QGraphicsObject
{
    Q_OBJECT

public:
    DeskLinkItem(const QString& name, const QString& text, const QPointF& offset,
                 QGraphicsItem* parent);

    QString text() const { return m_text; }
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

signals:
    void clicked();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    QString m_text;
    QFont m_font;
    bool m_hot = false;
};

// What tables and the stage share: a hover area that shows the piece's links and brings it to
// the front, and a press-move-release that drags it. Each takes the keyboard focus (the keys and
// the accessibility bus are served by DeskKeyboard and DeskAccess).
class DeskPieceItem : public QGraphicsObject
{
    Q_OBJECT

public:
    // Table id, or 0 for the stage.
    DeskPieceItem(qint64 id, QGraphicsItem* parent = nullptr);

    qint64 id() const { return m_id; }
    // The rectangle that takes the mouse and shows the focus rectangle while dragging.
    virtual QRectF dragRect() const = 0;
    QPainterPath shape() const override;

    QList<DeskLinkItem*> links() const { return m_links; }
    DeskLinkItem* link(const QString& objectName) const;
    void setLinksVisible(bool visible);

signals:
    void hoverEntered(qint64 id);
    void hoverLeft(qint64 id);
    void dragStarted(qint64 id, const QPointF& scenePoint);
    void dragMoved(const QPointF& scenePoint);
    void dragFinished(const QPointF& scenePoint);

protected:
    DeskLinkItem* addLink(const QString& name, const QString& text, const QPointF& offset);
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    qint64 m_id;
    QList<DeskLinkItem*> m_links;
};

// A banquet table: its picture, its name 28 pixels above it and its guests' names right of the
// picture, in the area the plan gives it (see GuestNameAreas). Guests of a seating proposal are
// drawn in the accent colour until the proposal is taken or dropped.
class DeskTableItem : public DeskPieceItem
{
    Q_OBJECT

public:
    DeskTableItem(qint64 id, const QString& name, QGraphicsItem* parent = nullptr);

    QString name() const { return m_name; }
    // The name label's text: the name, or " " for an empty name.
    QString nameText() const { return m_name.isEmpty() ? QStringLiteral(" ") : m_name; }
    void setName(const QString& name);

    // The guest text of the table (see GuestText).
    QString guestText() const;
    void setGuestText(const QString& text);
    void addGuestName(const QString& name);
    // Proposed guests follow the seated ones in the text, marked until accepted or dropped.
    void setProposedNames(const QStringList& names);
    QStringList proposedNames() const { return m_names.mid(m_seatedCount); }
    QStringList seatedNames() const { return m_names.mid(0, m_seatedCount); }
    void acceptProposal()
    {
        m_seatedCount = int(m_names.size());
        update();
    }

    // All names, seated ones first.
    QStringList names() const { return m_names; }
    // Guests whose seats are locked: their names are underlined.
    void setLockedNames(const QStringList& names);
    QStringList lockedNames() const { return m_locked; }
    // Seats taken and the table's size, shown under the picture (red when over).
    void setSeatCount(int taken, int size);
    QString seatCountText() const;
    // The area for the names, in the table's coordinates.
    void setNameArea(const QRectF& area);
    const GuestNameLayout& nameLayout() const { return m_layout; }
    // Where the names are painted, in the table's coordinates.
    QRectF namesRect() const;

    QRectF dragRect() const override;
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    void layOutNames();

    QString m_name;
    QStringList m_names;
    int m_seatedCount = 0;
    QRectF m_nameArea;
    GuestNameLayout m_layout;
    QStringList m_locked;
    int m_taken = 0;
    int m_size = 0;
};

// The head table, drawn for its angle (a multiple of 45 degrees).
class DeskStageItem : public DeskPieceItem
{
    Q_OBJECT

public:
    explicit DeskStageItem(QGraphicsItem* parent = nullptr);

    int angle() const { return m_angle; }
    void setAngle(int angle);

    QRectF dragRect() const override;
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    int m_angle = 90;
};

// The face of the guest names on the plan, at its largest size.
QFont GuestNameFont();

// The table and stage pictures at the resolution the painter needs (the @2x files on a dense
// screen and when the plan is captured for printing).
QPixmap DeskPicture(const QString& name, qreal devicePixelRatio);
