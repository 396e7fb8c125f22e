/*
 * Decides when the task browser pane shows and drives the web view to match. TaskBrowserState
 * remembers the last URL it loaded and whether that page carried the empty marker. Its focus,
 * loadStarted and loadFinished each return a Step. TaskBrowserPane loads a page only on Load and
 * maps the view's load signals to steps. apply turns Hide and Show into paneWanted and ignores
 * Keep and Load.
 */
#include "tasks/TaskBrowser.h"

#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

TaskBrowserState::Step TaskBrowserState::focus(const QString& url)
{
    if (url.isEmpty())
        return Step::Hide;
    // Only one URL is remembered: focusing A, then B, then A again loads A a second time.
    if (url != m_remembered) {
        m_remembered = url;
        m_rememberedEmpty = false;
        return Step::Load;
    }
    // The page is not loaded again, so its marker still counts.
    return m_rememberedEmpty ? Step::Hide : Step::Show;
}

TaskBrowserState::Step TaskBrowserState::loadFinished(bool open, const QString& focusedUrl,
                                                      const QString& html)
{
    // While the task list is closed, a finished load changes nothing, so the pane does not
    // reappear.
    if (!open)
        return Step::Keep;
    if (focusedUrl.isEmpty())
        return Step::Hide;
    // The portal marks pages that have nothing to show this way.
    if (html.contains(u"<!--EMPTY-->"_s)) {
        if (focusedUrl == m_remembered)
            m_rememberedEmpty = true;
        return Step::Hide;
    }
    // Only the remembered page shows the pane; a finish for any other URL leaves the pane as it
    // is.
    return focusedUrl == m_remembered ? Step::Show : Step::Keep;
}

TaskBrowserPane::TaskBrowserPane(QWidget* parent)
    : QWidget(parent), m_browser(new QWebEngineView(this))
{
    setObjectName(u"PanelTaskBrowser"_s);
    m_browser->setObjectName(u"WebTask"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    connect(m_browser, &QWebEngineView::loadStarted, this,
            [this] { apply(m_state.loadStarted()); });
    connect(m_browser, &QWebEngineView::loadFinished, this, &TaskBrowserPane::onLoadFinished);
}

void TaskBrowserPane::showTaskUrl(const QString& url, bool open)
{
    m_focusedUrl = url;
    m_open = open;
    const TaskBrowserState::Step step = m_state.focus(url);
    if (step == TaskBrowserState::Step::Load)
        m_browser->load(QUrl(url));
    else
        apply(step);
}

void TaskBrowserPane::onLoadFinished()
{
    // toHtml answers later, so the pane may be gone by then; the guard drops the answer in that
    // case. m_open and m_focusedUrl are read when the answer arrives, not when the load ended.
    QPointer<TaskBrowserPane> self(this);
    m_browser->page()->toHtml([self](const QString& html) {
        if (self)
            self->apply(self->m_state.loadFinished(self->m_open, self->m_focusedUrl, html));
    });
}

void TaskBrowserPane::apply(TaskBrowserState::Step step)
{
    if (step == TaskBrowserState::Step::Hide)
        emit paneWanted(false);
    else if (step == TaskBrowserState::Step::Show)
        emit paneWanted(true);
}
