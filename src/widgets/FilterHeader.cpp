#include "FilterHeader.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace {
constexpr int kArrowWidth = 16;
}

FilterHeader::FilterHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setHighlightSections(false);
}

QString FilterHeader::showAllText()
{
    return u"显示所有"_s;
}

QString FilterHeader::onlyText(const QString& value)
{
    return u"只显示："_s + value;
}

void FilterHeader::setFilterColumn(int column)
{
    m_filterColumn = column;
    viewport()->update();
}

void FilterHeader::setFilterValues(const QStringList& values)
{
    m_values = values;
}

void FilterHeader::chooseFilter(const QString& value)
{
    m_current = value;
    viewport()->update();
    emit filterChanged(m_filterColumn, value);
}

QMenu* FilterHeader::buildFilterMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(u"FilterMenu"_s);
    menu->addAction(showAllText(), this, [this] { chooseFilter(QString()); });
    for (const QString& value : std::as_const(m_values))
        menu->addAction(onlyText(value), this, [this, value] { chooseFilter(value); });
    return menu;
}

QRect FilterHeader::filterButtonRect() const
{
    if (m_filterColumn < 0 || isSectionHidden(m_filterColumn))
        return {};
    const int left = sectionViewportPosition(m_filterColumn);
    const int width = sectionSize(m_filterColumn);
    return QRect(left + width - kArrowWidth, 0, kArrowWidth, height());
}

void FilterHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    QHeaderView::paintSection(painter, rect, logicalIndex);
    if (logicalIndex != m_filterColumn)
        return;
    // A small down arrow; filled when a filter is active so the user sees the list is cut.
    const QRectF arrow(rect.right() - kArrowWidth + 4, rect.center().y() - 2, 8, 5);
    QPainterPath path;
    path.moveTo(arrow.topLeft());
    path.lineTo(arrow.topRight());
    path.lineTo(arrow.center().x(), arrow.bottom());
    path.closeSubpath();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(palette().color(QPalette::ButtonText));
    painter->setBrush(m_current.isEmpty() ? Qt::transparent : palette().color(QPalette::Highlight));
    painter->drawPath(path);
    painter->restore();
}

void FilterHeader::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton &&
        filterButtonRect().contains(event->position().toPoint())) {
        QMenu* menu = buildFilterMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(mapToGlobal(filterButtonRect().bottomLeft()));
        return;
    }
    QHeaderView::mousePressEvent(event);
}
