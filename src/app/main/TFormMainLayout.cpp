/*
 * Switches the main window between compact and wide layouts and animates the ear that toggles
 * them. A left release on the ear, caught by eventFilter, closes the bubble of the old state,
 * calls SetCompactLayout and, with hints on, shows the bubble of the new one.
 */
#include "app/main/TFormMain.h"

#include "app/TFormImage.h"
#include "community/Title.h"
#include "tasks/TaskPane.h"

#include <QLabel>
#include <QMouseEvent>

void TFormMain::ShowContentPanel(bool shown)
{
    m_body->setVisible(shown);
}

void TFormMain::SetCompactLayout(bool compact)
{
    if (compact) {
        m_taskPane->setFixedWidth(m_taskPaneWidth);
    } else {
        // Only the first visible, nonzero width is recorded; later wide switches leave
        // m_taskPaneWidth as it is, so compact mode always pins the pane to that one width.
        if (!m_widthRemembered && m_taskPane->width() > 0 && m_taskPane->isVisible()) {
            m_taskPaneWidth = m_taskPane->width();
            m_widthRemembered = true;
        }
        m_taskPane->setMinimumWidth(0);
        m_taskPane->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    m_rightPane->setVisible(compact);
    m_taskPane->setCompact(compact);
    m_compact = compact;
    // Restarts the animation at frame 1 so the next tick shows frame 2.
    m_earFrame = 1;
    if (m_images)
        m_ear->setPixmap(compact ? m_images->earOut(1) : m_images->earIn(1));
}

void TFormMain::ImageEarClick()
{
    if (m_compact) {
        if (m_expandBubble)
            m_expandBubble->close();
        SetCompactLayout(false);
        if (m_showBubbles)
            ShowCollapseBubble();
    } else {
        if (m_collapseBubble)
            m_collapseBubble->close();
        SetCompactLayout(true);
        if (m_showBubbles)
            ShowExpandBubble();
    }
}

void TFormMain::TimerEarTimer()
{
    if (!m_images)
        return;
    // Cycles 1, 2, 3, 1: frame 3 gives 3 % 3 + 1 = 1.
    m_earFrame = m_earFrame % 3 + 1;
    m_ear->setPixmap(m_compact ? m_images->earOut(m_earFrame) : m_images->earIn(m_earFrame));
}

QRect TFormMain::earOnScreen() const
{
    return QRect(m_ear->mapToGlobal(QPoint(0, 0)), m_ear->size());
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == m_ear) {
            ImageEarClick();
            return true;
        }
        // Any watched widget with a "skin" property counts as a skin choice and consumes the
        // release.
        const QVariant skin = watched->property("skin");
        if (skin.isValid()) {
            SkinClick(skin.toInt());
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
