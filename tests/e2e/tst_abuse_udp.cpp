// The message server against hostile traffic from one other address: an attacker bound to
// 127.0.0.2 speaks the transport by hand while a member at 127.0.0.1 uses the real client.
// Each case ends by itself within seconds.
#include "E2eSupport.h"

#include "base/Gbk.h"
#include "base/Settings.h"
#include "protocol/Codec.h"
#include "protocol/RudpPacket.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QTest>
#include <QUdpSocket>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QHostAddress kAttacker(u"127.0.0.2"_s);

QByteArray framed(const QString& text)
{
    return '\x02' + PackBody(Gbk::encode(text), AppSettings().codecKey) + '\x03';
}

TXMLClientReceive unframed(const QByteArray& payload)
{
    return TXMLClientReceive(
        Gbk::decode(UnpackBody(payload.mid(1, payload.size() - 2), AppSettings().codecKey)));
}

// One socket of the attacker: every datagram it sends and receives is counted.
class RawPeer : public QObject
{
public:
    RawPeer(quint16 serverPort, bool acknowledges) : m_serverPort(serverPort), m_acks(acknowledges)
    {
        m_bound = m_socket.bind(kAttacker, 0);
        connect(&m_socket, &QUdpSocket::readyRead, this, [this] { readAll(); });
    }
    bool bound() const { return m_bound; }

    void send(const QByteArray& type, const QByteArray& seq, const QByteArray& payload)
    {
        const QByteArray datagram = RudpPacket{type, seq, payload}.toDatagram();
        bytesOut += datagram.size();
        m_socket.writeDatagram(datagram, QHostAddress::LocalHost, m_serverPort);
    }
    void hello() { send(RudpType::Hello, RudpNoSeq, RudpVersion); }

    qint64 bytesIn = 0;
    qint64 bytesOut = 0;
    QList<RudpPacket> received;

    QList<TXMLClientReceive> messages() const
    {
        QList<TXMLClientReceive> found;
        for (const RudpPacket& packet : received) {
            if (packet.type == RudpType::Data)
                found.append(unframed(packet.payload));
        }
        return found;
    }

private:
    void readAll()
    {
        while (m_socket.hasPendingDatagrams()) {
            const QByteArray datagram = m_socket.receiveDatagram().data();
            bytesIn += datagram.size();
            const auto packet = RudpPacket::parse(datagram);
            if (!packet)
                continue;
            received.append(*packet);
            if (m_acks && packet->type == RudpType::Data)
                send(RudpType::DataAck, packet->seq, RudpOk);
        }
    }

    QUdpSocket m_socket;
    quint16 m_serverPort;
    bool m_acks;
    bool m_bound = false;
};

QString loginText(const QString& name, const QString& password, int seq)
{
    TXMLClientSend login(u"LOGIN"_s);
    login.SetCid(QString());
    login.AddPara(u"uname"_s, name);
    login.AddPara(u"tool_name"_s, u"htep_lumo"_s);
    login.AddPara(u"tool_version"_s, u"2.00"_s);
    login.AddPara(u"upass"_s, password);
    login.AddPara(u"uip"_s, u"127.0.0.2"_s);
    login.AddPara(u"uport"_s, u"1"_s);
    return login.GetXmlWithSeq(FormatSeq(quint64(seq)));
}

} // namespace

class TestAbuseUdp : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void silentSourceGetsAtMostThreeTimesItsBytes();
    void handshakeFloodLeavesRoomForOthers();
    void loginFloodLeavesMemberIn();

private:
    std::unique_ptr<TestServer> m_server;
};

void TestAbuseUdp::init()
{
    m_server = std::make_unique<TestServer>();
    QVERIFY(m_server->start([](ServerConfig& config) {
        const ServerConfig defaults;
        config.maxPeersPerAddress = defaults.maxPeersPerAddress;
        config.loginBudget = defaults.loginBudget;
    }));
    // The attacker's address exists on loopback wherever 127.0.0.0/8 is routed there.
    QUdpSocket probe;
    if (!probe.bind(kAttacker, 0))
        QSKIP("127.0.0.2 cannot be bound on this machine");
}

void TestAbuseUdp::cleanup()
{
    m_server.reset();
}

// A forged source (it never acknowledges) sends one huge request for a session nobody holds and
// then a handshake twice a second: what it draws stays within three times what it sent, and
// the answer carries no more of its cid than a real cid's length.
void TestAbuseUdp::silentSourceGetsAtMostThreeTimesItsBytes()
{
    RawPeer forger(m_server->server->udpPort(), false);
    QVERIFY(forger.bound());
    forger.hello();
    TXMLClientSend beat(u"HEART_BEAT"_s);
    QString bogusCid; // random letters, so the codec's compression leaves it large
    for (int i = 0; i < 11000; ++i)
        bogusCid += QChar(u'A' + QRandomGenerator::global()->bounded(26));
    beat.SetCid(bogusCid);
    forger.send(RudpType::Data, "00000001", framed(beat.GetXmlWithSeq(u"00001"_s)));
    QElapsedTimer clock;
    clock.start();
    // Past the server's three sends of its answer and a little more.
    const int spanMs = (RudpServer::MaxSends + 1) * RudpServer::RetryDelayMs + 500;
    while (clock.elapsed() < spanMs) {
        QTest::qWait(500);
        forger.hello();
    }
    QTest::qWait(200);
    qInfo("the forged source sent %lld bytes and received %lld", forger.bytesOut, forger.bytesIn);
    QVERIFY(forger.bytesIn <= RudpServer::AmplificationFactor * forger.bytesOut);
    const QList<TXMLClientReceive> answers = forger.messages();
    QVERIFY(!answers.isEmpty());
    QCOMPARE(answers.first().GetRes(), u"4"_s);
    QVERIFY(answers.first().GetCid().size() <= 32);
}

// Handshakes from many ports of one address fill only that address's share of the table; the
// member at another address gets in, and the attacker, answering every refusal with a new
// handshake as the transport does, draws at most about one refusal a second.
void TestAbuseUdp::handshakeFloodLeavesRoomForOthers()
{
    const quint16 port = m_server->server->udpPort();
    std::vector<std::unique_ptr<RawPeer>> flood;
    for (int i = 0; i < 200; ++i) {
        flood.push_back(std::make_unique<RawPeer>(port, false));
        flood.back()->hello();
    }
    QTest::qWait(300);
    int admitted = 0;
    for (const auto& peer : flood)
        admitted += int(std::count_if(peer->received.cbegin(), peer->received.cend(),
                                      [](const RudpPacket& p) { return p.payload == RudpOk; }));
    QCOMPARE(admitted, m_server->server->config().maxPeersPerAddress);

    TestClient member;
    QCOMPARE(member.login(u"demo"_s, u"demo"_s), u"0"_s);

    RawPeer insistent(port, false);
    int refusals = 0;
    QElapsedTimer clock;
    clock.start();
    insistent.hello();
    qsizetype seen = 0;
    while (clock.elapsed() < 2000) {
        QTest::qWait(5);
        for (; seen < insistent.received.size(); ++seen) {
            if (insistent.received[seen].type == RudpType::HelloAnswer &&
                insistent.received[seen].payload != RudpOk) {
                ++refusals;
                insistent.send(RudpType::End, RudpNoSeq, {});
                insistent.hello();
            }
        }
        insistent.hello(); // and one more of its own every few milliseconds
    }
    qInfo("refusals drawn in 2 s: %d", refusals);
    QVERIFY(refusals >= 1);
    QVERIFY(refusals <= 3);
}

// Four hundred wrong passwords for the member's account from the attacker's address, sent at
// once over sixteen transport peers: the attacker's logins are refused at once past its budget,
// few of them are ever hashed, and the member at its own address logs in meanwhile.
void TestAbuseUdp::loginFloodLeavesMemberIn()
{
    const quint16 port = m_server->server->udpPort();
    const int peers = m_server->server->config().maxPeersPerAddress;
    std::vector<std::unique_ptr<RawPeer>> attackers;
    for (int i = 0; i < peers; ++i) {
        attackers.push_back(std::make_unique<RawPeer>(port, true));
        attackers.back()->hello();
    }
    QTest::qWait(200);
    constexpr int kGuesses = 400;
    for (int i = 0; i < kGuesses; ++i) {
        attackers[size_t(i % peers)]->send(RudpType::Data, RudpSeqText(i + 1),
                                           framed(loginText(u"demo"_s, u"guess%1"_s.arg(i), i)));
    }
    QElapsedTimer clock;
    clock.start();
    TestClient member;
    QCOMPARE(member.login(u"demo"_s, u"demo"_s), u"0"_s);
    qInfo("the member logged in after %lld ms", clock.elapsed());

    QHash<QString, int> answers;
    QVERIFY(QTest::qWaitFor(
        [&] {
            answers.clear();
            for (const auto& attacker : attackers) {
                for (const TXMLClientReceive& answer : attacker->messages())
                    ++answers[answer.GetRes()];
            }
            int total = 0;
            for (const int count : std::as_const(answers))
                total += count;
            return total == kGuesses;
        },
        20000));
    QCOMPARE(answers.value(u"0"_s), 0);
    // Only the account's allowance of failures from that address was ever checked, one more
    // that was under way when the allowance ran out, and one after each wait (1 s, 2 s, 4 s ...)
    // that ended while the flood was being answered: a few hashes, never hundreds.
    int afterWaits = 0;
    for (qint64 wait = 1000, waited = wait; waited <= clock.elapsed(); wait *= 2, waited += wait)
        ++afterWaits;
    const int checked = answers.value(u"102"_s);
    qInfo("%d guesses checked in %lld ms", checked, clock.elapsed());
    QVERIFY(checked <= LoginBudget{}.failuresBeforeWait + 1 + afterWaits);
    QCOMPARE(answers.value(u"1"_s), kGuesses - answers.value(u"102"_s));
}

QTEST_GUILESS_MAIN(TestAbuseUdp)
#include "tst_abuse_udp.moc"
