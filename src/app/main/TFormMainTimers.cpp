/*
 * Owns the main window's timers and the work they trigger: heartbeat, a one-shot news fetch, the
 * ear animation, a deferred feature open, the first bubble and the final close. buildTimers has to
 * run before anything here touches a timer; it starts only the ear timer. closeEvent and
 * ActionExitExecute share m_closeStage: Uploaded after the first close pass, Ending once the
 * window may really close.
 */
#include "app/main/TFormMain.h"

#include "base/DebugLog.h"
#include "community/News.h"
#include "community/PushMessage.h"
#include "net/HeartbeatRule.h"
#include "net/Htep.h"
#include "net/PortalUrls.h"
#include "tasks/TaskPane.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include <utility>

using namespace Qt::StringLiterals;

namespace {
QTimer* makeTimer(QObject* owner, const QString& name, int intervalMs, bool singleShot)
{
    auto* timer = new QTimer(owner);
    timer->setObjectName(name);
    timer->setInterval(intervalMs);
    timer->setSingleShot(singleShot);
    return timer;
}
} // namespace

void TFormMain::buildTimers()
{
    // Heartbeat every 15 s until a server rule changes it; news waits 10 s once; the final close
    // comes 3 s after the first close pass.
    m_timerHeart = makeTimer(this, u"TimerHeart"_s, 15000, false);
    m_timerNews = makeTimer(this, u"TimerNews"_s, 10000, true);
    m_timerFinalClose = makeTimer(this, u"TimerFinalClose"_s, 3000, true);
    m_timerEar = makeTimer(this, u"TimerEar"_s, 300, false);
    m_timerDeferredOpen = makeTimer(this, u"TimerDeferredOpen"_s, 100, true);
    // Repeats every 100 ms until ShowFirstExpandBubble finds the window visible and stops it.
    m_timerFirstBubble = makeTimer(this, u"TimerFirstBubble"_s, 100, false);
    connect(m_timerHeart, &QTimer::timeout, this, &TFormMain::SendHeartbeat);
    connect(m_timerNews, &QTimer::timeout, this, &TFormMain::FetchNews);
    connect(m_timerFinalClose, &QTimer::timeout, this, [this] {
        // Ending must be set before close() so closeEvent accepts instead of starting another
        // pass.
        m_closeStage = CloseStage::Ending;
        close();
        if (m_hooks.quit)
            m_hooks.quit();
    });
    connect(m_timerEar, &QTimer::timeout, this, &TFormMain::TimerEarTimer);
    connect(m_timerDeferredOpen, &QTimer::timeout, this, &TFormMain::OpenDeferredFeature);
    connect(m_timerFirstBubble, &QTimer::timeout, this, &TFormMain::ShowFirstExpandBubble);
    m_timerEar->start();
}

void TFormMain::SendHeartbeat()
{
    if (m_hooks.sendRequest)
        m_hooks.sendRequest(BuildHeartBeat(m_session.cid()));
}

void TFormMain::ApplyHeartbeatRule(const TXMLClientReceive& message)
{
    // No rule keeps the current period; a rule of 30 seconds gives a 30000 ms interval.
    if (const std::optional<int> seconds = HeartbeatPeriodFromRule(message))
        m_timerHeart->setInterval(*seconds * 1000);
}

void TFormMain::FetchNews()
{
    if (!m_hooks.httpGet)
        return;
    std::optional<NewsPage> page;
    try {
        // The cid is percent-encoded because it goes into the query string.
        const QString cid = QString::fromLatin1(QUrl::toPercentEncoding(m_session.cid()));
        page = ParseNewsReply(
            m_hooks.httpGet(PortalUrl(u"/cli/news.php?cid="_s + cid + u"&version=2.00"_s)));
    } catch (const std::exception& error) {
        // News are a courtesy: no connection, no news.
        DebugLog(u"no news: "_s + QString::fromUtf8(error.what()));
        return;
    }
    // A reply that ParseNewsReply turns down shows nothing.
    if (!page)
        return;
    if (!m_news)
        m_news = new TFormNews;
    m_news->SetAddress(page->address);
    // The window is 25 px wider and 62 px taller than the page: a 400×300 page gives 425×362.
    m_news->setFixedSize(page->width + 25, page->height + 62);
    m_news->ShowPage();
    m_news->show();
}

void TFormMain::OpenDeferredFeature()
{
    // Clearing the pending feature before opening it keeps a second timeout from opening it again.
    const Feature feature = std::exchange(m_deferredFeature, Feature::None);
    if (feature != Feature::None)
        OpenFeature(feature);
}

void TFormMain::ShowPushMessage(const TXMLClientReceive& message)
{
    ShowPushMessage(message.GetValue(u"cnt"_s), message.GetValue(u"url"_s));
}

void TFormMain::ShowPushMessage(const QString& text, const QString& link)
{
    if (!m_push)
        m_push = new TFormPushMessage(this);
    // Falls back to the primary screen while the window has no screen of its own.
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    m_push->move(
        PushWindowPosition(screen->geometry(), screen->availableGeometry(), m_push->size()));
    m_push->SetMessage(text, link);
    m_push->show();
}

// The close box closes in two passes: the first hides the window, uploads and says LOGOUT,
// and refuses; the final close three seconds later ends the program. "退出(&X)" ends it at
// once, so its close (the application closes every window on the way out) is allowed as is.
void TFormMain::closeEvent(QCloseEvent* event)
{
    CloseBubbles();
    if (m_closeStage == CloseStage::Ending) {
        event->accept();
        return;
    }
    // Every close short of Ending is refused; a second close within the three seconds just
    // returns.
    event->ignore();
    if (m_closeStage == CloseStage::Uploaded)
        return; // the upload is done; the final close is on its way
    m_closeStage = CloseStage::Uploaded;
    hide();
    m_timerHeart->stop();
    m_timerNews->stop();
    m_taskPane->CloseTasks();
    if (m_hooks.closeUpload)
        m_hooks.closeUpload(*this);
    m_timerFinalClose->start();
}

void TFormMain::ActionExitExecute()
{
    // Ending first lets the application's closing of every window pass through closeEvent at once;
    // stopping the final-close timer keeps it from calling quit a second time.
    m_closeStage = CloseStage::Ending;
    m_timerHeart->stop();
    m_timerNews->stop();
    m_timerFinalClose->stop();
    if (m_hooks.quit)
        m_hooks.quit();
}
