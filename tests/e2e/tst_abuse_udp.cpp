// The message server against hostile traffic from one other address: an attacker bound to
// 127.0.0.2 speaks the transport by hand while a member at 127.0.0.1 uses the real client.
// Each case ends by itself within seconds.
#include "E2eSupport.h"

#include "net/HtepBuilders.h"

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
    RawPeer(quint16 serverPort, bool acknowledges, const QHostAddress& from = kAttacker)
        : m_serverPort(serverPort), m_acks(acknowledges)
    {
        m_bound = m_socket.bind(from, 0);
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

    // The answers to handshakes: "0" admitted, "1" refused.
    int helloAnswers(const QByteArray& payload) const
    {
        return int(std::count_if(received.cbegin(), received.cend(), [&](const RudpPacket& p) {
            return p.type == RudpType::HelloAnswer && p.payload == payload;
        }));
    }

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

QHostAddress loopback(int last)
{
    return QHostAddress(u"127.0.0.%1"_s.arg(last));
}

// Sends a heartbeat from each member and waits for every answer; true when all came back "0".
bool allHeartbeatsAnswered(const std::vector<std::unique_ptr<TestClient>>& members)
{
    std::vector<int> before;
    for (const auto& member : members) {
        before.push_back(member->count(u"HEART_BEAT_RESP"_s));
        member->send([](const QString& cid) { return BuildHeartBeat(cid); });
    }
    const bool answered = QTest::qWaitFor(
        [&] {
            for (size_t i = 0; i < members.size(); ++i) {
                if (members[i]->count(u"HEART_BEAT_RESP"_s) <= before[i])
                    return false;
            }
            return true;
        },
        10000);
    return answered && std::all_of(members.cbegin(), members.cend(), [](const auto& member) {
               return member->last(u"HEART_BEAT_RESP"_s)->GetRes() == u"0"_s;
           });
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
    void membersBehindOneAddressLogIn();
    void strangersHandshakesNeverDisplaceMembers();
    void oneAccountFromManyAddressesKeepsItsShare();
    void profilesOfOthersStayHidden();
    void chatSpamLeavesHeartbeatsAndFriendsThrough();

private:
    // A new server with the default limits, and more changed.
    bool restart(const std::function<void(ServerConfig&)>& more = {});

    std::unique_ptr<TestServer> m_server;
};

bool TestAbuseUdp::restart(const std::function<void(ServerConfig&)>& more)
{
    m_server.reset();
    m_server = std::make_unique<TestServer>();
    return m_server->start([&](ServerConfig& config) {
        const ServerConfig defaults;
        config.maxPeersPerAddress = defaults.maxPeersPerAddress;
        config.loginBudget = defaults.loginBudget;
        if (more)
            more(config);
    });
}

void TestAbuseUdp::init()
{
    QVERIFY(restart());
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
    QCOMPARE(admitted, m_server->server->config().handshakesPerAddress);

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
    // The attacker's peers never log in: kept for the whole case, however slow the machine.
    QVERIFY(restart([](ServerConfig& config) { config.handshakeLifetimeSecs = 120; }));
    const quint16 port = m_server->server->udpPort();
    const int peers = m_server->server->config().handshakesPerAddress;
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

// Forty members behind one NAT address log in one after another with the default limits (the
// 17th and the 21st were once refused) and all stay connected; their correct passwords write
// no line a ban filter reads, and one wrong password from that address writes exactly one.
void TestAbuseUdp::membersBehindOneAddressLogIn()
{
    constexpr int kMembers = 40;
    AccountStore accounts = m_server->server->accounts();
    for (int i = 0; i < kMembers; ++i)
        accounts.addUser(u"member%1"_s.arg(i), u"pw%1"_s.arg(i), QString());
    LogCapture log;
    std::vector<std::unique_ptr<TestClient>> members;
    for (int i = 0; i < kMembers; ++i) {
        members.push_back(std::make_unique<TestClient>());
        QCOMPARE(members.back()->login(u"member%1"_s.arg(i), u"pw%1"_s.arg(i)), u"0"_s);
    }
    QCOMPARE(log.count("login failed"), 0);
    QCOMPARE(log.count("held back"), 0);
    QVERIFY(allHeartbeatsAnswered(members));

    TestClient guesser;
    QCOMPARE(guesser.login(u"demo"_s, u"wrong"_s), u"102"_s);
    QCOMPARE(log.count("login failed from 127.0.0.1 for \"demo\": wrong password"), 1);
    QCOMPARE(log.count("login failed"), 1);
}

// Strangers shake hands from eight addresses, far more than the space of handshakes holds: the
// members logged in keep their peers, a member logging in meanwhile gets in, and the strangers'
// handshakes are forgotten after their lifetime, which makes room at their address again.
void TestAbuseUdp::strangersHandshakesNeverDisplaceMembers()
{
    QVERIFY(restart([](ServerConfig& config) {
        config.maxHandshakes = 64;
        config.handshakeLifetimeSecs = 3;
    }));
    std::vector<std::unique_ptr<TestClient>> members;
    for (int i = 0; i < 3; ++i) {
        members.push_back(std::make_unique<TestClient>());
        QCOMPARE(members.back()->login(u"demo"_s, u"demo"_s), u"0"_s);
    }
    const quint16 port = m_server->server->udpPort();
    const int perAddress = m_server->server->config().handshakesPerAddress;
    std::vector<std::unique_ptr<RawPeer>> strangers;
    for (int address = 2; address <= 9; ++address) {
        for (int i = 0; i < perAddress; ++i) {
            strangers.push_back(std::make_unique<RawPeer>(port, false, loopback(address)));
            QVERIFY(strangers.back()->bound());
            strangers.back()->hello();
        }
    }
    QTRY_VERIFY(std::all_of(strangers.cbegin(), strangers.cend(),
                            [](const auto& peer) { return peer->helloAnswers(RudpOk) == 1; }));
    QVERIFY(allHeartbeatsAnswered(members));
    members.push_back(std::make_unique<TestClient>());
    QCOMPARE(members.back()->login(u"li ming"_s, u"secret"_s), u"0"_s);
    // Once forgotten, the strangers' handshakes leave their address its whole share again.
    QTest::qWait(3500);
    std::vector<std::unique_ptr<RawPeer>> later;
    for (int i = 0; i < perAddress; ++i) {
        later.push_back(std::make_unique<RawPeer>(port, false, loopback(9)));
        later.back()->hello();
    }
    QTRY_VERIFY(std::all_of(later.cbegin(), later.cend(),
                            [](const auto& peer) { return peer->helloAnswers(RudpOk) == 1; }));
    QVERIFY(allHeartbeatsAnswered(members));
}

// One account logs in from twelve addresses: it keeps its share of sessions (each login beyond
// it ends the oldest), and another member logs in as usual.
void TestAbuseUdp::oneAccountFromManyAddressesKeepsItsShare()
{
    const quint16 port = m_server->server->udpPort();
    std::vector<std::unique_ptr<RawPeer>> logins;
    for (int address = 2; address < 14; ++address) {
        logins.push_back(std::make_unique<RawPeer>(port, true, loopback(address)));
        QVERIFY(logins.back()->bound());
        logins.back()->hello();
        logins.back()->send(RudpType::Data, "00000001", framed(loginText(u"demo"_s, u"demo"_s, 1)));
    }
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(logins.cbegin(), logins.cend(),
                                         [](const auto& peer) {
                                             const auto answers = peer->messages();
                                             return !answers.isEmpty() &&
                                                    answers.first().GetRes() == u"0"_s;
                                         }),
                             60000);
    const int share = m_server->server->config().sessionsPerAccount;
    QCOMPARE(m_server->server->sessions().sessionsOf(u"demo"_s).size(), share);
    TestClient member;
    QCOMPARE(member.login(u"li ming"_s, u"secret"_s), u"0"_s);
    QCOMPARE(m_server->server->sessions().sessionsOf(u"li ming"_s).size(), 1);
}

// A logged-in stranger asks for a member's profile and for a name nobody has: both answers
// are the same refusal, carrying no field of the member; the member's own profile still comes.
void TestAbuseUdp::profilesOfOthersStayHidden()
{
    TestClient stranger;
    QCOMPARE(stranger.login(u"demo"_s, u"demo"_s), u"0"_s);
    QList<TXMLClientReceive> answers;
    for (const QString& name : {u"li ming"_s, u"nobody"_s, u"demo"_s}) {
        const int before = stranger.count(u"USER_GET_INFO_RESP"_s);
        stranger.send([&](const QString& cid) { return BuildUserGetInfo(cid, name); });
        QTRY_VERIFY(stranger.count(u"USER_GET_INFO_RESP"_s) > before);
        answers.append(*stranger.last(u"USER_GET_INFO_RESP"_s));
    }
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(answers[i].GetRes(), u"1"_s);
        QVERIFY(answers[i].GetValue(u"location"_s).isEmpty());
        QVERIFY(answers[i].GetValue(u"uname"_s).isEmpty());
    }
    QCOMPARE(answers[2].GetRes(), u"0"_s);
    QCOMPARE(answers[2].GetValue(u"uname"_s), u"demo"_s);
}

// A stranger logged in at 127.0.0.2 sends the member 200 messages a second while a friend sends
// five and the member keeps beating: every heartbeat is answered, every message of the friend
// arrives, and the stranger's messages past its rate are refused to it.
void TestAbuseUdp::chatSpamLeavesHeartbeatsAndFriendsThrough()
{
    m_server->server->accounts().addUser(u"friend"_s, u"pw"_s, QString());
    auto member = std::make_unique<TestClient>();
    QCOMPARE(member->login(u"demo"_s, u"demo"_s), u"0"_s);
    TestClient friendOf;
    QCOMPARE(friendOf.login(u"friend"_s, u"pw"_s), u"0"_s);
    RawPeer spammer(m_server->server->udpPort(), true);
    spammer.hello();
    spammer.send(RudpType::Data, "00000001", framed(loginText(u"li ming"_s, u"secret"_s, 1)));
    QTRY_VERIFY_WITH_TIMEOUT(!spammer.messages().isEmpty(), 10000);
    const QString spamCid = spammer.messages().first().GetCid();
    QVERIFY(!spamCid.isEmpty());

    std::vector<std::unique_ptr<TestClient>> beating;
    beating.push_back(std::move(member));
    QElapsedTimer clock;
    clock.start();
    int spam = 0;
    int friendSent = 0;
    int beats = 0;
    while (clock.elapsed() < 3000) {
        for (int i = 0; i < 4; ++i, ++spam) {
            const QString text =
                RequestText(BuildImTalk(spamCid, u"li ming"_s, u"demo"_s, u"宋体"_s, u"9"_s, u"0"_s,
                                        u"0"_s, u"spam %1"_s.arg(spam)),
                            quint64(spam + 2));
            spammer.send(RudpType::Data, RudpSeqText(spam + 2), framed(text));
        }
        if (clock.elapsed() > friendSent * 500 && friendSent < 5) {
            friendOf.send([&](const QString& cid) {
                return BuildImTalk(cid, u"friend"_s, u"demo"_s, u"宋体"_s, u"9"_s, u"0"_s, u"0"_s,
                                   u"hello %1"_s.arg(friendSent));
            });
            ++friendSent;
        }
        if (clock.elapsed() > beats * 300) {
            QVERIFY2(allHeartbeatsAnswered(beating), qPrintable(u"beat %1"_s.arg(beats)));
            ++beats;
        }
        QTest::qWait(20);
    }
    TestClient& victim = *beating.front();
    const auto fromFriend = [&] {
        return int(std::count_if(
            victim.received.cbegin(), victim.received.cend(), [](const TXMLClientReceive& m) {
                return m.GetCmd() == u"IM_TALK"_s && m.GetValue(u"funame"_s) == u"friend"_s;
            }));
    };
    QTRY_COMPARE_WITH_TIMEOUT(fromFriend(), 5, 10000);
    const int fromSpammer = int(std::count_if(
        victim.received.cbegin(), victim.received.cend(), [](const TXMLClientReceive& m) {
            return m.GetCmd() == u"IM_TALK"_s && m.GetValue(u"funame"_s) == u"li ming"_s;
        }));
    qInfo("%d messages of the spammer sent, %d delivered; %d heartbeats answered", spam,
          fromSpammer, beats);
    // A burst of twenty, then five a second, over the span of the test.
    QVERIFY(fromSpammer <= 20 + 5 * (clock.elapsed() / 1000 + 1));
}

QTEST_GUILESS_MAIN(TestAbuseUdp)
#include "tst_abuse_udp.moc"
