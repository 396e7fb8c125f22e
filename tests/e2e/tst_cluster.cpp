// Two velamo-servers on one database serve the same members: a cid issued by one is good at
// the other's portal, the online list covers both, and chat and pushes reach members logged
// in at the other server. Runs on SQLite (two servers on one file, by the queue) and on
// PostgreSQL (by notifications).
#include "E2eSupport.h"

#include "ClusterDirectory.h"

#include "net/HtepBuilders.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>

#include <httplib.h>

using namespace Qt::StringLiterals;

class TestCluster : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cidGoodAtEveryPortal();
    void onlineListCoversEveryServer();
    void chatCrossesServers();
    void pushCrossesServers();
    void udpSessionStaysWithItsServer();
    void credentialChangeEndsSessionsEverywhere_data();
    void credentialChangeEndsSessionsEverywhere();
    void talkToDeadServerIsNotDelivered();
    void stoppedServerTakesItsSessions();
    void lostConnectionsAreOpenedAgain();

private:
    // A client of server, logged in as name.
    std::unique_ptr<TestClient> loggedIn(const TestServer& server, const QString& name,
                                         const QString& password);
    QStringList onlineNames(TestClient& client);
    int digestStatus(const TestServer& server, const QString& cid);

    TestServer m_first;
    TestServer m_second;
};

void TestCluster::initTestCase()
{
    QVERIFY(m_first.start());
    const QString shared = TestDatabase::onPostgres()
                               ? m_first.database.setting()
                               : QDir(m_first.dir.path()).filePath(u"velamo-server.db"_s);
    QVERIFY(m_second.start([&](ServerConfig& config) { config.database = shared; }));
    if (TestDatabase::onPostgres()) {
        // Only a notification can bring a relayed message in time.
        for (TestServer* server : {&m_first, &m_second})
            server->server->cluster()->setQueueLookInterval(std::chrono::hours(1));
    }
}

std::unique_ptr<TestClient> TestCluster::loggedIn(const TestServer& server, const QString& name,
                                                  const QString& password)
{
    server.useFromClient(); // the transport takes its server from the settings when made
    auto client = std::make_unique<TestClient>();
    if (client->login(name, password) != u"0"_s)
        return nullptr;
    return client;
}

QStringList TestCluster::onlineNames(TestClient& client)
{
    const int before = client.count(u"IM_ONLINE_LIST_RESP"_s);
    client.send([](const QString& cid) { return BuildImOnlineList(cid); });
    if (!QTest::qWaitFor([&] { return client.count(u"IM_ONLINE_LIST_RESP"_s) > before; }, 10000))
        return {u"(no answer)"_s};
    const TXMLClientReceive list = *client.last(u"IM_ONLINE_LIST_RESP"_s);
    QStringList names;
    for (int i = 0; !list.GetValue(u"user_%1"_s.arg(i)).isEmpty(); ++i)
        names.append(list.GetValue(u"user_%1"_s.arg(i)).section(u'|', 0, 0));
    return names;
}

int TestCluster::digestStatus(const TestServer& server, const QString& cid)
{
    httplib::Client portal("127.0.0.1", server.server->httpPort());
    const auto digest = portal.Get(u"/cli/syncc.php?version=2.00&cid=%1"_s.arg(cid).toStdString());
    return digest ? digest->status : -1;
}

void TestCluster::cidGoodAtEveryPortal()
{
    auto bride = loggedIn(m_first, u"demo"_s, u"demo"_s);
    QVERIFY(bride);
    QCOMPARE(digestStatus(m_second, bride->cid), 200);
    QCOMPARE(digestStatus(m_second, u"0123456789ABCDEF0123456789ABCDEF"_s), 403);
    // A session that ends at its server ends everywhere.
    bride->send([](const QString& cid) { return BuildLogout(cid); });
    QTRY_COMPARE_WITH_TIMEOUT(digestStatus(m_second, bride->cid), 403, 10000);
}

void TestCluster::onlineListCoversEveryServer()
{
    auto bride = loggedIn(m_first, u"demo"_s, u"demo"_s);
    auto groom = loggedIn(m_second, u"li ming"_s, u"secret"_s);
    QVERIFY(bride && groom);
    for (TestClient* client : {bride.get(), groom.get()}) {
        const QStringList names = onlineNames(*client);
        QVERIFY2(names.contains(u"demo"_s) && names.contains(u"li ming"_s),
                 qPrintable(names.join(u", ")));
        QCOMPARE(names.count(u"demo"_s), 1);
    }
}

void TestCluster::chatCrossesServers()
{
    auto bride = loggedIn(m_first, u"demo"_s, u"demo"_s);
    auto groom = loggedIn(m_second, u"li ming"_s, u"secret"_s);
    QVERIFY(bride && groom);
    bride->send([](const QString& cid) {
        return BuildImTalk(cid, u"demo"_s, u"li ming"_s, u"宋体"_s, u"9"_s, u"0"_s, u"0"_s,
                           u"<b>婚纱照</b>定在周六"_s);
    });
    QTRY_COMPARE_WITH_TIMEOUT(groom->count(u"IM_TALK"_s), 1, 10000);
    const TXMLClientReceive talk = *groom->last(u"IM_TALK"_s);
    QCOMPARE(talk.GetValue(u"funame"_s), u"demo"_s);
    QCOMPARE(talk.GetValue(u"cnt"_s), u"<b>婚纱照</b>定在周六"_s);
    QCOMPARE(talk.GetCid(), groom->cid);
    QTRY_VERIFY_WITH_TIMEOUT(bride->last(u"IM_TALK_RESP"_s).has_value(), 10000);
    QCOMPARE(bride->last(u"IM_TALK_RESP"_s)->GetRes(), u"0"_s);

    // And back the other way.
    groom->send([](const QString& cid) {
        return BuildImTalk(cid, u"li ming"_s, u"demo"_s, u"宋体"_s, u"9"_s, u"0"_s, u"0"_s,
                           u"好"_s);
    });
    QTRY_COMPARE_WITH_TIMEOUT(bride->count(u"IM_TALK"_s), 1, 10000);
    QCOMPARE(bride->last(u"IM_TALK"_s)->GetValue(u"funame"_s), u"li ming"_s);
}

void TestCluster::pushCrossesServers()
{
    auto bride = loggedIn(m_first, u"demo"_s, u"demo"_s);
    auto groom = loggedIn(m_second, u"li ming"_s, u"secret"_s);
    QVERIFY(bride && groom);
    QVERIFY(m_first.server->messages()->push(u"li ming"_s, u"试菜通知"_s, u"http://a.example"_s) >=
            1);
    QTRY_COMPARE_WITH_TIMEOUT(groom->count(u"IM_PUSH1"_s), 1, 10000);
    QCOMPARE(groom->last(u"IM_PUSH1"_s)->GetValue(u"cnt"_s), u"试菜通知"_s);
    QCOMPARE(bride->count(u"IM_PUSH1"_s), 0);

    // To everyone: each server's own members get it once.
    QVERIFY(m_second.server->messages()->push(QString(), u"全体通知"_s, QString()) >= 2);
    QTRY_COMPARE_WITH_TIMEOUT(bride->count(u"IM_PUSH1"_s), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(groom->count(u"IM_PUSH1"_s), 2, 10000);
    QTest::qWait(600); // a second copy would come within the queue's look
    QCOMPARE(bride->count(u"IM_PUSH1"_s), 1);
}

void TestCluster::udpSessionStaysWithItsServer()
{
    auto bride = loggedIn(m_first, u"demo"_s, u"demo"_s);
    QVERIFY(bride);
    // The same cid sent to the other server's message port is no session of that server: it
    // answers "unknown session", and the client logs in there afresh.
    m_second.useFromClient();
    TestClient stray;
    stray.cid = bride->cid;
    stray.send([](const QString& cid) { return BuildHeartBeat(cid); });
    QTRY_VERIFY_WITH_TIMEOUT(stray.last(u"LOGIN_RESP"_s).has_value(), 10000);
    QCOMPARE(stray.count(u"HEART_BEAT_RESP"_s), 0);
    QVERIFY(stray.last(u"LOGIN_RESP"_s)->GetCid() != bride->cid);
    QCOMPARE(digestStatus(m_first, bride->cid), 200);
}

void TestCluster::credentialChangeEndsSessionsEverywhere_data()
{
    QTest::addColumn<bool>("freeze");
    QTest::newRow("password changed") << false;
    QTest::newRow("frozen") << true;
}

// A new password or a freeze, made by any process on the database (here a store of its own, as
// the command line's), ends the member's sessions at both servers; others keep theirs.
void TestCluster::credentialChangeEndsSessionsEverywhere()
{
    QFETCH(bool, freeze);
    auto atFirst = loggedIn(m_first, u"li ming"_s, u"secret"_s);
    auto atSecond = loggedIn(m_second, u"li ming"_s, u"secret"_s);
    auto bystander = loggedIn(m_second, u"demo"_s, u"demo"_s);
    QVERIFY(atFirst && atSecond && bystander);
    DatabaseLocation location;
    QString error;
    QVERIFY(m_first.server->config().databaseLocation(&location, &error));
    ServerDatabase database(location);
    QVERIFY2(database.open(&error), qPrintable(error));
    AccountStore accounts(database, m_first.server->config().passwordCost);
    if (freeze)
        QCOMPARE(accounts.setFrozen(u"li ming"_s, true), AccountStore::Result::Ok);
    else
        QCOMPARE(accounts.setPassword(u"li ming"_s, u"secret"_s), AccountStore::Result::Ok);
    QTRY_COMPARE_WITH_TIMEOUT(digestStatus(m_first, atFirst->cid), 403, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(digestStatus(m_second, atSecond->cid), 403, 5000);
    QCOMPARE(digestStatus(m_second, bystander->cid), 200);
    if (freeze)
        QCOMPARE(accounts.setFrozen(u"li ming"_s, false), AccountStore::Result::Ok);
}

// A server listed as live that died before it took a relayed message: the sender hears that
// the message was not delivered, once the wait for that server is over.
void TestCluster::talkToDeadServerIsNotDelivered()
{
    auto bride = loggedIn(m_first, u"demo"_s, u"demo"_s);
    QVERIFY(bride);
    QSqlQuery query(m_first.sideConnection());
    query.prepare(u"INSERT INTO servers (id, address, seen) VALUES ('gone', '-', ?)"_s);
    query.addBindValue(QDateTime::currentMSecsSinceEpoch());
    QVERIFY(query.exec());
    query.prepare(u"INSERT INTO sessions (cid, name, server, opened) VALUES ('h', 'li ming', "
                  u"'gone', ?)"_s);
    query.addBindValue(QDateTime::currentMSecsSinceEpoch());
    QVERIFY(query.exec());
    bride->send([](const QString& cid) {
        return BuildImTalk(cid, u"demo"_s, u"li ming"_s, u"宋体"_s, u"9"_s, u"0"_s, u"0"_s,
                           u"在吗"_s);
    });
    QTRY_VERIFY_WITH_TIMEOUT(bride->last(u"IM_TALK_RESP"_s).has_value(), 10000);
    QCOMPARE(bride->last(u"IM_TALK_RESP"_s)->GetRes(), u"1"_s);
    QVERIFY(query.exec(u"DELETE FROM sessions WHERE server = 'gone'"_s));
    QVERIFY(query.exec(u"DELETE FROM servers WHERE id = 'gone'"_s));
}

void TestCluster::lostConnectionsAreOpenedAgain()
{
    if (!TestDatabase::onPostgres())
        QSKIP("only a database server drops connections");
    TestServer first;
    TestServer second;
    QVERIFY(first.start());
    QVERIFY(second.start([&](ServerConfig& c) { c.database = first.database.setting(); }));
    second.server->cluster()->setQueueLookInterval(std::chrono::hours(1));
    auto bride = loggedIn(first, u"demo"_s, u"demo"_s);
    auto groom = loggedIn(second, u"li ming"_s, u"secret"_s);
    QVERIFY(bride && groom);
    // As a restart of the database server would: every connection of both servers ends.
    QSqlQuery query(first.sideConnection());
    QVERIFY(query.exec(u"SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                       u" WHERE datname = current_database() AND pid <> pg_backend_pid()"_s));
    // Each connection fails the request that finds it lost; the next ones work.
    QTRY_COMPARE_WITH_TIMEOUT(digestStatus(second, bride->cid), 200, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(onlineNames(*bride).contains(u"li ming"_s), 15000);
    // Chat across the servers comes back once the receiver listens again (it has no regular
    // look at its queue here).
    for (int attempt = 0; attempt < 30 && groom->count(u"IM_TALK"_s) == 0; ++attempt) {
        bride->send([](const QString& cid) {
            return BuildImTalk(cid, u"demo"_s, u"li ming"_s, u"宋体"_s, u"9"_s, u"0"_s, u"0"_s,
                               u"还在吗"_s);
        });
        QTest::qWait(1000);
    }
    QVERIFY(groom->count(u"IM_TALK"_s) >= 1);
}

void TestCluster::stoppedServerTakesItsSessions()
{
    auto bride = loggedIn(m_first, u"demo"_s, u"demo"_s);
    auto groom = loggedIn(m_second, u"li ming"_s, u"secret"_s);
    QVERIFY(bride && groom);
    QVERIFY(onlineNames(*bride).contains(u"li ming"_s));
    m_second.server->stop();
    QVERIFY(!onlineNames(*bride).contains(u"li ming"_s));
    QCOMPARE(digestStatus(m_first, groom->cid), 403);
}

QTEST_MAIN(TestCluster)
#include "tst_cluster.moc"
