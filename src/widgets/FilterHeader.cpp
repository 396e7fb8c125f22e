/*
 * Implements a horizontal header that adds a drop-down value filter to chosen columns. Each
 * filtered column keeps its offered values and its current choice in m_filters; an empty choice
 * means show all. A menu with a show-all entry followed by one entry per value opens on a left
 * press in the section's arrow zone, or on Alt+Down or F4 while the grid has focus. Picking an
 * entry stores the choice, repaints the arrow and emits filterChanged for the owner to apply.
 */
#include "widgets/FilterHeader.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace {
constexpr int kArrowWidth = 16;

bool IsOpenListKey(const QKeyEvent* event)
{
    // The keypad flag is ignored, so Alt with the keypad's Down arrow counts too.
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    return (event->key() == Qt::Key_Down && modifiers == Qt::AltModifier) ||
           (event->key() == Qt::Key_F4 && modifiers == Qt::NoModifier);
}
} // namespace

FilterHeader::FilterHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    // The grid has the keyboard focus, not its header: its keys are watched here.
    if (parent)
        parent->installEventFilter(this);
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
    m_filters.clear();
    // Clearing also resets the keyboard fallback column; a negative column leaves no filter at
    // all.
    m_filterColumn = -1;
    if (column >= 0)
        addFilterColumn(column);
    viewport()->update();
}

void FilterHeader::addFilterColumn(int column)
{
    if (m_filterColumn < 0)
        m_filterColumn = column;
    // Re-adding a column keeps its values and current choice, since value returns the existing
    // entry.
    m_filters.insert(column, m_filters.value(column));
    viewport()->update();
}

void FilterHeader::setFilterValues(int column, const QStringList& values)
{
    // Values for a column without a filter are dropped.
    if (m_filters.contains(column))
        m_filters[column].values = values;
}

QStringList FilterHeader::filterValues(int column) const
{
    return m_filters.value(column).values;
}

QString FilterHeader::currentFilter(int column) const
{
    return m_filters.value(column).current;
}

void FilterHeader::chooseFilter(int column, const QString& value)
{
    if (m_filters.contains(column))
        m_filters[column].current = value;
    viewport()->update();
    // Emitted even for a column without a filter, whose choice is then not stored.
    emit filterChanged(column, value);
}

QMenu* FilterHeader::buildFilterMenu(int column, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(u"FilterMenu"_s);
    menu->addAction(showAllText(), this, [this, column] { chooseFilter(column, QString()); });
    for (const QString& value : filterValues(column))
        menu->addAction(onlyText(value), this,
                        [this, column, value] { chooseFilter(column, value); });
    return menu;
}

QRect FilterHeader::filterButtonRect(int column) const
{
    if (column < 0 || !m_filters.contains(column) || isSectionHidden(column))
        return {};
    const int left = sectionViewportPosition(column);
    const int width = sectionSize(column);
    // The arrow zone is the rightmost 16 pixels of the section over the full header height: a
    // section at 100 with width 80 gives x 164..179.
    return QRect(left + width - kArrowWidth, 0, kArrowWidth, height());
}

QMenu* FilterHeader::openFilterMenu(int column)
{
    if (!m_filters.contains(column) || isSectionHidden(column))
        return nullptr;
    QMenu* menu = buildFilterMenu(column, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QList<QAction*> entries = menu->actions();
    // The show-all action is at 0 and value i is at i + 1, so a choice missing from the list gives
    // indexOf -1 and lands on show-all; with values A and B and B chosen, chosen is 2.
    const int chosen = int(filterValues(column).indexOf(currentFilter(column))) + 1;
    QAction* active = currentFilter(column).isEmpty() ? entries.value(0) : entries.value(chosen);
    const QPoint below(sectionViewportPosition(column), height());
    // Opens just below the section's left edge with the current choice highlighted.
    menu->popup(mapToGlobal(below), active);
    menu->setActiveAction(active);
    return menu;
}

int FilterHeader::keyboardFilterColumn() const
{
    const auto* view = qobject_cast<const QAbstractItemView*>(parentWidget());
    const int current = view ? view->currentIndex().column() : -1;
    // The grid's current column when it is filtered, otherwise the first filtered column; when
    // that is -1, nothing opens.
    return m_filters.contains(current) ? current : m_filterColumn;
}

bool FilterHeader::openFromKey(const QKeyEvent* event)
{
    if (!IsOpenListKey(event))
        return false;
    // True only when a menu opened, so other keys, and keys on a grid without filters, go on as
    // usual.
    return openFilterMenu(keyboardFilterColumn()) != nullptr;
}

void FilterHeader::keyPressEvent(QKeyEvent* event)
{
    if (!openFromKey(event))
        QHeaderView::keyPressEvent(event);
}

bool FilterHeader::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::KeyPress &&
        openFromKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QHeaderView::eventFilter(watched, event);
}

void FilterHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // The section's own painting leaves the painter clipped to nothing; the arrow draws on a
    // painter as it was before.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    if (!m_filters.contains(logicalIndex))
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
    painter->setBrush(currentFilter(logicalIndex).isEmpty() ? Qt::transparent
                                                            : palette().color(QPalette::Highlight));
    painter->drawPath(path);
    painter->restore();
}

void FilterHeader::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        for (auto it = m_filters.cbegin(); it != m_filters.cend(); ++it) {
            const QRect arrow = filterButtonRect(it.key());
            if (!arrow.contains(event->position().toPoint()))
                continue;
            QMenu* menu = buildFilterMenu(it.key(), this);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            // Returning without calling the base handler keeps an arrow press from counting as a
            // section click.
            menu->popup(mapToGlobal(arrow.bottomLeft()));
            return;
        }
    }
    QHeaderView::mousePressEvent(event);
}
