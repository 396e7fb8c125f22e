// Simulated clients on loopback against two velamo-server processes that share one database
// (SQLite or PostgreSQL). The servers run as the program itself, so this process measures
// them from outside; the clients speak the transport with plain UDP sockets, one socket per
// client, each waiting for its answer before its next request as the program does. The two
// servers and this process share the machine's cores.
//
// PostgreSQL runs when VELAMO_BENCH_POSTGRES names a maintenance database
// (postgresql://USER@HOST/postgres?host=/socket/folder); the benchmark creates a database of
// its own there and drops it afterwards.
#include "Accounts.h"
#include "Codec.h"
#include "Gbk.h"
#include "HtepMessage.h"
#include "RudpPacket.h"
#include "ServerDatabase.h"
#include "ServerLog.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <queue>
#include <random>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kServers = 2;
// Every simulated member has this password and the same real Argon2id hash of it.
const QString kPassword = QStringLiteral("bench-Pw7");
// Every n-th heartbeat answer is decoded in full to check it is a fine HEART_BEAT_RESP.
constexpr int kCheckEvery = 64;
constexpr int kLoginWaitMs = 120000;

enum class Engine
{
    Sqlite,
    Postgres
};

QString memberName(int index)
{
    return QStringLiteral("member%1").arg(index);
}

QByteArray frame(const QString& text)
{
    return '\x02' + PackBody(Gbk::encode(text)) + '\x03';
}

TXMLClientReceive unframe(const QByteArray& payload)
{
    return TXMLClientReceive(Gbk::decode(UnpackBody(payload.mid(1, payload.size() - 2))));
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

// Runs the event loop until done() holds or timeoutMs have passed; false on the timeout.
bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    poll.start(2);
    if (!done())
        loop.exec();
    return done();
}

// Processor seconds from the clock ticks of a /proc stat file's fields.
double ticksToSeconds(long long ticks)
{
    return double(ticks) / double(sysconf(_SC_CLK_TCK));
}

// The processor time process pid has used so far (0: this process), all threads together.
double processCpuSeconds(qint64 pid)
{
    QFile stat(pid == 0 ? QStringLiteral("/proc/self/stat")
                        : QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // Fields 14 and 15 (user and system time) follow the parenthesised name.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? ticksToSeconds(fields[11].toLongLong() + fields[12].toLongLong())
                              : 0;
}

// The processor time every program of the machine has used so far (all but idle and waiting).
double machineCpuSeconds()
{
    QFile stat(QStringLiteral("/proc/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = stat.readLine().simplified().split(' ');
    long long busy = 0;
    for (int i = 1; i < fields.size() && i <= 8; ++i) {
        if (i != 4 && i != 5) // idle, iowait
            busy += fields[i].toLongLong();
    }
    return ticksToSeconds(busy);
}

// What used the cores during a measured window: the servers, this process (the clients) and
// everything else on the machine.
struct CpuShares
{
    double servers = 0;
    double clients = 0;
    double others = 0;
};

// Runs job on a thread of its own, so the database connections it opens end with it.
void runOnOwnThread(std::function<void()> job)
{
    std::unique_ptr<QThread> thread(QThread::create(std::move(job)));
    thread->start();
    thread->wait();
}

// The database the servers of one run share: a SQLite file in a temporary folder, or a new
// database in the PostgreSQL cluster of VELAMO_BENCH_POSTGRES, dropped at the end.
class SharedDatabase
{
public:
    SharedDatabase(Engine engine, const QString& folder) : m_engine(engine)
    {
        if (engine == Engine::Sqlite) {
            m_url = QDir(folder).filePath(QStringLiteral("shared.db"));
            return;
        }
        const QString maintenance = qEnvironmentVariable("VELAMO_BENCH_POSTGRES");
        m_name = QStringLiteral("velamo_bench_%1").arg(QCoreApplication::applicationPid());
        QUrl url(maintenance);
        url.setPath(QLatin1Char('/') + m_name);
        m_url = url.toString();
        m_ready = maintenanceStatement(QStringLiteral("CREATE DATABASE %1").arg(m_name));
    }
    ~SharedDatabase()
    {
        if (m_engine == Engine::Postgres)
            maintenanceStatement(
                QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
    }
    bool ready() const { return m_ready; }
    const QString& error() const { return m_error; }
    // What --database takes.
    const QString& url() const { return m_url; }

    // Creates the schema and count accounts. Hashing each with the real cost would take longer
    // than the whole benchmark, so they are made with a trivial cost and then all given one
    // real hash of the shared password: a login costs exactly what it costs a member.
    bool addMembers(int count)
    {
        bool ok = false;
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

private:
    bool maintenanceStatement(const QString& sql)
    {
        bool ok = false;
        runOnOwnThread([&] {
            DatabaseLocation location;
            if (!DatabaseLocation::parse(qEnvironmentVariable("VELAMO_BENCH_POSTGRES"), QString(),
                                         &location, &m_error))
                return;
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

    Engine m_engine;
    QString m_name;
    QString m_url;
    QString m_error;
    bool m_ready = true;
};

// One velamo-server process with a data folder of its own on the shared database; its log goes
// to a file, where the bound ports are read from the "listening" line.
class ServerProcess
{
public:
    ServerProcess(const QString& folder, const QString& database)
    {
        QDir().mkpath(folder);
        m_log = QDir(folder).filePath(QStringLiteral("server.log"));
        m_process.setStandardErrorFile(m_log);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(QStringLiteral(VELAMO_SERVER_PROGRAM),
                        {QStringLiteral("--data"), QDir(folder).filePath(QStringLiteral("data")),
                         QStringLiteral("--database"), database, QStringLiteral("--udp-port"),
                         QStringLiteral("0"), QStringLiteral("--http-port"), QStringLiteral("0"),
                         QStringLiteral("--shop-port"), QStringLiteral("0")});
        const QRegularExpression listening(QStringLiteral("listening on .*: udp (\\d+)"));
        waitFor(
            [&] {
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
    ~ServerProcess()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    // 0 when the server did not start.
    quint16 udpPort() const { return m_udpPort; }
    // The processor time the server has used so far, all its threads together.
    double cpuSeconds() const { return processCpuSeconds(m_process.processId()); }
    QString logTail() const
    {
        QFile log(m_log);
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll().right(400))
                                             : QString();
    }

private:
    QProcess m_process;
    QString m_log;
    quint16 m_udpPort = 0;
};

// The two servers of a run on one database with count members, started after the members
// were added (so neither server upgrades the schema while the other starts).
class Cluster
{
public:
    Cluster(Engine engine, int members) : m_database(engine, m_folder.path())
    {
        if (!m_database.ready() || !m_database.addMembers(members)) {
            m_error = QStringLiteral("database: %1").arg(m_database.error());
            return;
        }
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
    ~Cluster() { m_servers.clear(); } // the servers end before their database is dropped
    const QString& error() const { return m_error; }
    // The server of the member with this index: members alternate between the servers.
    quint16 portFor(int index) const { return m_servers[size_t(index % kServers)]->udpPort(); }
    double cpuSeconds() const
    {
        double sum = 0;
        for (const auto& server : m_servers)
            sum += server->cpuSeconds();
        return sum;
    }
    // Starts measuring what uses the cores.
    void startCpuWindow()
    {
        m_serversAtStart = cpuSeconds();
        m_clientsAtStart = processCpuSeconds(0);
        m_machineAtStart = machineCpuSeconds();
    }
    // The cores each part kept busy on average since startCpuWindow().
    CpuShares cpuWindow(double seconds) const
    {
        const double servers = cpuSeconds() - m_serversAtStart;
        const double clients = processCpuSeconds(0) - m_clientsAtStart;
        const double all = machineCpuSeconds() - m_machineAtStart;
        return {servers / seconds, clients / seconds,
                std::max(0.0, all - servers - clients) / seconds};
    }

private:
    QTemporaryDir m_folder;
    SharedDatabase m_database;
    std::vector<std::unique_ptr<ServerProcess>> m_servers;
    QString m_error;
    double m_serversAtStart = 0;
    double m_clientsAtStart = 0;
    double m_machineAtStart = 0;
};

// What the clients of one run record.
struct Tally
{
    std::vector<double> loginMs;
    std::vector<double> heartbeatMs;
    int refusedLogins = 0;
    int wrongAnswers = 0;
    bool recordHeartbeats = true;
};

using SteadyClock = std::chrono::steady_clock;
using TimePoint = SteadyClock::time_point;

double msBetween(TimePoint from, TimePoint to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

class SimClient;

// Runs the simulated clients: one epoll set over their sockets and one queue of their due
// heartbeats, so a pass costs what is ready, not what exists (a Qt event loop polls every
// socket on each pass, which with a thousand clients costs more than the servers' work).
class ClientLoop
{
public:
    ClientLoop() : m_epoll(epoll_create1(EPOLL_CLOEXEC)) {}
    ~ClientLoop() { ::close(m_epoll); }
    ClientLoop(const ClientLoop&) = delete;
    ClientLoop& operator=(const ClientLoop&) = delete;

    void add(SimClient* client, int fd);
    void remove(SimClient* client, int fd);
    // Calls the client's due() at when.
    void at(TimePoint when, SimClient* client) { m_timers.push({when, client}); }
    // Serves the clients until done() holds or timeoutMs have passed; false on the timeout.
    bool runUntil(const std::function<bool()>& done, int timeoutMs);
    void runFor(int ms)
    {
        runUntil([] { return false; }, ms);
    }

private:
    using Timer = std::pair<TimePoint, SimClient*>;
    int m_epoll;
    std::vector<SimClient*> m_clients;
    std::priority_queue<Timer, std::vector<Timer>, std::greater<>> m_timers;
    TimePoint m_nextResendCheck;
};

// One simulated program: handshake, LOGIN, then heartbeats, each after the previous answer.
// A request without a DA goes out again after half a second, as the program's transport does.
class SimClient
{
public:
    SimClient(int index, quint16 serverPort, Tally& tally, ClientLoop& loop)
        : m_index(index), m_tally(tally), m_loop(loop),
          m_fd(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0))
    {
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        server.sin_port = htons(serverPort);
        // Connected: the kernel picks the local port and drops datagrams from anyone else.
        ::connect(m_fd, reinterpret_cast<const sockaddr*>(&server), sizeof server);
        m_loop.add(this, m_fd);
    }
    ~SimClient()
    {
        m_loop.remove(this, m_fd);
        ::close(m_fd);
    }
    SimClient(const SimClient&) = delete;
    SimClient& operator=(const SimClient&) = delete;

    // Shakes hands and logs in at once.
    void logIn()
    {
        m_wantsLogin = true;
        send(RudpType::Hello, RudpNoSeq, RudpVersion);
        m_sentAt = SteadyClock::now();
    }
    bool loggedIn() const { return !m_cid.isEmpty(); }

    // Heartbeats from now on: the next one right after each answer (periodMs 0), or one every
    // periodMs from the first at firstDelayMs, later when an answer is still awaited.
    void startBeating(int periodMs, int firstDelayMs)
    {
        m_period = std::chrono::milliseconds(periodMs);
        m_beating = true;
        m_nextBeat = SteadyClock::now() + std::chrono::milliseconds(firstDelayMs);
        due(SteadyClock::now());
    }
    void stopBeating() { m_beating = false; }

    // A heartbeat goes out when it is time and no answer is awaited; otherwise one is queued.
    void due(TimePoint now)
    {
        if (!m_beating || m_awaiting)
            return;
        if (m_period.count() > 0) {
            if (now < m_nextBeat) {
                m_loop.at(m_nextBeat, this);
                return;
            }
            m_nextBeat += m_period;
            if (m_nextBeat < now)
                m_nextBeat = now + m_period; // fell behind: the rhythm starts again
        }
        request(QStringLiteral("HEART_BEAT"), {});
    }

    void readAll()
    {
        char buffer[16384];
        for (;;) {
            const ssize_t size = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (size < 0)
                return;
            const auto packet = RudpPacket::parse(QByteArray(buffer, qsizetype(size)));
            if (!packet)
                continue;
            if (packet->type == RudpType::HelloAnswer && !m_handshaken) {
                m_handshaken = true;
                if (m_wantsLogin)
                    login();
            } else if (packet->type == RudpType::DataAck && packet->seq == m_pendingSeq) {
                m_acked = true;
            } else if (packet->type == RudpType::Data) {
                send(RudpType::DataAck, packet->seq, RudpOk);
                answered(packet->payload);
            }
        }
    }

    // Repeats the handshake or a request the server has not acknowledged after half a second.
    void resendIfSilent(TimePoint now)
    {
        if (msBetween(m_sentAt, now) < 500)
            return;
        if (!m_handshaken) {
            send(RudpType::Hello, RudpNoSeq, RudpVersion);
            m_sentAt = now;
        } else if (m_awaiting && !m_acked) {
            // The server repeats its own DRs; only a request it never acknowledged goes again.
            m_pendingSeq = RudpSeqText(++m_rudpSeq);
            send(RudpType::Data, m_pendingSeq, m_pending);
        }
    }

private:
    void send(const QByteArray& type, const QByteArray& seq, const QByteArray& payload)
    {
        const QByteArray datagram = RudpPacket{type, seq, payload}.toDatagram();
        ::send(m_fd, datagram.constData(), size_t(datagram.size()), 0);
    }

    void request(const QString& cmd, const QList<std::pair<QString, QString>>& paras)
    {
        TXMLClientSend message(cmd);
        message.SetCid(m_cid);
        for (const auto& [name, value] : paras)
            message.AddPara(name, value);
        m_pending = frame(message.GetXmlWithSeq(FormatSeq(++m_htepSeq)));
        m_pendingSeq = RudpSeqText(++m_rudpSeq);
        m_acked = false;
        m_awaiting = true;
        m_sentAt = SteadyClock::now();
        send(RudpType::Data, m_pendingSeq, m_pending);
    }

    void login()
    {
        sockaddr_in local{};
        socklen_t length = sizeof local;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &length);
        request(QStringLiteral("LOGIN"),
                {{QStringLiteral("uname"), memberName(m_index)},
                 {QStringLiteral("tool_name"), QStringLiteral("htep_lumo")},
                 {QStringLiteral("tool_version"), QStringLiteral("2.00")},
                 {QStringLiteral("upass"), kPassword},
                 {QStringLiteral("uip"), QStringLiteral("127.0.0.1")},
                 {QStringLiteral("uport"), QString::number(ntohs(local.sin_port))}});
    }

    void answered(const QByteArray& payload)
    {
        if (!m_awaiting)
            return; // a repeated DR whose DA the server missed
        m_awaiting = false;
        const TimePoint now = SteadyClock::now();
        const double ms = msBetween(m_sentAt, now);
        if (!loggedIn()) {
            const TXMLClientReceive answer = unframe(payload);
            if (answer.GetCmd() != QLatin1String("LOGIN_RESP") ||
                answer.GetRes() != QLatin1String("0")) {
                ++m_tally.refusedLogins;
                return;
            }
            m_cid = answer.GetCid();
            m_tally.loginMs.push_back(ms);
            return;
        }
        // The only message a server sends a member here is the answer to its heartbeat; a
        // sample is read in full to be sure.
        if (++m_answers % kCheckEvery == 1) {
            const TXMLClientReceive answer = unframe(payload);
            if (answer.GetCmd() != QLatin1String("HEART_BEAT_RESP") ||
                answer.GetRes() != QLatin1String("0"))
                ++m_tally.wrongAnswers;
        }
        if (m_tally.recordHeartbeats)
            m_tally.heartbeatMs.push_back(ms);
        due(now);
    }

    int m_index;
    Tally& m_tally;
    ClientLoop& m_loop;
    int m_fd;
    TimePoint m_sentAt;   // of the handshake or of the pending request
    QByteArray m_pending; // the request waiting for its answer
    QByteArray m_pendingSeq;
    bool m_acked = false;
    bool m_awaiting = false;
    bool m_handshaken = false;
    bool m_wantsLogin = false;
    bool m_beating = false;
    std::chrono::milliseconds m_period{0};
    TimePoint m_nextBeat;
    QString m_cid;
    quint64 m_htepSeq = 0;
    quint32 m_rudpSeq = 0;
    quint64 m_answers = 0;
};

void ClientLoop::add(SimClient* client, int fd)
{
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.ptr = client;
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event);
    m_clients.push_back(client);
}

void ClientLoop::remove(SimClient* client, int fd)
{
    epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
    std::erase(m_clients, client);
    // Timers of a client that is gone are dropped.
    std::vector<Timer> kept;
    while (!m_timers.empty()) {
        if (m_timers.top().second != client)
            kept.push_back(m_timers.top());
        m_timers.pop();
    }
    for (const Timer& timer : kept)
        m_timers.push(timer);
}

bool ClientLoop::runUntil(const std::function<bool()>& done, int timeoutMs)
{
    const TimePoint deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    epoll_event events[256];
    while (!done()) {
        TimePoint now = SteadyClock::now();
        if (now >= deadline)
            return false;
        if (now >= m_nextResendCheck) {
            for (SimClient* client : m_clients)
                client->resendIfSilent(now);
            m_nextResendCheck = now + std::chrono::milliseconds(100);
        }
        while (!m_timers.empty() && m_timers.top().first <= now) {
            SimClient* client = m_timers.top().second;
            m_timers.pop();
            client->due(now);
        }
        TimePoint wake = std::min(deadline, m_nextResendCheck);
        if (!m_timers.empty())
            wake = std::min(wake, m_timers.top().first);
        // Rounded up, so a timer is never polled for before it is due.
        const int waitMs = int(std::ceil(std::max(0.0, msBetween(now, wake))));
        const int ready = epoll_wait(m_epoll, events, 256, waitMs);
        for (int i = 0; i < ready; ++i)
            static_cast<SimClient*>(events[i].data.ptr)->readAll();
    }
    return true;
}

using Clients = std::vector<std::unique_ptr<SimClient>>;

// Clients first..first+count-1, each logging in to its server.
Clients startLogins(const Cluster& cluster, ClientLoop& loop, int first, int count, Tally& tally)
{
    Clients clients;
    for (int i = first; i < first + count; ++i) {
        clients.push_back(std::make_unique<SimClient>(i, cluster.portFor(i), tally, loop));
        clients.back()->logIn();
    }
    return clients;
}

// The median time of one Argon2id hash of the servers' cost on this machine.
double hashMs()
{
    std::vector<double> times;
    for (int i = 0; i < 9; ++i) {
        QElapsedTimer clock;
        clock.start();
        benchmark::DoNotOptimize(HashPasswordArgon2id(kPassword, PasswordCost{}));
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return percentile(times, 0.5);
}

// Where the cores went in the measured window: the servers, the clients, other programs.
void addCoreCounters(benchmark::State& state, const CpuShares& cores)
{
    state.counters["cores_servers"] = cores.servers;
    state.counters["cores_clients"] = cores.clients;
    state.counters["cores_others"] = cores.others;
}

bool skipWithoutPostgres(benchmark::State& state, Engine engine)
{
    if (engine == Engine::Postgres && qEnvironmentVariableIsEmpty("VELAMO_BENCH_POSTGRES")) {
        state.SkipWithError("skipped: set VELAMO_BENCH_POSTGRES to a PostgreSQL maintenance "
                            "database URL (postgresql://USER@HOST/postgres?host=/socket/folder)");
        return true;
    }
    return false;
}

// Logged-in members split over the two servers send heartbeats for a few seconds: answers per
// second and their latency. Each member beats every periodMs, or right after the answer to its
// previous heartbeat with periodMs 0 (what the servers can answer at most, with this process's
// clients on the same cores).
void BM_Heartbeats(benchmark::State& state, Engine engine)
{
    if (skipWithoutPostgres(state, engine))
        return;
    SetLogQuiet(true);
    const int members = int(state.range(0));
    const int periodMs = int(state.range(1));
    Cluster cluster(engine, members);
    if (!cluster.error().isEmpty()) {
        state.SkipWithError(qPrintable(cluster.error()));
        return;
    }
    Tally tally;
    ClientLoop loop;
    Clients clients = startLogins(cluster, loop, 0, members, tally);
    if (!loop.runUntil([&] { return int(tally.loginMs.size()) == members; }, kLoginWaitMs)) {
        state.SkipWithError("not every member could log in");
        return;
    }
    double seconds = 0;
    CpuShares cores;
    std::mt19937 spread(19);
    for (auto _ : state) {
        tally.recordHeartbeats = false;
        for (const auto& client : clients)
            client->startBeating(periodMs, periodMs > 0 ? int(spread() % uint(periodMs)) : 0);
        loop.runFor(std::max(500, periodMs * 2)); // every member in its rhythm
        tally.recordHeartbeats = true;
        cluster.startCpuWindow();
        QElapsedTimer clock;
        clock.start();
        loop.runFor(3000);
        seconds = double(clock.nsecsElapsed()) / 1e9;
        cores = cluster.cpuWindow(seconds);
        tally.recordHeartbeats = false;
        for (const auto& client : clients)
            client->stopBeating();
    }
    if (tally.wrongAnswers > 0)
        state.SkipWithError("a heartbeat was not answered with res 0");
    state.counters["answers_per_s"] = double(tally.heartbeatMs.size()) / seconds;
    // What one core of server time answers, whatever else the machine was doing.
    state.counters["answers_per_server_core_s"] =
        double(tally.heartbeatMs.size()) / seconds / std::max(0.01, cores.servers);
    state.counters["p50_ms"] = percentile(tally.heartbeatMs, 0.50);
    state.counters["p99_ms"] = percentile(tally.heartbeatMs, 0.99);
    addCoreCounters(state, cores);
}

// A burst of logins while members already in keep sending heartbeats, both split over the two
// servers. The logins wait for their hashes on the servers' login pools; the heartbeats must
// not wait for them. Each member beats every periodMs (0: right after each answer).
void BM_LoginBurst(benchmark::State& state, Engine engine)
{
    if (skipWithoutPostgres(state, engine))
        return;
    SetLogQuiet(true);
    const int beating = int(state.range(0));
    const int burst = int(state.range(1));
    const int periodMs = int(state.range(2));
    const double oneHashMs = hashMs();
    Cluster cluster(engine, beating + burst);
    if (!cluster.error().isEmpty()) {
        state.SkipWithError(qPrintable(cluster.error()));
        return;
    }
    Tally members;
    ClientLoop loop;
    Clients beatingClients = startLogins(cluster, loop, 0, beating, members);
    if (!loop.runUntil([&] { return int(members.loginMs.size()) == beating; }, kLoginWaitMs)) {
        state.SkipWithError("not every member could log in");
        return;
    }
    Tally newcomers;
    double burstSeconds = 0;
    CpuShares cores;
    std::mt19937 spread(19);
    for (auto _ : state) {
        members.recordHeartbeats = false;
        for (const auto& client : beatingClients)
            client->startBeating(periodMs, periodMs > 0 ? int(spread() % uint(periodMs)) : 0);
        loop.runFor(std::max(500, periodMs * 2)); // every member in its rhythm
        members.heartbeatMs.clear();
        members.recordHeartbeats = true;
        cluster.startCpuWindow();
        QElapsedTimer clock;
        clock.start();
        Clients burstClients = startLogins(cluster, loop, beating, burst, newcomers);
        const bool done =
            loop.runUntil([&] { return int(newcomers.loginMs.size()) == burst; }, kLoginWaitMs);
        burstSeconds = double(clock.nsecsElapsed()) / 1e9;
        cores = cluster.cpuWindow(burstSeconds);
        members.recordHeartbeats = false;
        for (const auto& client : beatingClients)
            client->stopBeating();
        if (!done)
            state.SkipWithError("not every login of the burst was answered");
    }
    if (members.wrongAnswers > 0 || newcomers.refusedLogins > 0)
        state.SkipWithError("a heartbeat or a login was refused");
    const double limit = QThread::idealThreadCount() * 1000.0 / oneHashMs;
    const double rate = double(newcomers.loginMs.size()) / burstSeconds;
    state.counters["logins_per_s"] = rate;
    state.counters["limit_per_s"] = limit;
    state.counters["share_of_limit"] = rate / limit;
    // The same against the cores other programs of the machine left to the benchmark: with
    // hashing below every ordinary thread, they come first.
    state.counters["share_of_free"] =
        rate / (std::max(0.1, QThread::idealThreadCount() - cores.others) * 1000.0 / oneHashMs);
    state.counters["hash_ms"] = oneHashMs;
    addCoreCounters(state, cores);
    state.counters["login_p99_ms"] = percentile(newcomers.loginMs, 0.99);
    state.counters["beats_in_burst"] = double(members.heartbeatMs.size());
    state.counters["beat_p50_ms"] = percentile(members.heartbeatMs, 0.50);
    state.counters["beat_p99_ms"] = percentile(members.heartbeatMs, 0.99);
}

// One password hash as a new account or a renewed hash gets it: the login rate of a burst is
// at most the cores divided by this time.
void BM_Argon2idHash(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(HashPasswordArgon2id(kPassword, PasswordCost{}));
}

} // namespace

// With two threads: what the cores give together (they share the memory bus and the cache).
BENCHMARK(BM_Argon2idHash)->Unit(benchmark::kMillisecond)->UseRealTime()->Threads(1)->Threads(2);
// 200 members beating every 100 ms (2,000 heartbeats/s, fifty times what 200 programs send at
// the shortest period a server may set); the burst alone; 50 logins while the 200 members beat
// flat out.
BENCHMARK_CAPTURE(BM_LoginBurst, sqlite, Engine::Sqlite)
    ->ArgNames({"beating", "burst", "period_ms"})
    ->Args({200, 200, 100})
    ->Args({0, 200, 100})
    ->Args({200, 50, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_LoginBurst, postgres, Engine::Postgres)
    ->ArgNames({"beating", "burst", "period_ms"})
    ->Args({200, 200, 100})
    ->Args({0, 200, 100})
    ->Args({200, 50, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// 1,000 members beating every 50 ms (20,000 heartbeats/s offered), and flat out.
BENCHMARK_CAPTURE(BM_Heartbeats, sqlite, Engine::Sqlite)
    ->ArgNames({"clients", "period_ms"})
    ->Args({1000, 50})
    ->Args({1000, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Heartbeats, postgres, Engine::Postgres)
    ->ArgNames({"clients", "period_ms"})
    ->Args({1000, 50})
    ->Args({1000, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
