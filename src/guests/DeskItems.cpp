/*
 * Draws the seating plan's pieces in a QGraphicsScene. DeskPieceItem is the common movable piece:
 * it takes focus, reports hover and drag through signals carrying its id or scene positions, and
 * owns hidden link items that emit clicked. DeskTableItem adds a name, a seat count and a guest
 * list of seated names followed by proposed ones, laid out by LayOutGuestNames; DeskStageItem
 * draws a picture chosen by its angle. Pictures are loaded once per key through DeskPicture's
 * cache.
 */
#include "guests/DeskItems.h"

#include "base/Settings.h"
#include "guests/DeskNameLayout.h"
#include "guests/SeatingStore.h"
#include "widgets/Pictures.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QGraphicsSceneMouseEvent>
#include <QHash>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

using namespace Qt::StringLiterals;

namespace {

constexpr QRectF kPictureRect(0, 0, 100, 100);
// The picture and the guest area to its right (x 104 to 300): the table's drag and hit area.
constexpr QRectF kGuestRect(0, 0, 300, 100);
// The name stands 28 pixels above the picture, centred over it; long names run wider.
constexpr QRectF kNameRect(-100, -28, 300, 24);
// Until the plan gives it room, a table writes its guests in the area right of its picture.
constexpr QRectF kFirstNameArea(104, 0, 196, 100);

const QColor kLinkColour(0x1f, 0x4f, 0xb8);
const QColor kLinkHotColour(0xc0, 0x39, 0x2b);
const QColor kProposedColour(0xc0, 0x39, 0x2b);
const QColor kLockedColour(0x1f, 0x3a, 0x7a);
// The seat count line just under the picture, y 100 to 116.
constexpr QRectF kSeatCountRect(0, 100, 100, 16);

QFont familyFont(const QStringList& families)
{
    QFont font;
    font.setFamilies(families);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// 隶书 for table names where the system has it, else the nearest brush face.
QFont nameFont()
{
    QFont font = familyFont({u"LiSu"_s, u"隶书"_s, u"STLiti"_s, u"AR PL UKai CN"_s, u"KaiTi"_s,
                             u"Noto Serif CJK SC"_s});
    font.setPixelSize(19);
    return font;
}

} // namespace

// 宋体 for the guests at a table (11 points where the room allows).
QFont GuestNameFont()
{
    QFont font =
        familyFont({u"SimSun"_s, u"宋体"_s, u"Noto Serif CJK SC"_s, u"Noto Sans CJK SC"_s});
    font.setPixelSize(kLargestNamePixels);
    return font;
}

namespace {

QFont linkFont()
{
    QFont font = familyFont({u"Arial"_s, u"Liberation Sans"_s, u"Noto Sans CJK SC"_s});
    font.setPixelSize(12);
    font.setUnderline(true);
    return font;
}

} // namespace

QPixmap DeskPicture(const QString& name, qreal devicePixelRatio)
{
    // One cache for every item, keyed by the file name or its HiDpi name, and never emptied.
    static QHash<QString, QPixmap> cache;
    // Any ratio above 1 takes the dense picture, drawn at ratio 2.
    const bool dense = devicePixelRatio > 1.0;
    const QString key = dense ? Pictures::HiDpi(name) : name;
    auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    QPixmap picture(ProgramFile(key));
    // Without a dense file the plain one is used, and cached under the dense key, so it is not
    // looked up again.
    if (picture.isNull())
        picture = QPixmap(ProgramFile(name));
    else if (dense)
        picture.setDevicePixelRatio(2.0);
    cache.insert(key, picture);
    return picture;
}

// ---- links

DeskLinkItem::DeskLinkItem(const QString& name, const QString& text, const QPointF& offset,
                           QGraphicsItem* parent)
    : QGraphicsObject(parent), m_text(text), m_font(linkFont())
{
    // Object names are how DeskPieceItem::link finds a link.
    setObjectName(name);
    setPos(offset);
    setAcceptHoverEvents(true);
    setCursor(Qt::PointingHandCursor);
    setToolTip(text);
    // Hidden until the owner calls setLinksVisible.
    setVisible(false);
}

QRectF DeskLinkItem::boundingRect() const
{
    const QFontMetricsF metrics(m_font);
    // Text plus 2 pixels each side and 1 above and below; paint() draws the text in that rect
    // shrunk back.
    return QRectF(-2, -1, metrics.horizontalAdvance(m_text) + 4, metrics.height() + 2);
}

void DeskLinkItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(255, 255, 255, 225));
    painter->drawRoundedRect(boundingRect(), 3, 3);
    painter->setFont(m_font);
    painter->setPen(m_hot ? kLinkHotColour : kLinkColour);
    painter->drawText(boundingRect().adjusted(2, 1, -2, -1), Qt::AlignLeft | Qt::AlignVCenter,
                      m_text);
}

void DeskLinkItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Taken here so the press does not start dragging the piece underneath.
    event->accept();
}

void DeskLinkItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    // Only a release inside the link clicks; sliding off before releasing does not.
    if (boundingRect().contains(event->pos()))
        emit clicked();
}

void DeskLinkItem::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    m_hot = true;
    update();
}

void DeskLinkItem::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    m_hot = false;
    update();
}

// ---- pieces

DeskPieceItem::DeskPieceItem(qint64 id, QGraphicsItem* parent) : QGraphicsObject(parent), m_id(id)
{
    setAcceptHoverEvents(true);
    // Any button press starts the drag signals.
    setAcceptedMouseButtons(Qt::AllButtons);
    setCursor(Qt::SizeAllCursor);
    setFlag(QGraphicsItem::ItemIsFocusable);
}

QPainterPath DeskPieceItem::shape() const
{
    QPainterPath path;
    // Hits follow dragRect, so names running below the label do not catch the mouse.
    path.addRect(dragRect());
    return path;
}

DeskLinkItem* DeskPieceItem::addLink(const QString& name, const QString& text,
                                     const QPointF& offset)
{
    // A child item, so it moves with the piece; m_links keeps creation order, which the accessible
    // actions follow.
    auto* link = new DeskLinkItem(name, text, offset, this);
    m_links << link;
    return link;
}

DeskLinkItem* DeskPieceItem::link(const QString& objectName) const
{
    for (DeskLinkItem* link : m_links) {
        if (link->objectName() == objectName)
            return link;
    }
    return nullptr;
}

void DeskPieceItem::setLinksVisible(bool visible)
{
    for (DeskLinkItem* link : std::as_const(m_links))
        link->setVisible(visible);
}

void DeskPieceItem::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    emit hoverEntered(m_id);
}

void DeskPieceItem::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    emit hoverLeft(m_id);
}

void DeskPieceItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Accepting the press makes the scene send this item the moves and the release; the piece does
    // not move itself, whoever listens to the drag signals does.
    event->accept();
    emit dragStarted(m_id, event->scenePos());
}

void DeskPieceItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    emit dragMoved(event->scenePos());
}

void DeskPieceItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    emit dragFinished(event->scenePos());
}

// ---- tables

DeskTableItem::DeskTableItem(qint64 id, const QString& name, QGraphicsItem* parent)
    : DeskPieceItem(id, parent), m_name(name)
{
    const QString n = QString::number(id);
    // The table id in each name tells one table's links from another's, as SetUrl7.
    addLink(u"SizeUrl"_s + n, u"设置本桌人数"_s, QPointF(16, 8));
    addLink(u"SetUrl"_s + n, u"设置本桌客人"_s, QPointF(16, 32));
    addLink(u"NameUrl"_s + n, u"给本桌取个名字"_s, QPointF(8, 56));
    addLink(u"DelUrl"_s + n, u"撤除本桌"_s, QPointF(24, 80));
    setCacheMode(QGraphicsItem::DeviceCoordinateCache);
}

void DeskTableItem::setName(const QString& name)
{
    prepareGeometryChange();
    m_name = name;
    update();
}

QString DeskTableItem::guestText() const
{
    return GuestText(m_names);
}

void DeskTableItem::setGuestText(const QString& text)
{
    m_names = GuestNamesOf(text);
    // A full text makes every name seated and drops any proposals.
    m_seatedCount = int(m_names.size());
    layOutNames();
}

void DeskTableItem::addGuestName(const QString& name)
{
    // Added after the seated names, before the proposals: seated A, B with proposed C becomes A,
    // B, new, C, with 3 seated.
    m_names.insert(m_seatedCount++, name);
    layOutNames();
}

void DeskTableItem::setProposedNames(const QStringList& names)
{
    // Keeps the seated names and replaces the proposals.
    m_names = m_names.mid(0, m_seatedCount) + names;
    layOutNames();
}

void DeskTableItem::setLockedNames(const QStringList& names)
{
    m_locked = names;
    update();
}

void DeskTableItem::setSeatCount(int taken, int size)
{
    m_taken = taken;
    m_size = size;
    update();
}

QString DeskTableItem::seatCountText() const
{
    // For example "7/10 人"; empty while the table has no size.
    return m_size > 0 ? u"%1/%2 人"_s.arg(m_taken).arg(m_size) : QString();
}

void DeskTableItem::setNameArea(const QRectF& area)
{
    if (area == m_nameArea)
        return;
    m_nameArea = area;
    layOutNames();
}

void DeskTableItem::layOutNames()
{
    // Before the new layout, because boundingRect depends on namesRect.
    prepareGeometryChange();
    // A null area means the plan has not given room yet, so kFirstNameArea is used.
    m_layout = LayOutGuestNames(m_names, m_nameArea.isNull() ? kFirstNameArea : m_nameArea,
                                GuestNameFont());
    update();
}

QRectF DeskTableItem::namesRect() const
{
    QFont font = GuestNameFont();
    font.setPixelSize(m_layout.pixelSize);
    const QFontMetricsF metrics(font);
    QRectF extent;
    // The union of every name's text box with a 1-pixel margin; an empty rect when no name is laid
    // out.
    for (qsizetype i = 0; i < m_layout.baselines.size(); ++i) {
        const QPointF at = m_layout.baselines.at(i);
        extent = extent.united(QRectF(at.x() - 1, at.y() - metrics.ascent() - 1,
                                      metrics.horizontalAdvance(m_names.at(i)) + 2,
                                      metrics.height() + 2));
    }
    return extent;
}

QRectF DeskTableItem::dragRect() const
{
    return kGuestRect;
}

QRectF DeskTableItem::boundingRect() const
{
    // Long lists run below the 100-pixel label; the painted area grows with them.
    return kNameRect.united(kGuestRect).united(kSeatCountRect).united(namesRect());
}

void DeskTableItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setRenderHint(QPainter::TextAntialiasing);
    // Ratio 1 when the painter has no device.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->drawPixmap(kPictureRect, DeskPicture(Pictures::Desk, ratio), QRectF());

    painter->setFont(nameFont());
    painter->setPen(Qt::black);
    painter->drawText(kNameRect, Qt::AlignHCenter | Qt::AlignBottom, nameText());
    if (m_size > 0) {
        QFont countFont = GuestNameFont();
        countFont.setPixelSize(12);
        painter->setFont(countFont);
        // A table seating more than its size shows in the accent colour, as "12/10 人".
        painter->setPen(m_taken > m_size ? kProposedColour : QColor(0x55, 0x55, 0x55));
        painter->drawText(kSeatCountRect, Qt::AlignHCenter | Qt::AlignVCenter, seatCountText());
    }

    // The guests in their area, with proposed guests in the accent colour. A white rim keeps
    // the names readable where a neighbour's chairs reach.
    QFont font = GuestNameFont();
    font.setPixelSize(m_layout.pixelSize);
    painter->setFont(font);
    static constexpr QPointF kRim[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (qsizetype i = 0; i < m_names.size() && i < m_layout.baselines.size(); ++i) {
        const QPointF at = m_layout.baselines.at(i);
        painter->setPen(Qt::white);
        for (const QPointF& offset : kRim)
            painter->drawText(at + offset, m_names.at(i));
        // Only seated names can show as locked; names match by text, so two seated guests of the
        // same name both show locked.
        const bool locked = i < m_seatedCount && m_locked.contains(m_names.at(i));
        QFont shown = font;
        shown.setUnderline(locked);
        painter->setFont(shown);
        painter->setPen(i >= m_seatedCount ? kProposedColour
                        : locked           ? kLockedColour
                                           : QColor(Qt::black));
        painter->drawText(at, m_names.at(i));
        // Back to the plain font for the next name's rim.
        painter->setFont(font);
    }
}

// ---- stage

DeskStageItem::DeskStageItem(QGraphicsItem* parent) : DeskPieceItem(0, parent)
{
    addLink(u"LinkStageCrosswise"_s, u"主席台横着摆"_s, QPointF(7, 32));
    addLink(u"LinkStageUpright"_s, u"主席台竖着摆"_s, QPointF(7, 56));
    addLink(u"LinkStageRotate"_s, u"顺时针旋转45度"_s, QPointF(1, 80));
    setCacheMode(QGraphicsItem::DeviceCoordinateCache);
}

void DeskStageItem::setAngle(int angle)
{
    // Stored as given; Pictures::Stage picks the picture for it when painting.
    m_angle = angle;
    update();
}

QRectF DeskStageItem::dragRect() const
{
    return kPictureRect;
}

QRectF DeskStageItem::boundingRect() const
{
    // Links are child items with their own bounds, so the stage's own area stays the picture.
    return kPictureRect;
}

void DeskStageItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->drawPixmap(kPictureRect, DeskPicture(Pictures::Stage(m_angle), ratio), QRectF());
}
