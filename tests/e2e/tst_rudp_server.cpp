// The server side of the reliable UDP transport, driven by a plain UDP socket playing the
// client so every datagram can be checked.
#include "RudpServer.h"
#include "ServerLog.h"
#include "protocol/RudpPacket.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <deque>
#include <memory>
#include <vector>

class TestRudpServer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void handshakeIsAccepted();
    void dataWithoutHandshakeAskForANewOne();
    void dataIsAcknowledgedAndHandledOnce();
    void sendsAreStopAndWait();
    void silentClientIsGivenUp();
    void limitsRefuseWithoutHarm();
    void endForgetsThePeer();
    void repeatedHandshakeNeverRearms();
    void silentPeerDrawsAtMostThreeTimesItsBytes();
    void oneAddressHoldsItsShare();
    void handshakesLiveApartFromEstablishedPeers();
    void floodWaitsBehindOtherAddresses();

private:
    void peerSends(const QByteArray& type, const QByteArray& seq, const QByteArray& payload);
    RudpPacket nextAtPeer();
    bool peerHearsNothingFor(int ms);
    Endpoint peerEndpoint() const;

    std::unique_ptr<RudpServer> m_server;
    QUdpSocket m_peer;
    std::deque<RudpPacket> m_atPeer;
    QList<QByteArray> m_handled;
};

void TestRudpServer::init()
{
    SetLogQuiet(true);
    m_server = std::make_unique<RudpServer>(RudpServer::Limits{10, 2, 1000, 60000});
    QString error;
    QVERIFY2(m_server->bind(QHostAddress::LocalHost, 0, &error), qPrintable(error));
    m_server->setMessageHandler(
        [this](const Endpoint&, const QByteArray& payload) { m_handled.append(payload); });
    QVERIFY(m_peer.bind(QHostAddress::LocalHost, 0));
    connect(&m_peer, &QUdpSocket::readyRead, this, [this] {
        while (m_peer.hasPendingDatagrams()) {
            if (const auto packet = RudpPacket::parse(m_peer.receiveDatagram().data()))
                m_atPeer.push_back(*packet);
        }
    });
}

void TestRudpServer::cleanup()
{
    m_server.reset();
    m_peer.close();
    m_atPeer.clear();
    m_handled.clear();
}

void TestRudpServer::peerSends(const QByteArray& type, const QByteArray& seq,
                               const QByteArray& payload)
{
    m_peer.writeDatagram(RudpPacket{type, seq, payload}.toDatagram(), QHostAddress::LocalHost,
                         m_server->localPort());
}

RudpPacket TestRudpServer::nextAtPeer()
{
    if (!QTest::qWaitFor([this] { return !m_atPeer.empty(); }, 5000))
        return RudpPacket{"--", "--------", {}};
    RudpPacket packet = m_atPeer.front();
    m_atPeer.pop_front();
    return packet;
}

bool TestRudpServer::peerHearsNothingFor(int ms)
{
    return !QTest::qWaitFor([this] { return !m_atPeer.empty(); }, ms);
}

Endpoint TestRudpServer::peerEndpoint() const
{
    return Endpoint{QHostAddress::LocalHost, m_peer.localPort()};
}

void TestRudpServer::handshakeIsAccepted()
{
    peerSends(RudpType::Hello, RudpNoSeq, RudpVersion);
    const RudpPacket answer = nextAtPeer();
    QCOMPARE(answer.type, RudpType::HelloAnswer);
    QCOMPARE(answer.payload, RudpOk);
}

void TestRudpServer::dataWithoutHandshakeAskForANewOne()
{
    peerSends(RudpType::Data, "00000001", "hello");
    const RudpPacket answer = nextAtPeer();
    QCOMPARE(answer.type, RudpType::DataAck);
    QCOMPARE(answer.seq, QByteArray("00000001"));
    QCOMPARE(answer.payload, QByteArray("1")); // the client resets and shakes hands again
    QVERIFY(m_handled.isEmpty());
}

void TestRudpServer::dataIsAcknowledgedAndHandledOnce()
{
    peerSends(RudpType::Hello, RudpNoSeq, RudpVersion);
    QCOMPARE(nextAtPeer().type, RudpType::HelloAnswer);
    peerSends(RudpType::Data, "00000001", "request A");
    const RudpPacket ack = nextAtPeer();
    QCOMPARE(ack.type, RudpType::DataAck);
    QCOMPARE(ack.seq, QByteArray("00000001"));
    QCOMPARE(ack.payload, RudpOk);
    // The client missed the DA and repeats the packet under a new sequence.
    peerSends(RudpType::Data, "00000002", "request A");
    QCOMPARE(nextAtPeer().seq, QByteArray("00000002"));
    peerSends(RudpType::Data, "00000003", "request B");
    QCOMPARE(nextAtPeer().seq, QByteArray("00000003"));
    QCOMPARE(m_handled, (QList<QByteArray>{"request A", "request B"}));
}

void TestRudpServer::sendsAreStopAndWait()
{
    peerSends(RudpType::Hello, RudpNoSeq, RudpVersion);
    QCOMPARE(nextAtPeer().type, RudpType::HelloAnswer);
    QVERIFY(m_server->send(peerEndpoint(), "first"));
    QVERIFY(m_server->send(peerEndpoint(), "second"));
    const RudpPacket first = nextAtPeer();
    QCOMPARE(first.type, RudpType::Data);
    QCOMPARE(first.payload, QByteArray("first"));
    QVERIFY(peerHearsNothingFor(300));                // the second waits for the first's DA
    peerSends(RudpType::DataAck, "99999999", RudpOk); // not the packet in flight
    QVERIFY(peerHearsNothingFor(300));
    peerSends(RudpType::DataAck, first.seq, RudpOk);
    const RudpPacket second = nextAtPeer();
    QCOMPARE(second.payload, QByteArray("second"));
    QVERIFY(second.seq != first.seq);
}

void TestRudpServer::silentClientIsGivenUp()
{
    QSignalSpy lost(m_server.get(), &RudpServer::peerLost);
    peerSends(RudpType::Hello, RudpNoSeq, RudpVersion);
    QCOMPARE(nextAtPeer().type, RudpType::HelloAnswer);
    // What the peer sent leaves room for the server's three sends of its notice.
    peerSends(RudpType::Data, "00000001", "a request of the peer");
    QCOMPARE(nextAtPeer().type, RudpType::DataAck);
    QVERIFY(m_server->send(peerEndpoint(), "notice"));
    QByteArrayList sequences;
    for (int i = 0; i < RudpServer::MaxSends; ++i) {
        const RudpPacket sent = nextAtPeer();
        QCOMPARE(sent.payload, QByteArray("notice"));
        sequences.append(sent.seq);
    }
    QCOMPARE(QSet<QByteArray>(sequences.begin(), sequences.end()).size(), RudpServer::MaxSends);
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 5000);
    QCOMPARE(m_server->peerCount(), 0);
    QVERIFY(!m_server->send(peerEndpoint(), "too late"));
    QVERIFY(peerHearsNothingFor(300));
}

void TestRudpServer::limitsRefuseWithoutHarm()
{
    peerSends(RudpType::Hello, RudpNoSeq, RudpVersion);
    QCOMPARE(nextAtPeer().type, RudpType::HelloAnswer);
    // A datagram over the size limit is dropped unanswered; the next one is served.
    peerSends(RudpType::Data, "00000001", QByteArray(2000, 'x'));
    QVERIFY(peerHearsNothingFor(300));
    peerSends(RudpType::Data, "00000002", "small");
    QCOMPARE(nextAtPeer().seq, QByteArray("00000002"));
    // The queue of one peer holds two messages here.
    QVERIFY(m_server->send(peerEndpoint(), "one"));
    QVERIFY(m_server->send(peerEndpoint(), "two"));
    QVERIFY(!m_server->send(peerEndpoint(), "three"));
    // A datagram shorter than the header is ignored.
    m_peer.writeDatagram("DR0001", QHostAddress::LocalHost, m_server->localPort());
    QCOMPARE(nextAtPeer().payload, QByteArray("one"));
}

void TestRudpServer::endForgetsThePeer()
{
    peerSends(RudpType::Hello, RudpNoSeq, RudpVersion);
    QCOMPARE(nextAtPeer().type, RudpType::HelloAnswer);
    peerSends(RudpType::End, RudpNoSeq, {});
    QTRY_COMPARE(m_server->peerCount(), 0);
    peerSends(RudpType::Data, "00000001", "after the end");
    QCOMPARE(nextAtPeer().payload, QByteArray("1"));
}

// A peer that keeps shaking hands but never acknowledges gets the head of its queue three
// times in all, not three times after each handshake.
void TestRudpServer::repeatedHandshakeNeverRearms()
{
    peerSends(RudpType::Hello, RudpNoSeq, RudpVersion);
    QCOMPARE(nextAtPeer().type, RudpType::HelloAnswer);
    peerSends(RudpType::Data, "00000001", "a request of the peer");
    QCOMPARE(nextAtPeer().type, RudpType::DataAck);
    QVERIFY(m_server->send(peerEndpoint(), "notice"));
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < (RudpServer::MaxSends + 1) * RudpServer::RetryDelayMs) {
        QTest::qWait(400);
        peerSends(RudpType::Hello, RudpNoSeq, RudpVersion);
    }
    QTest::qWait(200);
    const auto sends = std::count_if(m_atPeer.cbegin(), m_atPeer.cend(),
                                     [](const RudpPacket& p) { return p.type == RudpType::Data; });
    QCOMPARE(int(sends), RudpServer::MaxSends);
}

// Until a peer acknowledges one of its DRs, the server sends it at most three times the bytes
// it heard from it; the first acknowledgement shows the peer is really there and lifts that.
void TestRudpServer::silentPeerDrawsAtMostThreeTimesItsBytes()
{
    peerSends(RudpType::Hello, RudpNoSeq, RudpVersion); // 13 bytes
    QCOMPARE(nextAtPeer().type, RudpType::HelloAnswer);
    QVERIFY(m_server->send(peerEndpoint(), QByteArray(200, 'x')));
    QVERIFY(peerHearsNothingFor(300)); // 210 bytes would be far more than 3 x 13
    peerSends(RudpType::Data, "00000001", QByteArray(80, 'r')); // now 103 bytes heard
    QCOMPARE(nextAtPeer().type, RudpType::DataAck);
    const RudpPacket big = nextAtPeer(); // its next send fits: 11 + 11 + 210 <= 309
    QCOMPARE(big.payload.size(), 200);
    peerSends(RudpType::DataAck, big.seq, RudpOk);
    QVERIFY(m_server->send(peerEndpoint(), QByteArray(900, 'y')));
    QCOMPARE(nextAtPeer().payload.size(), 900);
}

// One address holds at most its share of handshakes; its handshakes beyond are refused at most
// once a second, and another address is let in.
void TestRudpServer::oneAddressHoldsItsShare()
{
    m_server =
        std::make_unique<RudpServer>(RudpServer::Limits{10, 2, 1000, 60000, 2, 4096, 2, 10000});
    QString error;
    QVERIFY2(m_server->bind(QHostAddress::LocalHost, 0, &error), qPrintable(error));
    const QHostAddress attacker(QStringLiteral("127.0.0.2"));
    std::vector<std::unique_ptr<QUdpSocket>> sockets;
    int accepted = 0;
    int refused = 0;
    for (int i = 0; i < 5; ++i) {
        auto socket = std::make_unique<QUdpSocket>();
        if (!socket->bind(attacker, 0))
            QSKIP("127.0.0.2 cannot be bound on this machine");
        connect(socket.get(), &QUdpSocket::readyRead, this, [&, s = socket.get()] {
            while (s->hasPendingDatagrams()) {
                const auto packet = RudpPacket::parse(s->receiveDatagram().data());
                if (packet && packet->type == RudpType::HelloAnswer)
                    ++(packet->payload == RudpOk ? accepted : refused);
            }
        });
        for (int repeat = 0; repeat < 3; ++repeat)
            socket->writeDatagram(RudpPacket{RudpType::Hello, RudpNoSeq, RudpVersion}.toDatagram(),
                                  QHostAddress::LocalHost, m_server->localPort());
        sockets.push_back(std::move(socket));
    }
    QTRY_COMPARE(refused, 1);
    QTRY_COMPARE(accepted, 2 * 3); // the two admitted peers had each handshake answered
    QCOMPARE(m_server->peerCount(), 2);
    peerSends(RudpType::Hello, RudpNoSeq, RudpVersion);
    const RudpPacket answer = nextAtPeer();
    QCOMPARE(answer.payload, RudpOk);
    QCOMPARE(refused, 1);
}

// Handshakes that never log in live apart: when their space is full the oldest makes room, and
// after their lifetime they are gone, while an established peer stays; one address holds at
// most its share of established peers.
void TestRudpServer::handshakesLiveApartFromEstablishedPeers()
{
    m_server = std::make_unique<RudpServer>(RudpServer::Limits{10, 2, 1000, 60000, 1, 3, 10, 400});
    QString error;
    QVERIFY2(m_server->bind(QHostAddress::LocalHost, 0, &error), qPrintable(error));
    peerSends(RudpType::Hello, RudpNoSeq, RudpVersion);
    QCOMPARE(nextAtPeer().payload, RudpOk);
    QVERIFY(m_server->establish(peerEndpoint()));
    std::vector<std::unique_ptr<QUdpSocket>> strangers;
    for (int i = 0; i < 5; ++i) {
        strangers.push_back(std::make_unique<QUdpSocket>());
        QVERIFY(strangers.back()->bind(QHostAddress::LocalHost, 0));
        strangers.back()->writeDatagram(
            RudpPacket{RudpType::Hello, RudpNoSeq, RudpVersion}.toDatagram(),
            QHostAddress::LocalHost, m_server->localPort());
    }
    // The member and the three newest handshakes.
    QTRY_COMPARE(m_server->peerCount(), 4);
    // A second established peer of the same address is not kept: it stays a handshake.
    const Endpoint stranger{QHostAddress::LocalHost, strangers.back()->localPort()};
    QVERIFY(!m_server->establish(stranger));
    QTRY_COMPARE(m_server->peerCount(), 1);
    QVERIFY(m_server->send(peerEndpoint(), "still here"));
    QCOMPARE(nextAtPeer().payload, QByteArray("still here"));
}

// A hundred datagrams from one address are already waiting when a member's one datagram from
// another address comes: the member's is handled within the first turns, not after the flood.
void TestRudpServer::floodWaitsBehindOtherAddresses()
{
    QUdpSocket attacker;
    if (!attacker.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0))
        QSKIP("127.0.0.2 cannot be bound on this machine");
    const auto attackerSends = [&](const QByteArray& type, const QByteArray& seq,
                                   const QByteArray& payload) {
        attacker.writeDatagram(RudpPacket{type, seq, payload}.toDatagram(), QHostAddress::LocalHost,
                               m_server->localPort());
    };
    attackerSends(RudpType::Hello, RudpNoSeq, RudpVersion);
    peerSends(RudpType::Hello, RudpNoSeq, RudpVersion);
    QCOMPARE(nextAtPeer().type, RudpType::HelloAnswer);
    QTRY_COMPARE(m_server->peerCount(), 2);

    // Sent back to back, with no event handled meanwhile: all of it waits in the socket.
    constexpr int kFlood = 100;
    for (int i = 0; i < kFlood; ++i)
        attackerSends(RudpType::Data, RudpSeqText(i + 1), "flood " + QByteArray::number(i));
    peerSends(RudpType::Data, "00000001", "member");

    QTRY_COMPARE(m_handled.size(), kFlood + 1);
    const qsizetype memberAt = m_handled.indexOf("member");
    QVERIFY2(
        memberAt < 2 * RudpServer::DatagramsPerTurn,
        qPrintable(
            QStringLiteral("the member's datagram was handled as number %1").arg(memberAt + 1)));
    // The flood itself is handled in the order it came.
    QList<QByteArray> flood = m_handled;
    flood.removeAt(memberAt);
    for (int i = 0; i < kFlood; ++i)
        QCOMPARE(flood[i], "flood " + QByteArray::number(i));
}

QTEST_GUILESS_MAIN(TestRudpServer)
#include "tst_rudp_server.moc"
