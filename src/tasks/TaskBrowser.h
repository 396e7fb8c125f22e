#pragma once

#include <QString>
#include <QWidget>

class QWebEngineView;

// When the task browser pane shows: it follows the focused task's URL, hides while a page
// loads, and never shows a page the portal marked "<!--EMPTY-->".
class TaskBrowserState
{
public:
    enum class Step
    {
        Keep,
        Hide,
        Show,
        Load
    };

    // The focused task changed; Load means: load `url` (now remembered).
    Step focus(const QString& url);
    Step loadStarted() const { return Step::Hide; }
    // A load ended; `open` is false while the task list is closed.
    Step loadFinished(bool open, const QString& focusedUrl, const QString& html);

    QString remembered() const { return m_remembered; }

private:
    QString m_remembered;
    bool m_rememberedEmpty = false; // the remembered page carries the marker
};

// The pane under the feature pane that shows the focused task's portal page.
class TaskBrowserPane : public QWidget
{
    Q_OBJECT

public:
    explicit TaskBrowserPane(QWidget* parent = nullptr);

    // The focused task's URL (empty for none or no task); `open` as in loadFinished.
    void showTaskUrl(const QString& url, bool open = true);
    QWebEngineView* browser() const { return m_browser; }
    const TaskBrowserState& state() const { return m_state; }

signals:
    // The pane and its separator are to be shown (true) or hidden.
    void paneWanted(bool visible);

private:
    void apply(TaskBrowserState::Step step);
    void onLoadFinished();

    QWebEngineView* m_browser;
    TaskBrowserState m_state;
    QString m_focusedUrl;
    bool m_open = true;
};
