// 200 simulated clients on loopback log in to velamo-server and send heartbeats, each waiting
// for its answer before the next request, as the program does. The server runs in-process on
// a thread of its own; the clients speak the transport with plain UDP sockets.
#include "Codec.h"
#include "Gbk.h"
#include "HtepMessage.h"
#include "RudpPacket.h"
#include "ServerLog.h"
#include "VelamoServer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kHeartbeatsPerClient = 25;

QByteArray frame(const QString& text)
{
    return '\x02' + PackBody(Gbk::encode(text)) + '\x03';
}

// The server on its own thread, so the clients' loop measures it from outside.
class ServerThread
{
public:
    ServerThread(const QString& dataDir, int accounts)
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_context,
            [this, dataDir, accounts] {
                ServerConfig config;
                config.dataDir = dataDir;
                config.udpPort = config.httpPort = config.shopPort = 0;
                config.maxQueuePerPeer = 64;
                m_server = std::make_unique<VelamoServer>(config);
                QString error;
                m_started = m_server->start(&error);
                AccountStore store = m_server->accounts();
                for (int i = 0; i < accounts; ++i)
                    store.addUser(QStringLiteral("user%1").arg(i), QStringLiteral("pw%1").arg(i),
                                  QStringLiteral("上海"));
                m_udpPort = m_server->udpPort();
            },
            Qt::BlockingQueuedConnection);
    }
    ~ServerThread()
    {
        QMetaObject::invokeMethod(
            &m_context, [this] { m_server.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    bool started() const { return m_started; }
    quint16 udpPort() const { return m_udpPort; }

private:
    QThread m_thread;
    QObject m_context;
    std::unique_ptr<VelamoServer> m_server;
    bool m_started = false;
    quint16 m_udpPort = 0;
};

// One simulated program: handshake, LOGIN, then heartbeats one after the other.
class SimClient : public QObject
{
public:
    SimClient(int index, quint16 serverPort, std::vector<double>& loginMs,
              std::vector<double>& heartbeatMs, int& finished)
        : m_index(index), m_serverPort(serverPort), m_loginMs(loginMs), m_heartbeatMs(heartbeatMs),
          m_finished(finished)
    {
        m_socket.bind(QHostAddress::LocalHost, 0);
        connect(&m_socket, &QUdpSocket::readyRead, this, [this] { readAll(); });
        // Like the program's transport, a request without an answer goes out again.
        connect(&m_retry, &QTimer::timeout, this, [this] { retry(); });
        m_retry.start(500);
        send(RudpType::Hello, RudpNoSeq, RudpVersion);
    }

    bool loggedIn() const { return !m_cid.isEmpty(); }
    void heartbeat() { request(QStringLiteral("HEART_BEAT"), {}); }
    // Heartbeats go on, one after the other, until *stop is set.
    void beatUntil(const bool* stop)
    {
        m_stop = stop;
        heartbeat();
    }

private:
    void send(const QByteArray& type, const QByteArray& seq, const QByteArray& payload)
    {
        m_socket.writeDatagram(RudpPacket{type, seq, payload}.toDatagram(), QHostAddress::LocalHost,
                               m_serverPort);
    }

    void request(const QString& cmd, const QList<std::pair<QString, QString>>& paras)
    {
        TXMLClientSend message(cmd);
        message.SetCid(m_cid);
        for (const auto& [name, value] : paras)
            message.AddPara(name, value);
        m_clock.start();
        ++m_seq;
        m_pending = frame(message.GetXmlWithSeq(FormatSeq(m_seq)));
        send(RudpType::Data, RudpSeqText(m_seq), m_pending);
    }

    void retry()
    {
        if (!m_handshaken) {
            send(RudpType::Hello, RudpNoSeq, RudpVersion); // the handshake was lost
            return;
        }
        if (!m_pending.isEmpty() && m_clock.elapsed() > 2000)
            send(RudpType::Data, RudpSeqText(++m_seq), m_pending);
    }

    void readAll()
    {
        while (m_socket.hasPendingDatagrams()) {
            const auto packet = RudpPacket::parse(m_socket.receiveDatagram().data());
            if (!packet)
                continue;
            if (packet->type == RudpType::HelloAnswer && !m_handshaken) {
                m_handshaken = true;
                login();
            } else if (packet->type == RudpType::Data)
                answered(*packet);
        }
    }

    void login()
    {
        request(QStringLiteral("LOGIN"),
                {{QStringLiteral("uname"), QStringLiteral("user%1").arg(m_index)},
                 {QStringLiteral("tool_name"), QStringLiteral("htep_lumo")},
                 {QStringLiteral("tool_version"), QStringLiteral("2.00")},
                 {QStringLiteral("upass"), QStringLiteral("pw%1").arg(m_index)},
                 {QStringLiteral("uip"), QStringLiteral("127.0.0.1")},
                 {QStringLiteral("uport"), QString::number(m_socket.localPort())}});
    }

    void answered(const RudpPacket& packet)
    {
        send(RudpType::DataAck, packet.seq, RudpOk);
        m_pending.clear();
        const double ms = double(m_clock.nsecsElapsed()) / 1e6;
        const TXMLClientReceive answer(
            Gbk::decode(UnpackBody(packet.payload.mid(1, packet.payload.size() - 2))));
        if (answer.GetCmd() == QLatin1String("LOGIN_RESP")) {
            m_loginMs.push_back(ms);
            m_cid = answer.GetCid();
            return; // the heartbeats start when every client is in
        } else if (answer.GetCmd() == QLatin1String("HEART_BEAT_RESP")) {
            m_heartbeatMs.push_back(ms);
            ++m_beats;
        }
        if (m_stop) {
            if (!*m_stop)
                heartbeat();
            return;
        }
        if (m_beats == kHeartbeatsPerClient) {
            ++m_finished;
            return;
        }
        heartbeat();
    }

    int m_index;
    quint16 m_serverPort;
    std::vector<double>& m_loginMs;
    std::vector<double>& m_heartbeatMs;
    int& m_finished;
    QUdpSocket m_socket;
    QElapsedTimer m_clock;
    QTimer m_retry;
    const bool* m_stop = nullptr;
    QByteArray m_pending; // the request waiting for its answer
    bool m_handshaken = false;
    QString m_cid;
    quint32 m_seq = 0;
    int m_beats = 0;
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

// Runs the event loop until done() or a minute has passed.
void waitFor(const std::function<bool()>& done, const QElapsedTimer& elapsed)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || elapsed.elapsed() > 60000)
            loop.quit();
    });
    poll.start(2);
    loop.exec();
}

void BM_LoginAndHeartbeats(benchmark::State& state)
{
    SetLogQuiet(true);
    const int clientCount = int(state.range(0));
    QTemporaryDir dir;
    ServerThread server(dir.path(), clientCount);
    if (!server.started()) {
        state.SkipWithError("the server did not start");
        return;
    }
    std::vector<double> loginMs;
    std::vector<double> heartbeatMs;
    int finished = 0;
    QElapsedTimer elapsed;
    double loginSeconds = 0;
    double beatSeconds = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<SimClient>> clients;
        // Phase one: everybody logs in at once (Argon2id on the server's login pool).
        elapsed.start();
        for (int i = 0; i < clientCount; ++i)
            clients.push_back(
                std::make_unique<SimClient>(i, server.udpPort(), loginMs, heartbeatMs, finished));
        waitFor([&] { return int(loginMs.size()) == clientCount; }, elapsed);
        loginSeconds = double(elapsed.nsecsElapsed()) / 1e9;
        // Phase two: every client sends its heartbeats, each after the previous answer.
        elapsed.start();
        for (const auto& client : clients)
            client->heartbeat();
        waitFor([&] { return finished == clientCount; }, elapsed);
        beatSeconds = double(elapsed.nsecsElapsed()) / 1e9;
    }
    state.counters["clients_done"] = finished;
    state.counters["login_phase_s"] = loginSeconds;
    state.counters["login_p99_ms"] = percentile(loginMs, 0.99);
    state.counters["heartbeats_per_s"] = double(heartbeatMs.size()) / beatSeconds;
    state.counters["heartbeat_p50_ms"] = percentile(heartbeatMs, 0.50);
    state.counters["heartbeat_p99_ms"] = percentile(heartbeatMs, 0.99);
}
// A burst of logins while the members already in keep sending heartbeats: the logins wait for
// their hashes on the login pool, the heartbeats must not wait for them.
void BM_LoginBurstDuringHeartbeats(benchmark::State& state)
{
    SetLogQuiet(true);
    const int beating = int(state.range(0));
    const int burst = int(state.range(1));
    QTemporaryDir dir;
    ServerThread server(dir.path(), beating + burst);
    if (!server.started()) {
        state.SkipWithError("the server did not start");
        return;
    }
    std::vector<double> loginMs;
    std::vector<double> burstLoginMs;
    std::vector<double> heartbeatMs;
    std::vector<double> ignoredMs;
    int finished = 0;
    bool burstOver = false;
    QElapsedTimer elapsed;
    double burstSeconds = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<SimClient>> members;
        elapsed.start();
        for (int i = 0; i < beating; ++i)
            members.push_back(
                std::make_unique<SimClient>(i, server.udpPort(), loginMs, heartbeatMs, finished));
        waitFor([&] { return int(loginMs.size()) == beating; }, elapsed);
        heartbeatMs.clear();
        for (const auto& member : members)
            member->beatUntil(&burstOver);
        std::vector<std::unique_ptr<SimClient>> newcomers;
        elapsed.start();
        for (int i = beating; i < beating + burst; ++i)
            newcomers.push_back(std::make_unique<SimClient>(i, server.udpPort(), burstLoginMs,
                                                            ignoredMs, finished));
        waitFor([&] { return int(burstLoginMs.size()) == burst; }, elapsed);
        burstSeconds = double(elapsed.nsecsElapsed()) / 1e9;
        burstOver = true;
    }
    state.counters["burst_logins_per_s"] = double(burstLoginMs.size()) / burstSeconds;
    state.counters["heartbeats_during_burst"] = double(heartbeatMs.size());
    state.counters["heartbeat_p99_ms"] = percentile(heartbeatMs, 0.99);
}

// One password hash as a new account or a renewed hash gets it: the login rate of a burst is
// at most the cores divided by this time.
void BM_Argon2idHash(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(HashPasswordArgon2id(QStringLiteral("pw1"), PasswordCost{}));
}

} // namespace

BENCHMARK(BM_Argon2idHash)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoginBurstDuringHeartbeats)
    ->Args({200, 200})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_LoginAndHeartbeats)
    ->Arg(1)
    ->Arg(200)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
