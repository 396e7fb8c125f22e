// Starting and stopping the benchmark's servers, and making and dropping their database.
#include "ServerProcesses.h"

#include "Accounts.h"
#include "ServerDatabase.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <functional>

namespace serverbench {

namespace {

// Runs the event loop until done() holds or timeoutMs have passed; false on the timeout.
bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    // The deadline starts before the first check, so timeoutMs bounds the whole wait, including
    // the time the checks themselves take.
    const QDeadlineTimer deadline(timeoutMs);
    QEventLoop loop;
    QTimer poll;
    // The timer checks done() every 2 ms inside the loop and quits on either done() or the
    // deadline; the final done() call decides the result, so a condition that comes true just as
    // time runs out still counts as success.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    poll.start(2);
    // When done() already holds, the event loop is never entered.
    if (!done())
        loop.exec();
    return done();
}

// Runs job on a thread of its own, so the database connections it opens end with it.
void runOnOwnThread(std::function<void()> job)
{
    // wait() blocks until the job ends, so ok and m_error, which the callers' lambdas capture by
    // reference, are final once this returns; the unique_ptr then deletes the finished thread.
    std::unique_ptr<QThread> thread(QThread::create(std::move(job)));
    thread->start();
    thread->wait();
}

} // namespace

// Gives member0, member1, and so on; addMembers and SimClient::login use the same index, so each
// simulated client logs in to the account made for it.
QString memberName(int index)
{
    return QStringLiteral("member%1").arg(index);
}

SharedDatabase::SharedDatabase(Engine engine, const QString& folder) : m_engine(engine)
{
    // SQLite needs only a file path in the run's folder; m_ready stays true and nothing is created
    // until addMembers.
    if (engine == Engine::Sqlite) {
        m_url = QDir(folder).filePath(QStringLiteral("shared.db"));
        return;
    }
    // The new database is named after this process's pid, and the maintenance URL keeps its host
    // and credentials with only the path replaced by that name.
    const QString maintenance = qEnvironmentVariable("VELAMO_BENCH_POSTGRES");
    m_name = QStringLiteral("velamo_bench_%1").arg(QCoreApplication::applicationPid());
    QUrl url(maintenance);
    url.setPath(QLatin1Char('/') + m_name);
    m_url = url.toString();
    // m_ready records whether CREATE DATABASE succeeded; on failure m_error holds the server's
    // message.
    m_ready = maintenanceStatement(QStringLiteral("CREATE DATABASE %1").arg(m_name));
}

SharedDatabase::~SharedDatabase()
{
    // IF EXISTS keeps the drop harmless when creation failed, and FORCE ends connections that are
    // still open.
    if (m_engine == Engine::Postgres)
        maintenanceStatement(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
}

bool SharedDatabase::addMembers(int count)
{
    bool ok = false;
    // The ServerDatabase connection is opened and closed on the temporary thread, and the first
    // failure leaves ok false with m_error set.
    runOnOwnThread([&] {
        DatabaseLocation location;
        if (!DatabaseLocation::parse(m_url, QString(), &location, &m_error))
            return;
        ServerDatabase database(location);
        if (!database.open(&m_error))
            return;
        AccountStore cheap(database, PasswordCost{8, 1, 1});
        for (int i = 0; i < count; ++i) {
            if (cheap.addUser(memberName(i), kPassword, QStringLiteral("上海")) !=
                AccountStore::Result::Ok) {
                m_error = QStringLiteral("could not add %1").arg(memberName(i));
                return;
            }
        }
        // A default PasswordCost is the real cost: one hash is computed and written to every row
        // by an UPDATE with no WHERE, together with its passes, so every member's login is checked
        // at the real cost.
        const PasswordCost real;
        QSqlQuery query(database.connection());
        query.prepare(QStringLiteral("UPDATE accounts SET hash = ?, iterations = ?"));
        query.addBindValue(HashPasswordArgon2id(kPassword, real));
        query.addBindValue(real.passes);
        ok = RunQuery(query);
        if (!ok)
            m_error = QStringLiteral("could not set the hashes");
    });
    return ok;
}

bool SharedDatabase::maintenanceStatement(const QString& sql)
{
    bool ok = false;
    runOnOwnThread([&] {
        DatabaseLocation location;
        if (!DatabaseLocation::parse(qEnvironmentVariable("VELAMO_BENCH_POSTGRES"), QString(),
                                     &location, &m_error))
            return;
        // The inner scope destroys the QSqlDatabase handle before removeDatabase is called, which
        // expects no handle to that connection to remain.
        const QString connectionName = QStringLiteral("bench-maintenance");
        {
            QSqlDatabase db = AddDatabaseConnection(location, connectionName);
            if (!db.open()) {
                m_error = db.lastError().text();
            } else {
                QSqlQuery query(db);
                ok = query.exec(sql);
                if (!ok)
                    m_error = query.lastError().text();
            }
        }
        QSqlDatabase::removeDatabase(connectionName);
    });
    return ok;
}

ServerProcess::ServerProcess(const QString& folder, const QString& database)
{
    // stderr goes to server.log, which serves both logTail and the port lookup below; stdout is
    // discarded.
    QDir().mkpath(folder);
    m_log = QDir(folder).filePath(QStringLiteral("server.log"));
    m_process.setStandardErrorFile(m_log);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    // VELAMO_BENCH_SERVER measures another build of the program (an older one, for comparison).
    const QString program = qEnvironmentVariableIsEmpty("VELAMO_BENCH_SERVER")
                                ? QStringLiteral(VELAMO_SERVER_PROGRAM)
                                : qEnvironmentVariable("VELAMO_BENCH_SERVER");
    // Port 0 for each listener lets the server pick free ports, so the UDP port can only be
    // learned from the log.
    m_process.start(program,
                    {QStringLiteral("--data"), QDir(folder).filePath(QStringLiteral("data")),
                     QStringLiteral("--database"), database, QStringLiteral("--udp-port"),
                     QStringLiteral("0"), QStringLiteral("--http-port"), QStringLiteral("0"),
                     QStringLiteral("--shop-port"), QStringLiteral("0")});
    // For example, a line ending in "udp 40123" sets m_udpPort to 40123.
    const QRegularExpression listening(QStringLiteral("listening on .*: udp (\\d+)"));
    waitFor(
        [&] {
            // A server that exits ends the wait early with m_udpPort still 0, and so does a 20 s
            // wait without the line; Cluster treats 0 as a failed start.
            if (m_process.state() == QProcess::NotRunning)
                return true;
            QFile log(m_log);
            if (!log.open(QIODevice::ReadOnly))
                return false;
            const auto found = listening.match(QString::fromUtf8(log.readAll()));
            if (found.hasMatch())
                m_udpPort = quint16(found.captured(1).toUInt());
            return found.hasMatch();
        },
        20000);
}

ServerProcess::~ServerProcess()
{
    // The server first gets a termination signal and 10 s to exit, and is only killed after that.
    m_process.terminate();
    if (!m_process.waitForFinished(10000))
        m_process.kill();
    m_process.waitForFinished(5000);
}

QString ServerProcess::logTail() const
{
    QFile log(m_log);
    // The last 400 bytes of the log, quoted in Cluster's error message.
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll().right(400)) : QString();
}

// m_folder is declared before m_database, so the temporary folder already exists when its path is
// handed to SharedDatabase.
Cluster::Cluster(Engine engine, int members) : m_database(engine, m_folder.path())
{
    // On a database failure no server is started at all.
    if (!m_database.ready() || !m_database.addMembers(members)) {
        m_error = QStringLiteral("database: %1").arg(m_database.error());
        return;
    }
    // Servers start one after another; the first one without a port stops the loop, and any
    // started before it stay in m_servers until the destructor.
    for (int i = 0; i < kServers; ++i) {
        m_servers.push_back(std::make_unique<ServerProcess>(
            m_folder.filePath(QStringLiteral("server%1").arg(i)), m_database.url()));
        if (m_servers.back()->udpPort() == 0) {
            m_error = QStringLiteral("server %1 did not start: %2")
                          .arg(i)
                          .arg(m_servers.back()->logTail());
            return;
        }
    }
}

double Cluster::cpuSeconds() const
{
    double sum = 0;
    for (const auto& server : m_servers)
        sum += server->cpuSeconds();
    return sum;
}

// The three snapshots are taken together; cpuWindow subtracts each of them from a fresh reading.
void Cluster::startCpuWindow()
{
    m_serversAtStart = cpuSeconds();
    m_clientsAtStart = processCpuSeconds(0);
    m_machineAtStart = machineCpuSeconds();
}

CpuShares Cluster::cpuWindow(double seconds) const
{
    const double servers = cpuSeconds() - m_serversAtStart;
    const double clients = processCpuSeconds(0) - m_clientsAtStart;
    const double all = machineCpuSeconds() - m_machineAtStart;
    // Each difference divided by the window's wall time gives average busy cores: servers using 6
    // s of processor time in a 3 s window give 2.0. Others is the machine total less the two
    // measured parts, clamped at 0 because the separate readings can make the difference slightly
    // negative.
    return {servers / seconds, clients / seconds, std::max(0.0, all - servers - clients) / seconds};
}

} // namespace serverbench
