#include "app/main/TFormMain.h"

#include "community/Display.h"
#include "community/Title.h"
#include "store/DataModule.h"

#include <QLayout>
#include <QTimer>

void TFormMain::ShowFirstExpandBubble()
{
    // The first expand bubble appears once the window is on screen.
    if (m_expandBubble) {
        m_expandBubble->close();
        delete m_expandBubble;
    }
    if (!isVisible())
        return;
    m_timerFirstBubble->stop();
    if (m_showBubbles)
        ShowExpandBubble();
}

void TFormMain::placeAtEar(HintBubble* bubble)
{
    // A layout switch moves the ear only when the layout next runs; run it now so the bubble
    // points at where the ear stands, not where it stood.
    if (m_body->layout())
        m_body->layout()->activate();
    bubble->Place(earOnScreen());
}

void TFormMain::ShowExpandBubble()
{
    if (!m_expandBubble) {
        m_expandBubble = new TFormTitle(this);
        connect(m_expandBubble, &HintBubble::clicked, this,
                [this] { BubbleClicked(m_expandBubble); });
    }
    placeAtEar(m_expandBubble);
    m_expandBubble->show();
}

void TFormMain::ShowCollapseBubble()
{
    if (!m_collapseBubble) {
        m_collapseBubble = new TFormTitle1(this);
        connect(m_collapseBubble, &HintBubble::clicked, this,
                [this] { BubbleClicked(m_collapseBubble); });
    }
    placeAtEar(m_collapseBubble);
    m_collapseBubble->show();
}

void TFormMain::CloseBubbles()
{
    if (m_expandBubble)
        m_expandBubble->close();
    if (m_collapseBubble)
        m_collapseBubble->close();
}

void TFormMain::BubbleClicked(HintBubble* bubble)
{
    if (!m_display) {
        m_display = new TFormDisplay(m_data.database(), this);
        connect(m_display, &TFormDisplay::hintsTurnedOff, this, [this] { m_showBubbles = false; });
    }
    if (m_display->exec() == QDialog::Accepted && bubble)
        bubble->close();
}

void TFormMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    CloseBubbles();
}
