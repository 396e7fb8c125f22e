/*
 * Provides end-to-end test fixtures: a per-test database, an in-process server, a real UDP client
 * and a capture of the server log. TestServer::start builds a ServerConfig on OS-chosen ports with
 * its TestDatabase's setting, starts VelamoServer, seeds three accounts and then points the app
 * settings at it, so clients created afterwards reach that server. TestClient appends every
 * dispatcher message to received, and login waits on that list growing. On PostgreSQL,
 * TestDatabase creates a uniquely named database through one shared maintenance connection and
 * drops it on destruction.
 */
#include "E2eSupport.h"

#include "ServerLog.h"
#include "base/Settings.h"
#include "net/HtepBuilders.h"
#include "net/LoginSession.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

#include <cstdio>
#include <cstdlib>

namespace {

const char* const kEngineVariable = "VELAMO_TEST_ENGINE";
const char* const kClusterVariable = "VELAMO_TEST_POSTGRES";

// A PostgreSQL run without a cluster is skipped as a whole (ctest's SKIP_RETURN_CODE), before
// any test function runs.
const bool kClusterChecked = [] {
    // Runs during static initialisation, so the process exits before QTest starts any test.
    if (qgetenv(kEngineVariable) == "postgresql" && qEnvironmentVariableIsEmpty(kClusterVariable)) {
        std::fputs("skipped: no PostgreSQL cluster (scripts/test starts one and sets "
                   "VELAMO_TEST_POSTGRES)\n",
                   stderr);
        std::exit(77);
    }
    return true;
}();

// The cluster's maintenance database, where test databases are made and dropped.
QSqlDatabase maintenanceConnection()
{
    // A fixed name means every TestDatabase in the process shares one maintenance connection.
    const QString name = QStringLiteral("velamo-test-maintenance");
    if (QSqlDatabase::contains(name))
        return QSqlDatabase::database(name);
    DatabaseLocation location;
    QString error;
    // A parse failure is not checked here; it surfaces when open fails below and the warning is
    // printed.
    DatabaseLocation::parse(qEnvironmentVariable(kClusterVariable), QString(), &location, &error);
    QSqlDatabase db = AddDatabaseConnection(location, name);
    if (!db.open())
        qWarning("cannot reach the test cluster: %s", qPrintable(db.lastError().text()));
    return db;
}

} // namespace

bool TestDatabase::onPostgres()
{
    return kClusterChecked && qgetenv(kEngineVariable) == "postgresql";
}

TestDatabase::TestDatabase()
{
    if (!onPostgres())
        return;
    // The pid separates concurrent test processes and the counter separates databases within one,
    // e.g. pid 4242's third database is velamo_test_4242_3.
    static int counter = 0;
    // Digits only: the name is spliced into CREATE DATABASE, which cannot bind it.
    m_name =
        QStringLiteral("velamo_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    QSqlQuery query(maintenanceConnection());
    if (!query.exec(QStringLiteral("CREATE DATABASE %1").arg(m_name)))
        qWarning("cannot create %s: %s", qPrintable(m_name), qPrintable(query.lastError().text()));
    QUrl url(qEnvironmentVariable(kClusterVariable));
    // Keeping the cluster URL and replacing only its path reuses the host and credentials for the
    // new database.
    url.setPath(QLatin1Char('/') + m_name);
    m_url = url.toString();
}

TestDatabase::~TestDatabase()
{
    // Empty on SQLite because the constructor returned before naming anything, so there is nothing
    // to drop.
    if (m_name.isEmpty())
        return;
    QSqlQuery query(maintenanceConnection());
    // FORCE ends sessions still attached, such as an unclosed side connection; a failure is
    // ignored.
    query.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
}

bool TestServer::start(const std::function<void(ServerConfig&)>& adjust)
{
    SetLogQuiet(true);
    ServerConfig config;
    config.dataDir = dir.path();
    // Port 0 lets the OS pick free ports; useFromClient reads the real ones back from the started
    // server.
    config.udpPort = 0;
    config.httpPort = 0;
    config.shopPort = 0;
    config.database = database.setting();
    // Every test client comes from 127.0.0.1, as a crowd behind one address would: the limits
    // per address are that crowd's (the abuse tests put the defaults back).
    config.maxPeersPerAddress = 1000;
    config.loginBudget = LoginBudget{1000, 60000, 1000, 256};
    // Runs after the defaults, so a test can override anything, including the raised per-address
    // limits.
    if (adjust)
        adjust(config);
    server = std::make_unique<VelamoServer>(config);
    QString error;
    if (!server->start(&error)) {
        qWarning("server did not start: %s", qPrintable(error));
        return false;
    }
    // Accounts are added only after start succeeded, when the server's database exists.
    AccountStore accounts = server->accounts();
    accounts.addUser(QStringLiteral("demo"), QStringLiteral("demo"), QStringLiteral("上海"));
    accounts.addUser(QStringLiteral("li ming"), QStringLiteral("secret"), QStringLiteral("北京"));
    accounts.addUser(QStringLiteral("frozen"), QStringLiteral("frozen"), QString());
    accounts.setFrozen(QStringLiteral("frozen"), true);
    useFromClient();
    return true;
}

QSqlDatabase TestServer::sideConnection() const
{
    // Keyed by the data folder, so each TestServer gets its own connection and repeat calls reuse
    // it.
    const QString name = QStringLiteral("velamo-test-side:%1").arg(dir.path());
    if (QSqlDatabase::contains(name))
        return QSqlDatabase::database(name);
    DatabaseLocation location;
    QString error;
    server->config().databaseLocation(&location, &error);
    QSqlDatabase db = AddDatabaseConnection(location, name);
    // An open failure is not reported here; callers see it through the returned connection.
    db.open();
    return db;
}

void TestServer::useFromClient() const
{
    Settings settings = AppSettings();
    settings.serverAddress = QStringLiteral("127.0.0.1");
    settings.serverPort = server->udpPort();
    settings.portalBaseUrl = QStringLiteral("http://127.0.0.1:%1").arg(server->httpPort());
    settings.shopBaseUrl = QStringLiteral("http://127.0.0.1:%1").arg(server->shopPort());
    settings.httpTimeoutMs = 10000;
    SetAppSettings(settings);
}

TestClient::TestClient()
{
    for (auto signal :
         {&TMessageDispatcher::loginResponse, &TMessageDispatcher::onlineListResponse,
          &TMessageDispatcher::talkReceived, &TMessageDispatcher::talkResponse,
          &TMessageDispatcher::userSetInfoResponse, &TMessageDispatcher::userGetInfoResponse,
          &TMessageDispatcher::heartbeatResponse, &TMessageDispatcher::pushReceived})
        connect(&dispatcher, signal, this, &TestClient::keep);
    // The login answer carries the session's cid (also the one the automatic re-login gets);
    // like the login window, it becomes the session's cid, which the dispatcher's own answers
    // carry.
    connect(&dispatcher, &TMessageDispatcher::loginResponse, this,
            [this](const TXMLClientReceive& answer) {
                // Only a successful login ("0") replaces the cid; a refused one leaves the
                // previous cid in place.
                if (answer.GetRes() == QLatin1String("0")) {
                    cid = answer.GetCid();
                    session.setCid(cid);
                }
            });
}

void TestClient::send(const std::function<TXMLClientSend(const QString& cid)>& build)
{
    // Syncs the session before sending so a cid a test assigned directly is used by the dispatcher
    // too.
    session.setCid(cid); // a test may hand the client a cid of its own
    dispatcher.SendRequest(build(cid));
}

std::optional<TXMLClientReceive> TestClient::last(const QString& cmd) const
{
    // Scans backwards so the newest matching message wins.
    for (auto it = received.crbegin(); it != received.crend(); ++it) {
        if (it->GetCmd() == cmd)
            return *it;
    }
    return std::nullopt;
}

int TestClient::count(const QString& cmd) const
{
    return int(std::count_if(received.cbegin(), received.cend(),
                             [&](const TXMLClientReceive& m) { return m.GetCmd() == cmd; }));
}

QString TestClient::login(const QString& name, const QString& password)
{
    // Counting before sending keeps an earlier LOGIN_RESP from passing for this answer: with
    // before 1, the wait ends only at 2.
    const int before = count(QStringLiteral("LOGIN_RESP"));
    send([&](const QString& cid) {
        return BuildLogin(cid, name, password, QStringLiteral("127.0.0.1"),
                          QString::number(transport.localPort()));
    });
    // qWaitFor spins the event loop so the transport can deliver; after 10 s the marker string is
    // returned instead of a res.
    if (!QTest::qWaitFor([&] { return count(QStringLiteral("LOGIN_RESP")) > before; }, 10000))
        return QStringLiteral("(no answer)");
    // last cannot be empty here because the count just grew.
    return last(QStringLiteral("LOGIN_RESP"))->GetRes();
}

LogCapture::LogCapture()
{
    SetLogSink([this](const QByteArray& line) {
        QMutexLocker lock(&m_mutex);
        m_lines.append(line);
    });
}

LogCapture::~LogCapture()
{
    // Removing the sink stops capture; lines logged afterwards are not recorded.
    SetLogSink({});
}

int LogCapture::count(const QByteArray& part) const
{
    QMutexLocker lock(&m_mutex);
    // Matches substrings and counts each line at most once, even if part appears in it twice.
    return int(std::count_if(m_lines.cbegin(), m_lines.cend(),
                             [&](const QByteArray& line) { return line.contains(part); }));
}
