// The guests' invitation pages on velamo-server in this process, on loopback: page views per
// second of one HTTP thread (one core) over a keep-alive connection, the time to store a reply
// (the slip through HTTP, and the store alone), and the page's weight.
//
// Goals: at least 2,000 page views per second per core; a reply stored in at most 5 ms; the
// page at most 30 KB.
#include "InvitationPages.h"
#include "Replies.h"
#include "ServerLog.h"
#include "VelamoServer.h"
#include "base/Gbk.h"

#include <QDate>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <ctime>
#include <httplib.h>

namespace {

const QString kToken = QStringLiteral("0123456789abcdef0123456789abcdef");

QString b64(const QString& text)
{
    return QString::fromLatin1(Gbk::encode(text).toBase64());
}

QString cell(const char* column, const QString& value)
{
    return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(column), b64(value));
}

// A plan of 300 guests, one party with a link and two companions among them.
QByteArray document()
{
    QString guests = QStringLiteral("<row>") + cell("id", QStringLiteral("1")) +
                     cell("name", QStringLiteral("王芳")) + cell("invite_token", kToken) +
                     cell("invite_seats", QStringLiteral("4")) + QStringLiteral("</row>");
    guests += QStringLiteral("<row>") + cell("id", QStringLiteral("2")) +
              cell("name", QStringLiteral("王芳的爱人")) + QStringLiteral("</row>");
    for (int id = 3; id <= 300; ++id)
        guests += QStringLiteral("<row>") + cell("id", QString::number(id)) +
                  cell("name", QStringLiteral("客人%1").arg(id)) + QStringLiteral("</row>");
    const QString card = QStringLiteral("<row>") + cell("id", QStringLiteral("1")) +
                         cell("groom", QStringLiteral("张伟")) +
                         cell("bride", QStringLiteral("李娜")) +
                         cell("wedding_date", QStringLiteral("2027-05-01")) +
                         cell("lunar", QStringLiteral("农历三月廿五")) +
                         cell("wedding_time", QStringLiteral("12:08")) +
                         cell("place", QStringLiteral("和平饭店宴会厅")) +
                         cell("address", QStringLiteral("上海市黄浦区南京东路20号")) +
                         cell("words", QString(120, QChar(u'喜'))) +
                         cell("reply_by", QDate::currentDate().addDays(60).toString(Qt::ISODate)) +
                         QStringLiteral("</row>");
    return (QStringLiteral("<?xml version=\"1.0\" standalone=\"yes\"?><syn version=\"2.00\">"
                           "<tab name=\"guest\">") +
            guests + QStringLiteral("</tab><tab name=\"invitation\">") + card +
            QStringLiteral("</tab></syn>"))
        .toLatin1();
}

// One server for the whole run, its portal on one thread.
struct Portal
{
    QTemporaryDir dir;
    std::unique_ptr<VelamoServer> server;

    Portal()
    {
        SetLogQuiet(true);
        ServerConfig config;
        config.dataDir = dir.path();
        config.udpPort = config.httpPort = config.shopPort = 0;
        config.httpThreads = 1;
        server = std::make_unique<VelamoServer>(config);
        QString error;
        if (!server->start(&error))
            qFatal("the server did not start: %s", qPrintable(error));
        server->accounts().addUser(QStringLiteral("demo"), QStringLiteral("demo"), QString());
        if (!server->documents().store(QStringLiteral("demo"), document(), &error))
            qFatal("the document was not stored: %s", qPrintable(error));
    }
};

Portal& portal()
{
    static Portal running;
    return running;
}

std::string pagePath()
{
    return "/i/" + kToken.toStdString();
}

double cpuSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The machine may be shared, so besides the rate on the wall clock the benchmark reports what
// the views cost the server in CPU time (the process's, less the client's own thread) and the
// views one core would serve at that cost.
void BM_PageViews(benchmark::State& state)
{
    httplib::Client http("127.0.0.1", portal().server->httpPort());
    http.set_keep_alive(true);
    size_t bytes = 0;
    const double processBefore = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double clientBefore = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    for (auto _ : state) {
        const auto page = http.Get(pagePath());
        if (!page || page->status != 200) {
            state.SkipWithError("the page did not answer");
            break;
        }
        bytes = page->body.size();
    }
    const double server = (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processBefore) -
                          (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - clientBefore);
    state.SetItemsProcessed(state.iterations());
    state.counters["page_bytes"] = double(bytes);
    if (server > 0 && state.iterations() > 0) {
        state.counters["server_us_per_view"] = server * 1e6 / double(state.iterations());
        state.counters["views_per_core_s"] = double(state.iterations()) / server;
    }
}
BENCHMARK(BM_PageViews)->UseRealTime()->MinTime(3.0);

// A whole reply: the slip posted over a keep-alive connection and the page that answers it.
void BM_ReplyPosted(benchmark::State& state)
{
    httplib::Client http("127.0.0.1", portal().server->httpPort());
    http.set_keep_alive(true);
    http.set_tcp_nodelay(true); // head and body leave at once, as a browser sends them
    const auto page = http.Get(pagePath());
    static const QRegularExpression form(QStringLiteral("name=\"form\" value=\"([^\"]+)\""));
    const std::string token = form.match(QString::fromStdString(page ? page->body : std::string()))
                                  .captured(1)
                                  .toStdString();
    const std::string body = "form=" + token + "&base=0&answer=1&people=2&diet=%E7%B4%A0%E9%A3%9F";
    for (auto _ : state) {
        const auto sent = http.Post(pagePath(), body, "application/x-www-form-urlencoded");
        if (!sent || sent->status != 200) {
            state.SkipWithError("the reply was not taken");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReplyPosted)->UseRealTime()->Unit(benchmark::kMillisecond);

// Storing alone: the account's next number and the reply, in one transaction.
void BM_ReplyStored(benchmark::State& state)
{
    const ReplyStore replies(portal().server->database());
    Invitation::Reply reply;
    reply.token = kToken;
    reply.guestId = 1;
    reply.party = QStringLiteral("王芳");
    reply.answer = Invitation::Answer::Coming;
    reply.people = 2;
    for (auto _ : state) {
        Invitation::Reply stored;
        QString error;
        if (!replies.store(QStringLiteral("demo"), reply, &stored, &error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReplyStored)->Unit(benchmark::kMillisecond);

} // namespace
