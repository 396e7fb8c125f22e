#include "TFormMain.h"

#include "HeartbeatRule.h"
#include "Htep.h"
#include "News.h"
#include "PushMessagePopup.h"
#include "TaskPane.h"
#include "Variable.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {
QTimer* makeTimer(QObject* owner, const QString& name, int intervalMs, bool singleShot)
{
    auto* timer = new QTimer(owner);
    timer->setObjectName(name);
    timer->setInterval(intervalMs);
    timer->setSingleShot(singleShot);
    timer->setProperty("tag", 0);
    return timer;
}

int tagOf(const QTimer* timer)
{
    return timer->property("tag").toInt();
}
} // namespace

void TFormMain::buildTimers()
{
    m_timerHeart = makeTimer(this, u"TimerHeart"_s, 15000, false);
    m_timerTemp = makeTimer(this, u"TimerTemp"_s, 10000, true);
    m_timerEar = makeTimer(this, u"TimerEar"_s, 300, false);
    m_timerCall = makeTimer(this, u"TimerCall"_s, 100, true);
    m_timer1 = makeTimer(this, u"Timer1"_s, 100, false);
    connect(m_timerHeart, &QTimer::timeout, this, &TFormMain::TimerHeartTimer);
    connect(m_timerTemp, &QTimer::timeout, this, &TFormMain::TimerTempTimer);
    connect(m_timerEar, &QTimer::timeout, this, &TFormMain::TimerEarTimer);
    connect(m_timerCall, &QTimer::timeout, this, &TFormMain::TimerCallTimer);
    connect(m_timer1, &QTimer::timeout, this, &TFormMain::Timer1Timer);
    m_timerEar->start();
}

void TFormMain::TimerHeartTimer()
{
    if (m_hooks.sendRequest)
        m_hooks.sendRequest(BuildHeartBeat());
}

void TFormMain::ApplyHeartbeatRule(const TXMLClientReceive& message)
{
    if (const std::optional<int> seconds = HeartbeatPeriodFromRule(message))
        m_timerHeart->setInterval(*seconds * 1000);
}

void TFormMain::TimerTempTimer()
{
    m_timerTemp->stop();
    if (tagOf(m_timerTemp) == 1)
        FetchNews();
    else if (tagOf(m_timerTemp) == 2)
        close();
}

void TFormMain::FetchNews()
{
    if (!m_hooks.httpGet)
        return;
    std::optional<NewsPage> page;
    try {
        const QString cid = QString::fromLatin1(QUrl::toPercentEncoding(SessionCid()));
        page = ParseNewsReply(
            m_hooks.httpGet(PortalUrl(u"/cli/news.php?cid="_s + cid + u"&version=2.00"_s)));
    } catch (...) {
        return; // news are a courtesy: no connection, no news
    }
    if (!page)
        return;
    if (!m_news)
        m_news = new TFormNews;
    m_news->SetAddress(page->address);
    m_news->setFixedSize(page->width + 25, page->height + 62);
    m_news->ShowPage();
    m_news->show();
}

void TFormMain::TimerCallTimer()
{
    const int tag = tagOf(m_timerCall);
    m_timerCall->setProperty("tag", 0);
    if (tag == 1)
        OpenFeature(3);
    else if (tag == 2)
        OpenFeature(5);
}

void TFormMain::ShowPushMessage(const TXMLClientReceive& message)
{
    ShowPushMessage(message.GetValue(u"cnt"_s), message.GetValue(u"url"_s));
}

void TFormMain::ShowPushMessage(const QString& text, const QString& link)
{
    if (!m_push)
        m_push = new PushMessagePopup(this);
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    m_push->move(
        PushWindowPosition(screen->geometry(), screen->availableGeometry(), m_push->size()));
    m_push->SetMessage(text, link);
    m_push->show();
}

void TFormMain::closeEvent(QCloseEvent* event)
{
    CloseBubbles();
    if (tagOf(m_timerTemp) == 2) {
        // Second pass, three seconds after the upload: the program ends now.
        m_timerTemp->setProperty("tag", 0);
        event->accept();
        if (m_hooks.quit)
            m_hooks.quit();
        return;
    }
    hide();
    m_timerHeart->stop();
    m_timerTemp->stop();
    m_taskPane->CloseTasks();
    if (m_hooks.closeUpload)
        m_hooks.closeUpload(*this);
    m_timerTemp->setInterval(3000);
    m_timerTemp->setProperty("tag", 2);
    m_timerTemp->start();
    event->ignore();
}
