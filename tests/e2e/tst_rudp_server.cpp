// The server side of the reliable UDP transport, driven by a plain UDP socket playing the
// client so every datagram can be checked.
#include "RudpPacket.h"
#include "RudpServer.h"
#include "ServerLog.h"

#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <deque>
#include <memory>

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

QTEST_GUILESS_MAIN(TestRudpServer)
#include "tst_rudp_server.moc"
