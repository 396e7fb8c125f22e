/*
 * Runs the HTTP helpers against a local httplib server and checks their results and failures.
 * TestPortal binds a free loopback port and serves every GET and POST path from one handler on its
 * own thread. Under one mutex it records each request and answers with the reply the test set,
 * optionally holding it until release(). init() resets the settings and starts a fresh portal
 * before each test, so every test begins with a new port and an empty 200 reply. Tests compare the
 * returned text or expect HttpError or CodecError; the last ones build portal links from settings
 * and a session.
 */
#include "base/Gbk.h"
#include "base/Settings.h"
#include "net/Htep.h"
#include "net/Http.h"
#include "net/PortalUrls.h"
#include "protocol/Codec.h"

#include <QTcpServer>
#include <QTest>
#include <QThread>

#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// A small portal on 127.0.0.1: every path answers with the reply the test set, and the last
// request is kept for the test to look at.
class TestPortal
{
public:
    // What serve() answers with; left at its defaults it is an empty 200 reply of type text/plain.
    struct Reply
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "text/plain";
        bool hold = false; // answer only once released (a server that never answers)
    };
    // The parts of the last request the tests check; httplib gives an empty value for a header the
    // request did not carry.
    struct Request
    {
        QByteArray method;
        QByteArray body;
        QByteArray contentType;
        QByteArray contentLength;
    };

    TestPortal()
    {
        // One handler for both methods, so any path answers from reply_ whichever method the
        // helper under test uses.
        auto handler = [this](const httplib::Request& request, httplib::Response& response) {
            serve(request, response);
        };
        // The pattern ".*" matches every path, so url() may name any path.
        server_.Get(".*", handler);
        server_.Post(".*", handler);
        // A free port is chosen here; a result not above zero skips the wait loop below.
        port_ = server_.bind_to_any_port("127.0.0.1");
        // Listening runs on its own thread so the test thread can make blocking calls into this
        // server.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() does nothing to a server not yet listening, which would then listen on and
        // keep the destructor's join waiting forever.
        while (port_ > 0 && !server_.is_running())
            std::this_thread::yield();
    }

    // release() comes first so a handler waiting on a held reply returns before the server stops
    // and its thread is joined.
    ~TestPortal()
    {
        release();
        server_.stop();
        thread_.join();
    }

    QString url(const QString& path = u"/page"_s) const
    {
        return u"http://127.0.0.1:%1"_s.arg(port_) + path;
    }

    // Locked because serve() reads reply_ on the server thread.
    void setReply(const Reply& reply)
    {
        std::lock_guard lock(mutex_);
        reply_ = reply;
    }

    // Returns a copy taken under the lock; before any request it is the all-empty Request.
    Request lastRequest()
    {
        std::lock_guard lock(mutex_);
        return request_;
    }

    // released_ is never cleared, so once released, later held replies from this portal answer at
    // once.
    void release()
    {
        std::lock_guard lock(mutex_);
        released_ = true;
        wake_.notify_all();
    }

private:
    // The request is stored before the hold check, so lastRequest() sees a held request too;
    // wait() drops the mutex while waiting, so setReply(), lastRequest() and release() still run.
    void serve(const httplib::Request& request, httplib::Response& response)
    {
        std::unique_lock lock(mutex_);
        request_ = Request{QByteArray::fromStdString(request.method),
                           QByteArray::fromStdString(request.body),
                           QByteArray::fromStdString(request.get_header_value("Content-Type")),
                           QByteArray::fromStdString(request.get_header_value("Content-Length"))};
        if (reply_.hold)
            wake_.wait(lock, [this] { return released_; });
        // reply_ is read after the wait, so a reply set during the hold is the one sent.
        response.status = reply_.status;
        response.set_content(reply_.body.toStdString(), reply_.contentType.toStdString());
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool released_ = false;
    Reply reply_;
    Request request_;
};

// Packs the GBK bytes with the codec key of the current settings, the same key the helpers decode
// with.
QByteArray packed(const QString& text)
{
    return PackBody(Gbk::encode(text), AppSettings().codecKey);
}

// A port on 127.0.0.1 where nothing listens.
quint16 closedPort()
{
    // Port 0 lets the system pick a free port; the probe closes when it goes out of scope, leaving
    // that port with no listener.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

class TestHttp : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void postSendsPackedForm();
    void postPacked_data();
    void postPacked();
    void postPackedQuiet_data();
    void postPackedQuiet();
    void httpGet_data();
    void httpGet();
    void httpGetPackedDecodesWholeDocument();
    void httpGetPackedFailures();
    void timeoutIsAFailure();
    void refusedConnection();
    void callsFromAWorkerThread();

    void portalLinks_data();
    void portalLinks();

private:
    std::unique_ptr<TestPortal> portal;
};

// Settings are reset before the portal starts; tests that need other settings set them afterwards.
void TestHttp::init()
{
    SetAppSettings(Settings{});
    portal = std::make_unique<TestPortal>();
}

// The body must be the packed text, sent as a form with a Content-Length equal to the body size.
void TestHttp::postSendsPackedForm()
{
    portal->setReply({200, packed(u"ok"_s)});
    QCOMPARE(PostPacked(portal->url(), u"登录"_s), u"ok"_s);
    const TestPortal::Request request = portal->lastRequest();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.body, packed(u"登录"_s));
    QCOMPARE(request.contentType, QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(request.contentLength, QByteArray::number(request.body.size()));
}

// Non-200 statuses fail even with a packed body, and an undecodable 200 page fails too; a bare
// word and a 32-character body come back unchanged.
void TestHttp::postPacked_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("result"); // empty: "An error occurred!" expected
    QTest::newRow("bare success") << 200 << QByteArray("success") << u"success"_s;
    QTest::newRow("32 characters stand") << 200 << QByteArray(32, 'A') << QString(32, u'A');
    QTest::newRow("packed reply") << 200 << packed(u"恢复"_s) << u"恢复"_s;
    QTest::newRow("404") << 404 << QByteArray("not found") << QString();
    QTest::newRow("500 with a packed body") << 500 << packed(u"x"_s) << QString();
    QTest::newRow("undecodable page")
        << 200 << QByteArray("<html><body>Bad Gateway</body></html>") << QString();
}

// If an error row returns empty text instead of throwing, QCOMPARE passes but the QVERIFY fails;
// QVERIFY2 reports the message if a success row throws.
void TestHttp::postPacked()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, result);
    portal->setReply({status, body});
    try {
        QCOMPARE(PostPacked(portal->url(), u"doc"_s), result);
        QVERIFY(!result.isEmpty());
    } catch (const HttpError& error) {
        QVERIFY2(result.isEmpty(), error.what());
        QCOMPARE(QByteArray(error.what()), QByteArray("An error occurred!"));
    }
}

// The quiet variant returns empty text where the rows of postPacked expect an error; the
// 33-character body also ends empty.
void TestHttp::postPackedQuiet_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("result");
    QTest::newRow("packed reply") << 200 << packed(u"<htep/>"_s) << u"<htep/>"_s;
    QTest::newRow("33 characters decode from the 33rd")
        << 200 << QByteArray(32, '0') + "A" << QString();
    QTest::newRow("404 gives empty text") << 404 << packed(u"x"_s) << QString();
    QTest::newRow("undecodable gives empty text")
        << 200 << QByteArray(32, '0') + "garbage!" << QString();
}

void TestHttp::postPackedQuiet()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, result);
    portal->setReply({status, body});
    QCOMPARE(PostPackedQuiet(portal->url(), u"LOGIN"_s), result);
}

void TestHttp::httpGet_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    QTest::newRow("GBK page") << QByteArray("text/html; charset=GBK") << Gbk::encode(u"新闻"_s)
                              << u"新闻"_s;
    QTest::newRow("UTF-8 page") << QByteArray("text/plain; charset=utf-8") << u"新闻"_s.toUtf8()
                                << u"新闻"_s;
    QTest::newRow("no charset") << QByteArray("text/plain") << QByteArray("<!--EMPTY-->")
                                << u"<!--EMPTY-->"_s;
}

// The same body under 404 must throw, so the status, not the content, decides failure.
void TestHttp::httpGet()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    portal->setReply({200, body, contentType});
    QCOMPARE(HttpGet(portal->url()), text);

    portal->setReply({404, body, contentType});
    QVERIFY_THROWS_EXCEPTION(HttpError, HttpGet(portal->url()));
}

// Encoded size is checked first, so the test notices if the rows ever become too short to pass the
// limit.
void TestHttp::httpGetPackedDecodesWholeDocument()
{
    // Far beyond the message limit: a sync document must come back whole.
    QString document;
    for (int row = 0; row < 20000; ++row)
        document += u"<ROW ID=\"%1\" NAME=\"宾客%1\"/>"_s.arg(row);
    QVERIFY(Gbk::encode(document).size() > 4 * kMessageDecodeLimit);
    portal->setReply({200, packed(document)});
    QCOMPARE(HttpGetPacked(portal->url()), document);
}

// A 200 reply that does not decode raises CodecError, while a bad status raises HttpError even
// with a valid packed body.
void TestHttp::httpGetPackedFailures()
{
    portal->setReply({200, QByteArray(32, '0') + "<html>error</html>"});
    QVERIFY_THROWS_EXCEPTION(CodecError, HttpGetPacked(portal->url()));
    portal->setReply({500, packed(u"doc"_s)});
    QVERIFY_THROWS_EXCEPTION(HttpError, HttpGetPacked(portal->url()));
}

// With a 200 ms timeout and a held reply, HttpGet must throw and PostPackedQuiet must return empty
// text; release() then lets both held handlers finish.
void TestHttp::timeoutIsAFailure()
{
    Settings settings;
    settings.httpTimeoutMs = 200;
    SetAppSettings(settings);
    TestPortal::Reply silent{200, packed(u"late"_s)};
    silent.hold = true;
    portal->setReply(silent);
    QVERIFY_THROWS_EXCEPTION(HttpError, HttpGet(portal->url()));
    QCOMPARE(PostPackedQuiet(portal->url(), u"x"_s), QString());
    portal->release();
}

// With nothing listening, each helper fails as it does for a bad status, and PostPacked throws the
// same fixed message.
void TestHttp::refusedConnection()
{
    const QString url = u"http://127.0.0.1:%1/cgi-bin/get_post"_s.arg(closedPort());
    QCOMPARE(PostPackedQuiet(url, u"x"_s), QString());
    QVERIFY_THROWS_EXCEPTION(HttpError, HttpGet(url));
    try {
        PostPacked(url, u"x"_s);
        QFAIL("no failure");
    } catch (const HttpError& error) {
        QCOMPARE(QByteArray(error.what()), QByteArray("An error occurred!"));
    }
}

// fetched is written on the worker and read only after wait() returns true; the 10 s bound stops a
// hang from blocking the run.
void TestHttp::callsFromAWorkerThread()
{
    portal->setReply({200, packed(u"同步"_s)});
    QString fetched;
    std::unique_ptr<QThread> worker(
        QThread::create([&] { fetched = HttpGetPacked(portal->url()); }));
    worker->start();
    QVERIFY(worker->wait(10000));
    QCOMPARE(fetched, u"同步"_s);
}

// The first column is a case key that portalLinks() maps to a builder call, not a URL.
void TestHttp::portalLinks_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");
    // Built in portalLinks() after the session is set; the row names the case.
    QTest::newRow("link") << u"link"_s
                          << u"http://portal.test/redirect.php?n=li+ming&cid=123&rurl="
                             "http://portal.test/bbs/?source=soft"_s;
    QTest::newRow("Chinese name") << u"gbk"_s
                                  << u"http://portal.test/redirect.php?n=%C0%EE&cid=123&rurl="
                                     "http://portal.test/card/"_s;
    QTest::newRow("get_post") << u"post"_s << u"http://portal.test/cgi-bin/get_post"_s;
    QTest::newRow("download") << u"download"_s << u"http://portal.test/download/Tamsa.rar"_s;
    QTest::newRow("shop") << u"shop"_s << u"http://shop.test"_s;
}

// The expected rows show a space in the name sent as "+", the Chinese name percent-encoded, the
// base and a path with a leading slash joined by one slash, and an empty argument giving the bare
// shop base.
void TestHttp::portalLinks()
{
    QFETCH(QString, url);
    QFETCH(QString, expected);
    Settings settings;
    settings.portalBaseUrl = u"http://portal.test/"_s; // a trailing slash is not doubled
    settings.shopBaseUrl = u"http://shop.test"_s;
    SetAppSettings(settings);
    LoginSession session;
    session.setCid(u"123"_s);
    session.setUserName(url == u"gbk"_s ? u"李"_s : u"li ming"_s);
    QString built;
    if (url == u"link"_s)
        built = PortalLinkUrl(session, PortalUrl(u"/bbs/?source=soft"_s));
    else if (url == u"gbk"_s)
        built = PortalLinkUrl(session, PortalUrl(u"/card/"_s));
    else if (url == u"post"_s)
        built = GetPostUrl();
    else if (url == u"download"_s)
        built = DownloadUrl();
    else
        built = ShopUrl(QString());
    QCOMPARE(built, expected);
}

QTEST_GUILESS_MAIN(TestHttp)
#include "tst_http.moc"
