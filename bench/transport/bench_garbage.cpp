// A flood of garbage datagrams at the client: what it costs the GUI thread and whether memory
// stays flat. A socket on 127.0.0.1 plays the message server and sends each flood in bursts,
// each closed by a valid DR whose acknowledgement proves the burst has been handled.

#include "base/Settings.h"
#include "net/Dispatcher.h"
#include "net/LoginSession.h"
#include "net/Rudp.h"
#include "protocol/Codec.h"
#include "protocol/RudpPacket.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QTimer>
#include <QUdpSocket>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int DatagramsPerFlood = 10000;
constexpr int DatagramsPerBurst = 20; // well inside the socket receive buffer
const QHostAddress Loopback(QHostAddress::LocalHost);

// Resident memory of this process in kB (Linux).
qint64 ResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

QByteArray RandomBytes(QRandomGenerator& random, int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

QByteArray RandomSeq(QRandomGenerator& random)
{
    return RudpSeqText(random.bounded(100000000));
}

// One garbage datagram of a rotating kind: noise, too short, unknown type, stale DA, DR with
// noise, DR with a packed body that is not XML, DR framed but not packed.
QByteArray Garbage(QRandomGenerator& random, int index)
{
    switch (index % 7) {
    case 0:
        return RandomBytes(random, random.bounded(600));
    case 1:
        return RandomBytes(random, random.bounded(10));
    case 2:
        return "XX" + RandomSeq(random) + RandomBytes(random, 40);
    case 3:
        return "DA" + RandomSeq(random) + "0";
    case 4:
        return "DR" + RandomSeq(random) + RandomBytes(random, random.bounded(1, 600));
    case 5:
        return "DR" + RandomSeq(random) + '\x02' +
               PackBody(RandomBytes(random, 200), AppSettings().codecKey) + '\x03';
    default:
        return "DR" + RandomSeq(random) + '\x02' + QByteArray(32, '0') +
               RandomBytes(random, 300).toBase64() + '\x03';
    }
}

class Flood
{
public:
    Flood()
    {
        m_server.bind(Loopback, 0);
        Settings settings;
        settings.serverPort = m_server.localPort();
        SetAppSettings(settings);
        m_transport = std::make_unique<TDataModuleRudp>(RudpHooks{&m_clock, true, {}});
        m_dispatcher = std::make_unique<TMessageDispatcher>(*m_transport, m_session);
        m_transport->SendData("waiting"); // one message stays queued throughout
        send("BA000000000");
        // Made in advance, so the loop-gap figure holds the client's work and not ours.
        for (int i = 0; i < DatagramsPerFlood; ++i)
            m_garbage << Garbage(m_random, i);
        m_probe.setTimerType(Qt::PreciseTimer);
        m_probe.setInterval(1);
        QObject::connect(&m_probe, &QTimer::timeout, [this] { recordGap(); });
    }

    // Sends one flood; false when a burst was not handled within five seconds.
    bool run()
    {
        m_probe.start();
        m_sinceProbe.start();
        for (int sent = 0; sent < DatagramsPerFlood; sent += DatagramsPerBurst) {
            for (int i = 0; i < DatagramsPerBurst; ++i)
                send(m_garbage.at(sent + i));
            if (!closeBurst())
                return false;
        }
        m_probe.stop();
        return true;
    }

    bool healthy() const { return m_transport->isConnected() && m_transport->queueLength() == 1; }
    qint64 maxGapMs() const { return m_maxGapMs; }

private:
    void send(const QByteArray& datagram)
    {
        m_server.writeDatagram(datagram, Loopback, m_transport->localPort());
    }

    // A valid DR after the burst; its DA arrives once everything before it was handled.
    bool closeBurst()
    {
        const QByteArray seq = RudpSeqText(++m_burst);
        send("DR" + seq + "\x02\x03");
        const QByteArray expected = "DA" + seq + "0";
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            while (m_server.hasPendingDatagrams()) {
                if (m_server.receiveDatagram().data() == expected)
                    return true;
            }
        }
        return false;
    }

    void recordGap() { m_maxGapMs = qMax(m_maxGapMs, m_sinceProbe.restart()); }

    QUdpSocket m_server;
    ManualClock m_clock;
    LoginSession m_session;
    std::unique_ptr<TDataModuleRudp> m_transport;
    std::unique_ptr<TMessageDispatcher> m_dispatcher;
    QRandomGenerator m_random{20261212};
    QList<QByteArray> m_garbage;
    QTimer m_probe;
    QElapsedTimer m_sinceProbe;
    qint64 m_maxGapMs = 0;
    qint64 m_burst = 0;
};

void BM_GarbageFlood(benchmark::State& state)
{
    Flood flood;
    if (!flood.run()) { // warm-up: caches and allocator pools reach their working size
        state.SkipWithError("a burst was not handled");
        return;
    }
    const qint64 residentBefore = ResidentKb();
    for (auto _ : state) {
        if (!flood.run()) {
            state.SkipWithError("a burst was not handled");
            return;
        }
    }
    state.counters["rss_growth_kB"] = double(ResidentKb() - residentBefore);
    state.counters["max_loop_gap_ms"] = double(flood.maxGapMs());
    state.counters["healthy"] = flood.healthy() ? 1 : 0;
    state.counters["datagrams/s"] = benchmark::Counter(
        double(state.iterations()) * DatagramsPerFlood, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GarbageFlood)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
