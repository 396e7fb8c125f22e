#include "base/Settings.h"
#include "net/Rudp.h"
#include "protocol/RudpPacket.h"

#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>

#include <memory>
#include <stdexcept>

namespace {

const QHostAddress Loopback(QHostAddress::LocalHost);

// A socket on 127.0.0.1 that plays the message server.
class FakeServer
{
public:
    FakeServer() { m_socket.bind(Loopback, 0); }

    quint16 port() const { return m_socket.localPort(); }

    // Sends one datagram to the client, from the server's address and port.
    void send(const QByteArray& datagram, quint16 clientPort)
    {
        m_socket.writeDatagram(datagram, Loopback, clientPort);
    }

    // The next datagram the client sent; empty after five seconds without one.
    QByteArray next()
    {
        if (!QTest::qWaitFor([this] { return m_socket.hasPendingDatagrams(); }, 5000))
            return {};
        return m_socket.receiveDatagram().data();
    }

    // What has already arrived, without running the event loop.
    QByteArray takeArrived()
    {
        return m_socket.hasPendingDatagrams() ? m_socket.receiveDatagram().data() : QByteArray();
    }

private:
    QUdpSocket m_socket;
};

// A hand-moved clock that counts how often the transport read it.
class ObservedClock final : public Clock
{
public:
    qint64 nowMs() const override
    {
        ++m_reads;
        return m_inner.nowMs();
    }
    void advanceMs(qint64 ms) { m_inner.advanceMs(ms); }
    int reads() const { return m_reads; }

private:
    ManualClock m_inner;
    mutable int m_reads = 0;
};

} // namespace

class TestRudp : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void packetFormat_data();
    void packetFormat();
    void firstDatagramIsHello();
    void headBlocksTheQueueUntilAcknowledged();
    void idleQueueSendsAtOnce();
    void oversizedDataIsRefusedNotQueued_data();
    void oversizedDataIsRefusedNotQueued();
    void serverNameIsLookedUpInTheBackground();
    void threeUnansweredSendsResetTheSession();
    void serverAnswers_data();
    void serverAnswers();
    void dataIsAcknowledgedBeforeHandedUp();
    void badInputDropsOnlyThatDatagram_data();
    void badInputDropsOnlyThatDatagram();
    void handlerErrorDoesNotStopTheNextMessage();
    void destructionSendsEnd();
    void realTimerDrivesTheSchedule();

private:
    void send(const QByteArray& datagram) { m_server->send(datagram, m_transport->localPort()); }
    void accept();
    void sendRoundTrip();
    void expectNothingElseSent();

    std::unique_ptr<FakeServer> m_server;
    ManualClock m_clock;
    std::unique_ptr<TDataModuleRudp> m_transport;
};

void TestRudp::init()
{
    m_server = std::make_unique<FakeServer>();
    Settings settings;
    settings.serverAddress = QStringLiteral("127.0.0.1");
    settings.serverPort = m_server->port();
    SetAppSettings(settings);
    m_transport = std::make_unique<TDataModuleRudp>(RudpHooks{&m_clock, true, {}});
}

void TestRudp::cleanup()
{
    m_transport.reset();
    m_server.reset();
}

// Consumes the opening BR and accepts the session.
void TestRudp::accept()
{
    QCOMPARE(m_server->next(), QByteArray("BR000000001.0"));
    send("BA000000000");
    QTRY_VERIFY(m_transport->isConnected());
}

// A server DR and its DA: everything the server sent before it has been handled by then.
void TestRudp::sendRoundTrip()
{
    send("DR77777777sync");
    QCOMPARE(m_server->next(), QByteArray("DA777777770"));
}

// The client sends a marker; if it is the next datagram, nothing else went out before it.
void TestRudp::expectNothingElseSent()
{
    m_transport->SendAck("99999999");
    QCOMPARE(m_server->next(), QByteArray("DA999999990"));
}

void TestRudp::packetFormat_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("seq");
    QTest::addColumn<QByteArray>("payload");

    QTest::newRow("hello") << QByteArray("BR000000001.0") << true << QByteArray("BR")
                           << QByteArray("00000000") << QByteArray("1.0");
    QTest::newRow("empty payload") << QByteArray("ER00000000") << true << QByteArray("ER")
                                   << QByteArray("00000000") << QByteArray();
    QTest::newRow("binary payload")
        << QByteArray("DR12345678\x02x\x03", 13) << true << QByteArray("DR")
        << QByteArray("12345678") << QByteArray("\x02x\x03", 3);
    QTest::newRow("nine bytes") << QByteArray("DA0000000") << false << QByteArray() << QByteArray()
                                << QByteArray();
    QTest::newRow("empty") << QByteArray() << false << QByteArray() << QByteArray() << QByteArray();
}

void TestRudp::packetFormat()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, valid);
    const std::optional<RudpPacket> packet = RudpPacket::parse(datagram);
    QCOMPARE(packet.has_value(), valid);
    if (!valid)
        return;
    QTEST(packet->type, "type");
    QTEST(packet->seq, "seq");
    QTEST(packet->payload, "payload");
    QCOMPARE(packet->toDatagram(), datagram);
}

void TestRudp::firstDatagramIsHello()
{
    QVERIFY(m_transport->localPort() != 0);
    QCOMPARE(m_transport->timerInterval(), 2000);
    QCOMPARE(m_server->next(), QByteArray("BR000000001.0"));

    // Queued data waits while the session is down; every tick asks again.
    m_transport->SendData("early");
    m_transport->TransmitTick();
    QCOMPARE(m_server->next(), QByteArray("BR000000001.0"));
    m_transport->TransmitTick();
    QCOMPARE(m_server->next(), QByteArray("BR000000001.0"));

    send("BA000000000");
    QTRY_COMPARE(m_transport->timerInterval(), 500);
    m_transport->TransmitTick();
    QCOMPARE(m_server->next(), QByteArray("DR00000001early"));
}

void TestRudp::headBlocksTheQueueUntilAcknowledged()
{
    accept();
    m_transport->SendData("one");
    m_transport->SendData("two");
    QCOMPARE(m_server->next(), QByteArray("DR00000001one"));

    m_transport->TransmitTick(); // the head is in flight: the second waits
    expectNothingElseSent();

    send("DA000000010");
    QTRY_COMPARE(m_transport->queueLength(), 1);
    m_transport->TransmitTick();
    QCOMPARE(m_server->next(), QByteArray("DR00000002two"));
}

// Nothing in flight: a packet goes out without waiting for a tick, and so does the next one
// once the head is acknowledged. Only the repeats wait for the timer.
void TestRudp::idleQueueSendsAtOnce()
{
    accept();
    m_transport->SendData("one");
    QCOMPARE(m_server->takeArrived(), QByteArray("DR00000001one"));
    m_transport->SendData("two");
    expectNothingElseSent();
    send("DA000000010");
    QCOMPARE(m_server->next(), QByteArray("DR00000002two"));
    QCOMPARE(m_transport->queueLength(), 1);

    // A packet queued before the session opens goes out with the accepting BA.
    m_transport.reset();
    QCOMPARE(m_server->next(), QByteArray("ER00000000"));
    m_transport = std::make_unique<TDataModuleRudp>(RudpHooks{&m_clock, true, {}});
    m_transport->SendData("early");
    accept();
    QCOMPARE(m_server->next(), QByteArray("DR00000001early"));
}

void TestRudp::oversizedDataIsRefusedNotQueued_data()
{
    QTest::addColumn<qsizetype>("payloadSize");
    QTest::addColumn<bool>("queued");
    const qsizetype largest = RudpPacket::MaxDatagramSize - RudpPacket::HeaderSize;
    QTest::newRow("largest the server takes") << largest << true;
    QTest::newRow("one byte more") << largest + 1 << false;
    QTest::newRow("far more") << largest * 4 << false;
}

// The server drops a datagram above its limit without a DA: such a payload is refused at once,
// and what is queued after it goes out as usual.
void TestRudp::oversizedDataIsRefusedNotQueued()
{
    QFETCH(qsizetype, payloadSize);
    QFETCH(bool, queued);
    accept();
    const QByteArray payload(payloadSize, 'x');
    QCOMPARE(m_transport->SendData(payload), queued);
    if (queued) {
        QCOMPARE(m_server->next(), "DR00000001" + payload);
        send("DA000000010");
        QTRY_COMPARE(m_transport->queueLength(), 0);
    }
    QCOMPARE(m_transport->queueLength(), 0);
    QVERIFY(m_transport->SendData("next"));
    QCOMPARE(m_server->next(), QByteArray(queued ? "DR00000002next" : "DR00000001next"));
}

// A server given by name is looked up once, without blocking the ticks; until the answer
// nothing is sent, and a failed lookup is asked again by the next tick.
void TestRudp::serverNameIsLookedUpInTheBackground()
{
    QCOMPARE(m_server->next(), QByteArray("BR000000001.0")); // from the transport of init()
    m_transport.reset();
    QCOMPARE(m_server->next(), QByteArray("ER00000000"));

    Settings settings = AppSettings();
    settings.serverAddress = QStringLiteral("velamo-server.invalid");
    SetAppSettings(settings);
    QList<std::function<void(const QList<QHostAddress>&)>> lookups;
    RudpHooks hooks{&m_clock, true, {}};
    hooks.lookupHost = [&](const QString& host, auto done) {
        QCOMPARE(host, QStringLiteral("velamo-server.invalid"));
        lookups << done;
    };
    m_transport = std::make_unique<TDataModuleRudp>(hooks);
    m_transport->SendData("queued");
    for (int tick = 0; tick < 5; ++tick)
        m_transport->TransmitTick();
    QCOMPARE(lookups.size(), 1);

    lookups.takeFirst()({});
    m_transport->TransmitTick();
    QCOMPARE(lookups.size(), 1);

    lookups.takeFirst()({Loopback});
    QCOMPARE(m_server->next(), QByteArray("BR000000001.0")); // the first datagram at all
    send("BA000000000");
    QCOMPARE(m_server->next(), QByteArray("DR00000001queued"));
    m_transport->TransmitTick();
    QVERIFY(lookups.isEmpty());
}

void TestRudp::threeUnansweredSendsResetTheSession()
{
    accept();
    m_transport->SendData("x");
    m_transport->TransmitTick();
    QCOMPARE(m_server->next(), QByteArray("DR00000001x"));

    m_clock.advanceMs(1999);
    m_transport->TransmitTick(); // not due yet
    expectNothingElseSent();

    m_clock.advanceMs(1);
    m_transport->TransmitTick();
    QCOMPARE(m_server->next(), QByteArray("DR00000002x"));
    m_clock.advanceMs(2000);
    m_transport->TransmitTick();
    QCOMPARE(m_server->next(), QByteArray("DR00000003x"));

    m_clock.advanceMs(2000);
    m_transport->TransmitTick();
    QCOMPARE(m_server->next(), QByteArray("ER00000000"));
    QCOMPARE(m_server->next(), QByteArray("BR000000001.0"));
    QVERIFY(!m_transport->isConnected());
    QCOMPARE(m_transport->queueLength(), 1);
    QCOMPARE(m_transport->timerInterval(), 500); // stays short once a session was accepted

    // The same packet starts again, numbered from 1, in the new session.
    send("BA000000000");
    QTRY_VERIFY(m_transport->isConnected());
    m_transport->TransmitTick();
    QCOMPARE(m_server->next(), QByteArray("DR00000001x"));
}

// The head has been sent twice (00000001, 00000002) when the server answers.
void TestRudp::serverAnswers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("queueAfter");
    QTest::addColumn<bool>("reset");

    QTest::newRow("DA of the latest send removes the head")
        << QByteArray("DA000000020") << 0 << false;
    QTest::newRow("DA of an earlier send is ignored") << QByteArray("DA000000010") << 1 << false;
    QTest::newRow("DA of an unknown send is ignored") << QByteArray("DA000000090") << 1 << false;
    QTest::newRow("DA with payload 1 resets") << QByteArray("DA000000021") << 1 << true;
    QTest::newRow("refusing BA resets") << QByteArray("BA000000001") << 1 << true;
    QTest::newRow("accepting BA changes nothing") << QByteArray("BA000000000") << 1 << false;
}

void TestRudp::serverAnswers()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, queueAfter);
    QFETCH(bool, reset);

    accept();
    m_transport->SendData("x");
    m_transport->TransmitTick();
    QCOMPARE(m_server->next(), QByteArray("DR00000001x"));
    m_clock.advanceMs(2000);
    m_transport->TransmitTick();
    QCOMPARE(m_server->next(), QByteArray("DR00000002x"));

    send(answer);
    if (reset) {
        QCOMPARE(m_server->next(), QByteArray("ER00000000"));
        QCOMPARE(m_server->next(), QByteArray("BR000000001.0"));
        QVERIFY(!m_transport->isConnected());
        QCOMPARE(m_transport->queueLength(), queueAfter);
        // The head gets its full three sends in the next session, numbered from 1.
        send("BA000000000");
        QTRY_VERIFY(m_transport->isConnected());
        for (const char* seq : {"00000001", "00000002", "00000003"}) {
            m_transport->TransmitTick();
            QCOMPARE(m_server->next(), "DR" + QByteArray(seq) + "x");
            m_clock.advanceMs(2000);
        }
        return;
    }
    sendRoundTrip();
    QVERIFY(m_transport->isConnected());
    QCOMPARE(m_transport->queueLength(), queueAfter);
}

void TestRudp::dataIsAcknowledgedBeforeHandedUp()
{
    QList<QByteArray> handedUp;
    QList<QByteArray> ackSeenFirst;
    m_transport->setDataHandler([&](const QByteArray& payload) {
        handedUp << payload;
        ackSeenFirst << m_server->takeArrived();
    });
    accept();

    send("DR12345678hello");
    QTRY_COMPARE(handedUp.size(), 1);
    QCOMPARE(handedUp.first(), QByteArray("hello"));
    QCOMPARE(ackSeenFirst.first(), QByteArray("DA123456780"));

    // A repeated DR is acknowledged and handed up again: no duplicate check.
    send("DR12345678hello");
    QTRY_COMPARE(handedUp.size(), 2);
    QCOMPARE(ackSeenFirst.last(), QByteArray("DA123456780"));
}

void TestRudp::badInputDropsOnlyThatDatagram_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("fromStranger");

    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("nine bytes") << QByteArray("DR0000000") << false;
    QTest::newRow("unknown type") << QByteArray("XX00000001hello") << false;
    QTest::newRow("lower-case type") << QByteArray("dr00000001hello") << false;
    QTest::newRow("client-only type") << QByteArray("BR000000001.0") << false;
    QTest::newRow("binary noise") << QByteArray("\xff\x00\x01\x02garbage!!", 13) << false;
    QTest::newRow("reset from a stranger") << QByteArray("DA000000011") << true;
    QTest::newRow("data from a stranger") << QByteArray("DR00000001evil") << true;
}

void TestRudp::badInputDropsOnlyThatDatagram()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, fromStranger);

    QList<QByteArray> handedUp;
    m_transport->setDataHandler([&](const QByteArray& payload) { handedUp << payload; });
    accept();
    m_transport->SendData("x");
    m_transport->TransmitTick();
    QCOMPARE(m_server->next(), QByteArray("DR00000001x"));

    if (fromStranger) {
        QUdpSocket stranger;
        stranger.writeDatagram(datagram, Loopback, m_transport->localPort());
    } else {
        send(datagram);
    }
    send("DR00000042good");
    QCOMPARE(m_server->next(), QByteArray("DA000000420"));
    QCOMPARE(handedUp, QList<QByteArray>{"good"});
    QVERIFY(m_transport->isConnected());
    QCOMPARE(m_transport->queueLength(), 1);
}

void TestRudp::handlerErrorDoesNotStopTheNextMessage()
{
    int calls = 0;
    m_transport->setDataHandler([&](const QByteArray& payload) {
        ++calls;
        if (payload == "bad")
            throw std::runtime_error("handler failed");
    });
    accept();
    send("DR00000001bad");
    send("DR00000002good");
    QCOMPARE(m_server->next(), QByteArray("DA000000010"));
    QCOMPARE(m_server->next(), QByteArray("DA000000020"));
    QTRY_COMPARE(calls, 2);
}

void TestRudp::destructionSendsEnd()
{
    accept();
    m_transport.reset();
    QCOMPARE(m_server->next(), QByteArray("ER00000000"));
}

// Without the test hooks TickTimer runs by itself: BR every 2 seconds, then data within 500 ms.
// The transport's own timer, not the test, repeats the handshake and the unanswered head; the
// head's repeat still waits for its retry delay on the clock. The clock counts its readings, so
// the test can wait until a tick has looked at the schedule instead of waiting for time.
void TestRudp::realTimerDrivesTheSchedule()
{
    QCOMPARE(m_server->next(), QByteArray("BR000000001.0")); // from the manual transport
    m_transport.reset();
    QCOMPARE(m_server->next(), QByteArray("ER00000000"));
    ObservedClock clock;
    m_transport = std::make_unique<TDataModuleRudp>(RudpHooks{&clock, false, {}});
    QCOMPARE(m_server->next(), QByteArray("BR000000001.0"));
    QCOMPARE(m_transport->timerInterval(), TDataModuleRudp::HandshakeIntervalMs);
    QCOMPARE(m_server->next(), QByteArray("BR000000001.0")); // repeated by the timer alone

    send("BA000000000");
    QTRY_VERIFY(m_transport->isConnected());
    QCOMPARE(m_transport->timerInterval(), TDataModuleRudp::SessionIntervalMs);
    m_transport->SendData("auto");
    QCOMPARE(m_server->next(), QByteArray("DR00000001auto"));

    const int readsAfterSend = clock.reads();
    QTRY_VERIFY(clock.reads() > readsAfterSend); // a tick found the head not yet due
    expectNothingElseSent();
    clock.advanceMs(TDataModuleRudp::RetryDelayMs);
    QCOMPARE(m_server->next(), QByteArray("DR00000002auto"));
    m_transport.reset(); // before the clock it reads goes away
}

QTEST_GUILESS_MAIN(TestRudp)
#include "tst_rudp.moc"
