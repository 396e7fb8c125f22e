/*
 * Tests TMessageDispatcher, which packs and frames outgoing htep requests, numbers them, and turns
 * incoming framed payloads into typed signals for the windows. The fixture wires the dispatcher to
 * a FakeTransport: received payloads are pushed in through the handler the dispatcher registered,
 * and every queued payload lands in sent. recordSignals logs each emitted signal as "name:cmd" in
 * m_delivered, and the debug sink collects trace lines in m_trace. Each test gets a fresh
 * LoginSession and dispatcher from init, and cleanup destroys the dispatcher and clears the sink.
 * The last test swaps the fake for a real RUDP transport over a loopback UDP socket.
 */
#include "base/DebugLog.h"
#include "base/Gbk.h"
#include "base/LocalAddress.h"
#include "base/Settings.h"
#include "net/Dispatcher.h"
#include "net/HeartbeatRule.h"
#include "net/LoginSession.h"
#include "net/Rudp.h"
#include "protocol/Codec.h"
#include "protocol/HtepMessage.h"
#include "protocol/RudpPacket.h"

#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Records what the dispatcher queues; the test hands payloads up through the handler.
class FakeTransport : public MessageTransport
{
public:
    // Always reports success, so no test here sees a failed send.
    bool SendData(const QByteArray& payload) override
    {
        sent << payload;
        return true;
    }
    // This fixed port is what shows up as uport in the automatic re-login request.
    quint16 localPort() const override { return 4321; }
    void setDataHandler(DataHandler handler) override { receiver = std::move(handler); }

    QList<QByteArray> sent;
    DataHandler receiver;
};

// A server message: the htep text packed and framed as the server sends it.
QByteArray ServerPayload(const QString& htep)
{
    // The body is GBK-encoded and packed with the current settings key, so it must be built after
    // any SetAppSettings call.
    return '\x02' + PackBody(Gbk::encode(htep), AppSettings().codecKey) + '\x03';
}

struct Para
{
    QString name;
    QString value;
};

// Builds a message the way the server writes one, always with cid C1 and seq 00001 unless another
// seq is given.
QString Response(const QString& cmd, const QList<Para>& paras, const QString& seq = u"00001"_s)
{
    TXMLClientSend message(cmd);
    message.SetCid(u"C1"_s);
    for (const Para& para : paras)
        message.AddPara(para.name, para.value);
    return message.GetXmlWithSeq(seq);
}

// Reads back a request the dispatcher queued.
TXMLClientReceive Request(const QByteArray& payload)
{
    // The size check comes first, so front() and back() are never read on an empty array.
    if (payload.size() < 2 || payload.front() != '\x02' || payload.back() != '\x03')
        throw std::runtime_error("not framed");
    return TXMLClientReceive(
        Gbk::decode(UnpackBody(payload.mid(1, payload.size() - 2), AppSettings().codecKey)));
}

} // namespace

class TestDispatcher : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sendRequestPacksAndFrames();
    void requestsTakeTheNextNumber_data();
    void requestsTakeTheNextNumber();
    void commandsReachTheirReceiver_data();
    void commandsReachTheirReceiver();
    void unknownSessionLogsInAgain();
    void pushesAreAnsweredFirst();
    void userInfoSetsNickname();
    void everyLoginAnswerSetsTheCid_data();
    void everyLoginAnswerSetsTheCid();
    void loginRuAsksForUserInfo();
    void badInputDropsOnlyThatMessage_data();
    void badInputDropsOnlyThatMessage();
    void receiverErrorDropsOnlyThatMessage();
    void heartbeatRule_data();
    void heartbeatRule();
    void overTheRealTransport();

private:
    // Feeds a server message through the handler the dispatcher registered at construction.
    void receive(const QString& htep) { m_transport.receiver(ServerPayload(htep)); }
    void recordSignals();

    FakeTransport m_transport;
    std::unique_ptr<LoginSession> m_session;
    std::unique_ptr<TMessageDispatcher> m_dispatcher;
    QStringList m_delivered; // "signal:cmd" per emitted signal
    // Trace lines the dispatcher writes through the debug sink during one test.
    QStringList m_trace;
};

void TestDispatcher::init()
{
    // The new session replaces the old one before the dispatcher that refers to it is built.
    m_session = std::make_unique<LoginSession>();
    m_transport.sent.clear();
    m_delivered.clear();
    m_trace.clear();
    SetDebugSink([this](const QString& text) { m_trace << text; });
    // The dispatcher registers its data handler on the shared m_transport here, replacing the one
    // left by the previous test.
    m_dispatcher = std::make_unique<TMessageDispatcher>(m_transport, *m_session);
    recordSignals();
}

void TestDispatcher::cleanup()
{
    // Destroying the dispatcher here means no dispatcher is left holding the session that init
    // replaces next.
    m_dispatcher.reset();
    SetDebugSink(nullptr);
}

void TestDispatcher::recordSignals()
{
    const auto record = [this](const char* name) {
        // The inner lambda copies name, so each connection keeps its own label after record
        // returns.
        return [this, name](const TXMLClientReceive& r) {
            m_delivered << QString::fromLatin1(name) + u':' + r.GetCmd();
        };
    };
    TMessageDispatcher* d = m_dispatcher.get();
    connect(d, &TMessageDispatcher::loginResponse, this, record("login"));
    connect(d, &TMessageDispatcher::onlineListResponse, this, record("online"));
    connect(d, &TMessageDispatcher::talkReceived, this, record("talk"));
    connect(d, &TMessageDispatcher::userSetInfoResponse, this, record("setInfo"));
    connect(d, &TMessageDispatcher::userGetInfoResponse, this, record("getInfo"));
    connect(d, &TMessageDispatcher::heartbeatResponse, this, record("heartbeat"));
    connect(d, &TMessageDispatcher::pushReceived, this, record("push"));
}

void TestDispatcher::sendRequestPacksAndFrames()
{
    const QString request = Response(u"HEART_BEAT"_s, {{u"nickname"_s, u"小红"_s}});
    QVERIFY(m_dispatcher->SendRequestText(request));
    QCOMPARE(m_transport.sent.size(), 1);
    const QByteArray payload = m_transport.sent.first();
    // The 32 characters right after the start byte are all '0'.
    QCOMPARE(payload.mid(1, 32), QByteArray(32, '0'));
    QCOMPARE(Request(payload).GetValue(u"nickname"_s), u"小红"_s);
    // Each sent payload is traced once, as ten '>' followed by the packed text between the frame
    // bytes.
    QCOMPARE(m_trace, QStringList{u">>>>>>>>>>"_s +
                                  QString::fromLatin1(payload.mid(1, payload.size() - 2))});
}

void TestDispatcher::requestsTakeTheNextNumber_data()
{
    QTest::addColumn<quint64>("before");
    QTest::addColumn<QString>("seq");
    // The sequence is the counter plus one, taken modulo 100000 and padded to five digits: 99999
    // gives 00000 and 100000 gives 00001.
    QTest::newRow("first") << quint64(0) << u"00001"_s;
    QTest::newRow("twelfth") << quint64(11) << u"00012"_s;
    QTest::newRow("99999th") << quint64(99998) << u"99999"_s;
    QTest::newRow("100000th wraps") << quint64(99999) << u"00000"_s;
    QTest::newRow("100001st") << quint64(100000) << u"00001"_s;
}

// Every request takes the next number of the dispatcher's counter, also one that goes another
// way; measuring one and answering a push take none.
void TestDispatcher::requestsTakeTheNextNumber()
{
    QFETCH(quint64, before);
    QFETCH(QString, seq);
    m_dispatcher->setRequestSeq(before);
    const TXMLClientSend heartbeat(u"HEART_BEAT"_s);
    // NextRequestText only previews the number; the counter stays at before.
    QVERIFY(m_dispatcher->NextRequestText(heartbeat).contains(u"<seq>"_s + seq + u"</seq>"_s));
    QCOMPARE(m_dispatcher->requestSeq(), before);

    // SendRequest uses the previewed number, returns it and moves the counter on by one.
    QCOMPARE(m_dispatcher->SendRequest(heartbeat), std::optional<QString>(seq));
    QCOMPARE(Request(m_transport.sent.last()).GetSeq(), seq);
    QCOMPARE(m_dispatcher->requestSeq(), before + 1);

    receive(Response(u"IM_PUSH1"_s, {}, u"00420"_s));
    // The answer to a push reuses the push's own seq and leaves the counter alone.
    QCOMPARE(Request(m_transport.sent.last()).GetSeq(), u"00420"_s);
    QCOMPARE(m_dispatcher->requestSeq(), before + 1);

    // TakeRequestText consumes a number without sending, so sent stays at two: the heartbeat and
    // the push answer.
    QVERIFY(TXMLClientReceive(m_dispatcher->TakeRequestText(heartbeat)).GetSeq() != seq);
    QCOMPARE(m_dispatcher->requestSeq(), before + 2);
    QCOMPARE(m_transport.sent.size(), 2);
}

void TestDispatcher::commandsReachTheirReceiver_data()
{
    QTest::addColumn<QString>("cmd");
    QTest::addColumn<QString>("delivered");
    QTest::addColumn<int>("requestsSent");

    QTest::newRow("login") << u"LOGIN_RESP"_s << u"login"_s << 0;
    QTest::newRow("online list") << u"IM_ONLINE_LIST_RESP"_s << u"online"_s << 0;
    QTest::newRow("talk") << u"IM_TALK"_s << u"talk"_s << 0;
    QTest::newRow("set info") << u"USER_SET_INFO_RESP"_s << u"setInfo"_s << 0;
    QTest::newRow("get info") << u"USER_GET_INFO_RESP"_s << u"getInfo"_s << 0;
    QTest::newRow("heartbeat") << u"HEART_BEAT_RESP"_s << u"heartbeat"_s << 0;
    // A push is delivered and also answered, which is the one request counted here.
    QTest::newRow("push") << u"IM_PUSH1"_s << u"push"_s << 1;
    // LOGIN_RU_RESP raises no signal but sends one request, USER_GET_INFO.
    QTest::newRow("login ru") << u"LOGIN_RU_RESP"_s << QString() << 1;
    QTest::newRow("logout") << u"LOGOUT_RESP"_s << QString() << 0;
    QTest::newRow("check user name") << u"CHECK_USER_NAME_RESP"_s << QString() << 0;
    QTest::newRow("talk init") << u"IM_TALK_INIT_RESP"_s << QString() << 0;
    QTest::newRow("unknown") << u"NO_SUCH_CMD"_s << QString() << 0;
    // Command names are matched case-sensitively, so "im_talk" reaches no receiver.
    QTest::newRow("case differs") << u"im_talk"_s << QString() << 0;
    // Logout, name check, talk init, unknown and empty commands are dropped with nothing sent.
    QTest::newRow("no command") << QString() << QString() << 0;
}

void TestDispatcher::commandsReachTheirReceiver()
{
    QFETCH(QString, cmd);
    QFETCH(QString, delivered);
    receive(Response(cmd, {{u"res"_s, u"0"_s}}));
    QCOMPARE(m_delivered,
             delivered.isEmpty() ? QStringList() : QStringList{delivered + u':' + cmd});
    QTEST(int(m_transport.sent.size()), "requestsSent");
}

void TestDispatcher::unknownSessionLogsInAgain()
{
    m_session->setUserName(u"小明 "_s);
    m_session->setPassword(u"secret"_s);
    // res 4 on an incoming message makes the dispatcher log in again instead of delivering it.
    receive(Response(u"IM_TALK"_s, {{u"res"_s, u"4"_s}, {u"cnt"_s, u"hello"_s}}));

    QVERIFY(m_delivered.isEmpty()); // nothing shown
    QCOMPARE(m_transport.sent.size(), 1);
    const TXMLClientReceive login = Request(m_transport.sent.first());
    QCOMPARE(login.GetCmd(), u"LOGIN"_s);
    // The re-login sends its parameters in this exact order.
    QCOMPARE(login.ParaNames(), QStringList({u"uname"_s, u"tool_name"_s, u"tool_version"_s,
                                             u"upass"_s, u"uip"_s, u"uport"_s}));
    QCOMPARE(login.GetValue(u"uname"_s), u"小明"_s); // GetValue trims; the request holds it whole
    QCOMPARE(login.GetValue(u"upass"_s), u"secret"_s);
    // uip is the local address and uport comes from the transport's localPort.
    QCOMPARE(login.GetValue(u"uip"_s), GetLocalIp());
    QCOMPARE(login.GetValue(u"uport"_s), u"4321"_s);
}

void TestDispatcher::pushesAreAnsweredFirst()
{
    QList<int> answersQueuedWhenShown;
    connect(m_dispatcher.get(), &TMessageDispatcher::pushReceived, this,
            [&](const TXMLClientReceive&) { answersQueuedWhenShown << m_transport.sent.size(); });
    const QList<Para> push{{u"funame"_s, u"portal"_s},
                           {u"tuname"_s, u"小明"_s},
                           {u"msg_type"_s, u"2"_s},
                           {u"cnt"_s, u"通知"_s},
                           {u"url"_s, u"http://127.0.0.1/x"_s}};
    receive(Response(u"IM_PUSH1"_s, push, u"00007"_s));
    receive(Response(u"IM_PUSH1"_s, push, u"00008"_s));

    // Counts of 1 and 2 show each answer is queued before the push is shown.
    QCOMPARE(answersQueuedWhenShown, QList<int>({1, 2}));
    const QStringList seqs{u"00007"_s, u"00008"_s};
    for (int i = 0; i < 2; ++i) {
        const TXMLClientReceive answer = Request(m_transport.sent.at(i));
        QCOMPARE(answer.GetCmd(), u"IM_PUSH1_RESP"_s);
        QCOMPARE(answer.GetSeq(), seqs.at(i));
        // The answer has res 0 and echoes funame, tuname and msg_type from the push.
        QCOMPARE(answer.GetValue(u"res"_s), u"0"_s);
        QCOMPARE(answer.GetValue(u"funame"_s), u"portal"_s);
        QCOMPARE(answer.GetValue(u"tuname"_s), u"小明"_s);
        QCOMPARE(answer.GetValue(u"msg_type"_s), u"2"_s);
    }
    // Each answer is traced behind a run of 34 "%".
    const QStringList traced = m_trace.filter(QString(34, u'%') + u"<?xml"_s);
    QCOMPARE(traced.size(), 2);
    QVERIFY(traced.first().contains(u"<cmd>IM_PUSH1_RESP</cmd>"_s));
}

void TestDispatcher::userInfoSetsNickname()
{
    QString nicknameWhenDelivered;
    connect(m_dispatcher.get(), &TMessageDispatcher::userGetInfoResponse, this,
            [&](const TXMLClientReceive&) { nicknameWhenDelivered = m_session->nickname(); });
    receive(Response(u"USER_GET_INFO_RESP"_s, {{u"uname"_s, u"xm"_s}, {u"nickname"_s, u"小红"_s}}));
    // The nickname is set on the session before userGetInfoResponse is emitted.
    QCOMPARE(m_session->nickname(), u"小红"_s);
    QCOMPARE(nicknameWhenDelivered, u"小红"_s);
}

void TestDispatcher::everyLoginAnswerSetsTheCid_data()
{
    QTest::addColumn<QString>("res");
    QTest::newRow("logged in") << u"0"_s;
    QTest::newRow("wrong password") << u"102"_s;
    QTest::newRow("redirected") << u"action"_s;
}

// The session carries the cid of the answer the server gave last, before any window hears it,
// whether or not a login window still listens.
void TestDispatcher::everyLoginAnswerSetsTheCid()
{
    QFETCH(QString, res);
    QString cidWhenDelivered;
    connect(m_dispatcher.get(), &TMessageDispatcher::loginResponse, this,
            [&](const TXMLClientReceive&) { cidWhenDelivered = m_session->cid(); });
    receive(Response(u"LOGIN_RESP"_s, {{u"res"_s, res}}));
    // The cid is taken whatever res says, including a failed login or a redirect.
    QCOMPARE(m_session->cid(), u"C1"_s);
    QCOMPARE(cidWhenDelivered, u"C1"_s);

    TXMLClientSend later(u"LOGIN_RESP"_s);
    later.SetCid(u"C2"_s);
    later.AddPara(u"res"_s, res);
    // AcceptLoginResponse, called directly, sets the cid and emits loginResponse the same way as a
    // received message.
    m_dispatcher->AcceptLoginResponse(TXMLClientReceive(later.GetXmlWithSeq(u"00002"_s)));
    QCOMPARE(m_session->cid(), u"C2"_s);
    QCOMPARE(cidWhenDelivered, u"C2"_s);
}

void TestDispatcher::loginRuAsksForUserInfo()
{
    // The USER_GET_INFO request asks for the session's own user name.
    m_session->setUserName(u"xm"_s);
    receive(Response(u"LOGIN_RU_RESP"_s, {}));
    QCOMPARE(m_transport.sent.size(), 1);
    const TXMLClientReceive request = Request(m_transport.sent.first());
    QCOMPARE(request.GetCmd(), u"USER_GET_INFO"_s);
    QCOMPARE(request.GetValue(u"uname"_s), u"xm"_s);
}

void TestDispatcher::badInputDropsOnlyThatMessage_data()
{
    QTest::addColumn<QByteArray>("payload");

    const QString xml = Response(u"IM_TALK"_s, {});
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one byte") << QByteArray("\x02");
    QTest::newRow("frame only") << QByteArray("\x02\x03");
    // A body made of only the 32-character prefix carries no message.
    QTest::newRow("prefix only") << QByteArray('\x02' + QByteArray(32, '0') + '\x03');
    // Unpacked XML is rejected even though correctly framed.
    QTest::newRow("plain xml, not packed") << ('\x02' + Gbk::encode(xml) + '\x03');
    QTest::newRow("packed with another key")
        << ('\x02' + QByteArray(32, '0') + QByteArray("eJzLSM3JyQcABiwCFQ==") + '\x03');
    // Correctly packed text that is not well-formed XML is dropped as well.
    QTest::newRow("packed, not xml") << ServerPayload(u"<htep><cmd>IM_TALK"_s);
    QTest::newRow("binary noise") << QByteArray("\xff\xfe\x00\x01 noise", 10);
}

void TestDispatcher::badInputDropsOnlyThatMessage()
{
    QFETCH(QByteArray, payload);
    // Each bad payload must produce no signal and no answer.
    m_transport.receiver(payload);
    QVERIFY(m_delivered.isEmpty());
    QVERIFY(m_transport.sent.isEmpty());
    // The dispatcher still works after the bad input: the next valid message is delivered.
    receive(Response(u"LOGIN_RESP"_s, {{u"res"_s, u"0"_s}}));
    QCOMPARE(m_delivered, QStringList{u"login:LOGIN_RESP"_s});
}

void TestDispatcher::receiverErrorDropsOnlyThatMessage()
{
    // This lambda runs after the recording slot connected in init, so IM_TALK is logged before it
    // throws.
    connect(m_dispatcher.get(), &TMessageDispatcher::talkReceived, this,
            [](const TXMLClientReceive&) { throw std::runtime_error("window failed"); });
    receive(Response(u"IM_TALK"_s, {}));
    receive(Response(u"LOGIN_RESP"_s, {}));
    // The dispatcher stops the exception and goes on delivering the next message.
    QCOMPARE(m_delivered, QStringList({u"talk:IM_TALK"_s, u"login:LOGIN_RESP"_s}));
}

void TestDispatcher::heartbeatRule_data()
{
    QTest::addColumn<QString>("res");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("rule");
    QTest::addColumn<int>("period"); // -1: no change

    // A rule is used only when res is "action" and action is "rule", compared case-insensitively,
    // and the text has three numeric fields split by "|".
    QTest::newRow("rule sets the period") << u"action"_s << u"rule"_s << u"30|0|0"_s << 30;
    QTest::newRow("case of res and action") << u"ACTION"_s << u"Rule"_s << u"60|1|2"_s << 60;
    // The first field is the period, accepted from 5 to 3600; anything outside gives no change.
    QTest::newRow("lowest period") << u"action"_s << u"rule"_s << u"5|0|0"_s << 5;
    QTest::newRow("highest period") << u"action"_s << u"rule"_s << u"3600|0|0"_s << 3600;
    QTest::newRow("zero would flood") << u"action"_s << u"rule"_s << u"0|0|0"_s << -1;
    QTest::newRow("too short") << u"action"_s << u"rule"_s << u"4|0|0"_s << -1;
    QTest::newRow("too long") << u"action"_s << u"rule"_s << u"3601|0|0"_s << -1;
    QTest::newRow("negative") << u"action"_s << u"rule"_s << u"-15|0|0"_s << -1;
    QTest::newRow("two fields") << u"action"_s << u"rule"_s << u"30|0"_s << -1;
    QTest::newRow("not a number") << u"action"_s << u"rule"_s << u"abc|0|0"_s << -1;
    QTest::newRow("reserved not a number") << u"action"_s << u"rule"_s << u"30|x|0"_s << -1;
    QTest::newRow("empty rule") << u"action"_s << u"rule"_s << QString() << -1;
    QTest::newRow("plain answer") << u"0"_s << QString() << u"30|0|0"_s << -1;
    QTest::newRow("other action") << u"action"_s << u"update"_s << u"30|0|0"_s << -1;
}

void TestDispatcher::heartbeatRule()
{
    QFETCH(QString, res);
    QFETCH(QString, action);
    QFETCH(QString, rule);
    QFETCH(int, period);
    const std::optional<int> expected = period < 0 ? std::nullopt : std::optional<int>(period);
    // HeartbeatPeriodFromRule gives the accepted period or no value.
    QCOMPARE(HeartbeatPeriodFromRule(res, action, rule), expected);

    // The same decision read from the response the server sends.
    const TXMLClientReceive response(Response(
        u"HEART_BEAT_RESP"_s, {{u"res"_s, res}, {u"action"_s, action}, {u"rule"_s, rule}}));
    QCOMPARE(HeartbeatPeriodFromRule(response), expected);
}

// A server on 127.0.0.1 sends a DR; the dispatcher on the real transport delivers it.
void TestDispatcher::overTheRealTransport()
{
    QUdpSocket server;
    // Port 0 lets the system choose a free port, which then becomes the server port in the
    // settings.
    QVERIFY(server.bind(QHostAddress::LocalHost, 0));
    Settings settings;
    settings.serverPort = server.localPort();
    // SetAppSettings comes before ServerPayload, so both sides use the same codec key.
    SetAppSettings(settings);
    ManualClock clock;
    TDataModuleRudp transport(RudpHooks{&clock, true, {}});
    LoginSession session;
    TMessageDispatcher dispatcher(transport, session);
    QString deliveredCmd;
    connect(&dispatcher, &TMessageDispatcher::loginResponse, this,
            [&](const TXMLClientReceive& r) { deliveredCmd = r.GetCmd(); });

    // A Data packet from the server carries a framed login answer, as the dispatcher expects from
    // any transport.
    const RudpPacket packet{RudpType::Data, "00000005",
                            ServerPayload(Response(u"LOGIN_RESP"_s, {{u"res"_s, u"0"_s}}))};
    server.writeDatagram(packet.toDatagram(), QHostAddress::LocalHost, transport.localPort());
    // QTRY_COMPARE spins the event loop until the datagram has been read and delivered.
    QTRY_COMPARE(deliveredCmd, u"LOGIN_RESP"_s);
}

QTEST_GUILESS_MAIN(TestDispatcher)
#include "tst_dispatcher.moc"
