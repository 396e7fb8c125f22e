// velamo-server's portal against hostile traffic, run as a process so its memory can be read
// from /proc. The attacker connects from 127.0.0.2, the member from 127.0.0.1.
#include "E2eSupport.h"

#include "ServerLog.h"
#include "base/Settings.h"
#include "protocol/Codec.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kMiB = 1024 * 1024;
constexpr int kHeadTimeoutSecs = 3;
constexpr int kSlowClients = 256;

QString serverProgram()
{
    return QDir(qEnvironmentVariable("VELAMO_BIN_DIR")).filePath(u"velamo-server"_s);
}

// A kilobyte figure of /proc/PID/status ("VmRSS", "VmHWM").
qint64 statusKiB(qint64 pid, const char* field)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// A blocking TCP socket from `from` to 127.0.0.1:port whose reads and writes give up after
// timeoutMs; -1 when it cannot connect.
int connectFrom(const char* from, quint16 port, int timeoutMs)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    const timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

struct Answer
{
    int status = 0; // 0: no answer
    qint64 elapsedMs = 0;
};

// Sends a whole request and reads the status line of the answer.
Answer exchange(const char* from, quint16 port, const QByteArray& request, int timeoutMs = 30000)
{
    QElapsedTimer clock;
    clock.start();
    Answer answer;
    const int fd = connectFrom(from, port, timeoutMs);
    if (fd < 0)
        return answer;
    // The server may answer before it has read everything; what it did not read is dropped.
    for (qsizetype sent = 0; sent < request.size();) {
        const ssize_t n =
            ::send(fd, request.constData() + sent, size_t(request.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += n;
    }
    QByteArray head;
    char buffer[4096];
    while (!head.contains("\r\n")) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        head.append(buffer, n);
    }
    ::close(fd);
    const auto status =
        QRegularExpression(u"^HTTP/1\\.\\d (\\d{3})"_s).match(QString::fromLatin1(head));
    answer.status = status.hasMatch() ? status.captured(1).toInt() : 0;
    answer.elapsedMs = clock.elapsed();
    return answer;
}

// True when the server has closed the connection (or reset it).
bool closedByServer(int fd)
{
    char byte = 0;
    const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

QByteArray postRequest(const char* path, const QByteArray& body)
{
    return "POST "_ba + path +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
           "Connection: close\r\nContent-Length: "_ba +
           QByteArray::number(body.size()) + "\r\n\r\n"_ba + body;
}

// A sync document naming cid whose one column holds decodedSize bytes of the same letter:
// it packs to a small fraction of what it inflates to.
QByteArray documentBomb(const QString& cid, qsizetype decodedSize)
{
    QByteArray plain = "<?xml version=\"1.0\" standalone=\"yes\"?><syn version=\"2.00\"><cid>"_ba +
                       cid.toLatin1() + "</cid><tab name=\"task\"><row><name>"_ba;
    plain.append(QByteArray(decodedSize - plain.size(), 'A'));
    return PackBody(plain, AppSettings().codecKey);
}

QByteArray registration(const QString& name)
{
    QUrlQuery form;
    form.addQueryItem(u"name"_s, name);
    form.addQueryItem(u"password"_s, u"Pw-123"_s);
    form.addQueryItem(u"password2"_s, u"Pw-123"_s);
    form.addQueryItem(u"region"_s, u"上海"_s);
    return postRequest("/softreg.php", form.toString(QUrl::FullyEncoded).toUtf8());
}

// A well-formed sync post of cid whose one task is named taskName.
QByteArray syncPost(const QString& cid, const QString& taskName)
{
    const QByteArray plain =
        "<?xml version=\"1.0\" standalone=\"yes\"?><syn version=\"2.00\"><cid>"_ba +
        cid.toLatin1() + "</cid><tab name=\"task\"><row><name>"_ba + taskName.toUtf8().toBase64() +
        "</name></row></tab></syn>"_ba;
    return postRequest("/cli/synset.php?version=2.00", PackBody(plain, AppSettings().codecKey));
}

} // namespace

class TestAbuseHttp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void documentBombs_data();
    void documentBombs();
    void slowClients();
    void registrationsHaveABudgetPerAddress();
    void honestSignUpsAtOnceAllSucceed();
    void uploadsHaveBudgetsAndAFloor_data();
    void uploadsHaveBudgetsAndAFloor();
    void stalledPostsGiveBackDecodeMemory();

private:
    QTemporaryDir m_data;
    QProcess m_server;
    QByteArray m_log;
    quint16 m_httpPort = 0;
    QString m_memberCid;
};

void TestAbuseHttp::initTestCase()
{
    QVERIFY2(QFile::exists(serverProgram()), qPrintable(serverProgram()));
    QVERIFY(m_data.isValid());
    // A short head deadline keeps the slow clients' case short; every slow client may stay
    // connected, so only the server's way of serving keeps the portal free.
    QFile conf(QDir(m_data.path()).filePath(u"server.conf"_s));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write(QByteArray("[server]\nhttp-head-timeout=") + QByteArray::number(kHeadTimeoutSecs) +
               "\nhttp-connections-per-address=1000\n");
    conf.close();
    QProcess add;
    add.start(serverProgram(), {u"--data"_s, m_data.path(), u"adduser"_s, u"demo"_s, u"Kq5-pw"_s});
    QVERIFY(add.waitForFinished(30000));
    QCOMPARE(add.exitCode(), 0);

    connect(&m_server, &QProcess::readyReadStandardError, this,
            [this] { m_log += m_server.readAllStandardError(); });
    m_server.start(serverProgram(), {u"--data"_s, m_data.path(), u"--udp-port"_s, u"0"_s,
                                     u"--http-port"_s, u"0"_s, u"--shop-port"_s, u"0"_s});
    QTRY_VERIFY_WITH_TIMEOUT(m_log.contains("listening"), 10000);
    const auto ports =
        QRegularExpression(u"udp (\\d+), http (\\d+)"_s).match(QString::fromUtf8(m_log));
    QVERIFY(ports.hasMatch());
    m_httpPort = quint16(ports.captured(2).toUInt());

    Settings settings = AppSettings();
    settings.serverPort = quint16(ports.captured(1).toUInt());
    settings.portalBaseUrl = u"http://127.0.0.1:"_s + ports.captured(2);
    SetAppSettings(settings);
    TestClient member;
    QCOMPARE(member.login(u"demo"_s, u"Kq5-pw"_s), u"0"_s);
    m_memberCid = member.cid;
}

void TestAbuseHttp::cleanupTestCase()
{
    m_server.terminate();
    m_server.waitForFinished(10000);
}

void TestAbuseHttp::documentBombs_data()
{
    QTest::addColumn<bool>("member");
    QTest::addColumn<QList<int>>("statuses");

    // A session nobody holds is refused as soon as the head of the document names it.
    QTest::newRow("unknown session") << false << QList<int>{403};
    // A member's document stops at the member's limit (or when the shared budget is spent).
    QTest::newRow("member over the limit") << true << QList<int>{413, 503};
}

// Four posts at once, each 87 KB that inflate to 64 MiB.
void TestAbuseHttp::documentBombs()
{
    QFETCH(bool, member);
    QFETCH(QList<int>, statuses);
    const QByteArray body = documentBomb(member ? m_memberCid : u"0123456789abcdef"_s, 64 * kMiB);
    QVERIFY(body.size() < 100 * 1024);
    const QByteArray request = postRequest("/cli/synset.php", body);

    const qint64 pid = m_server.processId();
    const qint64 residentBefore = statusKiB(pid, "VmRSS:");
    std::vector<std::future<Answer>> posts;
    for (int i = 0; i < 4; ++i)
        posts.push_back(std::async(std::launch::async, [this, &request] {
            return exchange("127.0.0.2", m_httpPort, request);
        }));
    QList<Answer> answers;
    for (auto& post : posts)
        answers.append(post.get());
    const qint64 growthMiB = (statusKiB(pid, "VmHWM:") - residentBefore) / 1024;
    qint64 slowestMs = 0;
    for (const Answer& answer : std::as_const(answers))
        slowestMs = qMax(slowestMs, answer.elapsedMs);
    qInfo("four document bombs: statuses %d %d %d %d, slowest answer %lld ms, peak memory "
          "growth %lld MiB",
          answers[0].status, answers[1].status, answers[2].status, answers[3].status, slowestMs,
          growthMiB);
    for (const Answer& answer : std::as_const(answers))
        QVERIFY2(statuses.contains(answer.status), qPrintable(QString::number(answer.status)));
    // Inflating the four whole grows the server by gigabytes.
    QVERIFY2(growthMiB < 256, qPrintable(QString::number(growthMiB)));
    QCOMPARE(m_server.state(), QProcess::Running);
}

// Connections that send their request head a byte a second hold no thread of the portal: a
// member's request is answered meanwhile, and each slow head is cut at its deadline.
void TestAbuseHttp::slowClients()
{
    QList<int> slow;
    auto closeAll = qScopeGuard([&slow] {
        for (const int fd : std::as_const(slow))
            ::close(fd);
    });
    for (int i = 0; i < kSlowClients; ++i) {
        const int fd = connectFrom("127.0.0.2", m_httpPort, 2000);
        QVERIFY(fd >= 0);
        slow.append(fd);
        QVERIFY(::send(fd, "GET / HTTP/1.1\r\nX-Slow: ", 25, MSG_NOSIGNAL) == 25);
    }
    const auto dribble = [&slow] {
        for (const int fd : std::as_const(slow))
            ::send(fd, "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    };
    QElapsedTimer clock;
    clock.start();
    dribble();
    const Answer home = exchange("127.0.0.1", m_httpPort,
                                 "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                 "Connection: close\r\n\r\n",
                                 10000);
    QCOMPARE(home.status, 200);
    qInfo("GET / beside %d slow clients answered in %lld ms", kSlowClients, home.elapsedMs);

    // Still dribbling, every slow head is cut once its deadline has passed.
    const auto allClosed = [&slow] {
        return std::all_of(slow.cbegin(), slow.cend(), closedByServer);
    };
    while (!allClosed() && clock.elapsed() < (kHeadTimeoutSecs + 5) * 1000) {
        QTest::qWait(1000);
        dribble();
    }
    QVERIFY(allClosed());
    QVERIFY2(clock.elapsed() >= (kHeadTimeoutSecs - 1) * 1000, "cut before the deadline");
    QCOMPARE(m_server.state(), QProcess::Running);
}

// Strangers registering free accounts from one address: a few get in, the rest are refused
// without a hash; a taken name is answered as taken (no hash, no budget spent); another
// address registers as usual; each line of the log names the address.
void TestAbuseHttp::registrationsHaveABudgetPerAddress()
{
    TestServer server;
    QVERIFY(server.start([](ServerConfig& config) { config.registrationsPerHour = 3; }));
    LogCapture log;
    const quint16 port = server.server->httpPort();
    for (int i = 0; i < 3; ++i)
        QCOMPARE(exchange("127.0.0.2", port, registration(u"stranger%1"_s.arg(i))).status, 200);
    QCOMPARE(exchange("127.0.0.2", port, registration(u"stranger9"_s)).status, 429);
    QCOMPARE(exchange("127.0.0.2", port, registration(u"demo"_s)).status, 200);
    QCOMPARE(exchange("127.0.0.3", port, registration(u"neighbour"_s)).status, 200);
    AccountStore accounts = server.server->accounts();
    QVERIFY(*accounts.exists(u"stranger2"_s));
    QVERIFY(!*accounts.exists(u"stranger9"_s));
    QVERIFY(*accounts.exists(u"neighbour"_s));
    QCOMPARE(log.count("registered from 127.0.0.2"), 3);
    QCOMPARE(log.count("\"stranger9\" from 127.0.0.2 refused: too many"), 1);
    QCOMPARE(log.count("registered from 127.0.0.3"), 1);
}

// Sixteen people sign up at the same moment from sixteen addresses: every one gets an account
// (writers wait their turn for the database instead of failing "database is locked").
void TestAbuseHttp::honestSignUpsAtOnceAllSucceed()
{
    TestServer server;
    QVERIFY(server.start());
    LogCapture log;
    const quint16 port = server.server->httpPort();
    std::vector<std::future<Answer>> signUps;
    for (int i = 0; i < 16; ++i) {
        signUps.push_back(std::async(std::launch::async, [port, i] {
            const QByteArray from = "127.0.1."_ba + QByteArray::number(i + 1);
            return exchange(from.constData(), port, registration(u"guest%1"_s.arg(i)));
        }));
    }
    for (auto& signUp : signUps)
        QCOMPARE(signUp.get().status, 200);
    AccountStore accounts = server.server->accounts();
    for (int i = 0; i < 16; ++i)
        QVERIFY2(*accounts.exists(u"guest%1"_s.arg(i)), qPrintable(QString::number(i)));
    QCOMPARE(log.count("registered from 127.0.1."), 16);
    QCOMPARE(log.count(" error "), 0);
}

void TestAbuseHttp::uploadsHaveBudgetsAndAFloor_data()
{
    QTest::addColumn<qsizetype>("perAccount");
    QTest::addColumn<qsizetype>("perAddress");
    QTest::addColumn<qsizetype>("floor");
    QTest::addColumn<QList<int>>("statuses");
    QTest::addColumn<QByteArray>("logged");

    const qsizetype plenty = qsizetype(1) << 40;
    // Each document is about 120 bytes: the budgets of 400 hold three of them.
    QTest::newRow("account budget")
        << qsizetype(400) << plenty << qsizetype(1) << QList<int>{200, 200, 200, 429}
        << "the account stored too much this hour"_ba;
    QTest::newRow("address budget")
        << plenty << qsizetype(400) << qsizetype(1) << QList<int>{200, 200, 200, 429}
        << "the address stored too much this hour"_ba;
    QTest::newRow("free-space floor")
        << plenty << plenty << (qsizetype(1) << 62) << QList<int>{507} << "below the floor"_ba;
}

// A member's documents from one address: stored while the budgets of the account and the
// address last and the disk keeps its floor, then refused with a clear status and a log line.
void TestAbuseHttp::uploadsHaveBudgetsAndAFloor()
{
    QFETCH(qsizetype, perAccount);
    QFETCH(qsizetype, perAddress);
    QFETCH(qsizetype, floor);
    QFETCH(QList<int>, statuses);
    QFETCH(QByteArray, logged);
    TestServer server;
    QVERIFY(server.start([&](ServerConfig& config) {
        config.uploadBytesPerAccountHour = perAccount;
        config.uploadBytesPerAddressHour = perAddress;
        config.minFreeSpace = floor;
    }));
    TestClient member;
    QCOMPARE(member.login(u"demo"_s, u"demo"_s), u"0"_s);
    FlushRepeatedLog(true); // the rows before refused from this address too
    LogCapture log;
    for (qsizetype i = 0; i < statuses.size(); ++i) {
        const Answer answer = exchange("127.0.0.1", server.server->httpPort(),
                                       syncPost(member.cid, u"task %1"_s.arg(i)));
        QCOMPARE(answer.status, statuses[i]);
    }
    QCOMPARE(log.count(logged), 1);
    QCOMPARE(log.count("from 127.0.0.1 refused"), 1);
}

// A stranger with a free account starts four sync posts that inflate to the whole shared
// decode memory, then sends nothing more: each is cut once its body stalls and gives its memory
// back, and the member's post is stored.
void TestAbuseHttp::stalledPostsGiveBackDecodeMemory()
{
    TestServer server;
    QVERIFY(server.start());
    TestClient stranger;
    QCOMPARE(stranger.login(u"li ming"_s, u"secret"_s), u"0"_s);
    TestClient member;
    QCOMPARE(member.login(u"demo"_s, u"demo"_s), u"0"_s);
    FlushRepeatedLog(true);
    LogCapture log;
    const quint16 port = server.server->httpPort();
    const QByteArray request =
        postRequest("/cli/synset.php?version=2.00", documentBomb(stranger.cid, 15 * kMiB));
    QList<int> stalled;
    auto closeAll = qScopeGuard([&stalled] {
        for (const int fd : std::as_const(stalled))
            ::close(fd);
    });
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 4; ++i) {
        const int fd = connectFrom("127.0.0.2", port, 2000);
        QVERIFY(fd >= 0);
        stalled.append(fd);
        const qsizetype part = request.size() - 64; // all but the end of the body
        QCOMPARE(::send(fd, request.constData(), size_t(part), MSG_NOSIGNAL), ssize_t(part));
    }
    const int whileHeld = exchange("127.0.0.1", port, syncPost(member.cid, u"订酒店"_s)).status;
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(stalled.cbegin(), stalled.cend(), closedByServer), 30000);
    qInfo("the stalled posts were cut after %lld ms; the member's post meanwhile: %d",
          clock.elapsed(), whileHeld);
    QCOMPARE(exchange("127.0.0.1", port, syncPost(member.cid, u"拍婚纱照"_s)).status, 200);
    QCOMPARE(log.count("HTTP from 127.0.0.2: body stalled"), 1);
}

QTEST_GUILESS_MAIN(TestAbuseHttp)
#include "tst_abuse_http.moc"
