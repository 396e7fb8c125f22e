/*
 * Tests htep message text: the Build functions make request bodies, RequestText adds the numbered
 * header, TXMLClientSend writes a message and TXMLClientReceive reads one back. Parameter values
 * travel as base64 of their GBK bytes, while header fields such as cid stay plain. The read tests
 * cover value lookup, trimming, tolerance of blanks and line breaks in base64, and the HtepError
 * thrown for text that is not one well-formed document.
 */
#include "base/DebugLog.h"
#include "base/Gbk.h"
#include "net/Htep.h"
#include "protocol/Codec.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QString b64(const QString& text)
{
    // Encodes a value the way parameter values travel: GBK bytes, then base64.
    return QString::fromLatin1(Gbk::encode(text).toBase64());
}

// A response the way the server writes one, with parameter codes given as they stand.
QString response(const QString& paras, const QString& cid = u"C42"_s)
{
    // Paras is inserted as given, so a test can pass raw or broken parameter codes.
    return u"<?xml version=\"1.0\" standalone=\"yes\"?><htep version=\"1.0\"><seq>00007</seq>"
           "<cmd>LOGIN_RESP</cmd><stamp>1200000000</stamp><cid>"_s +
           cid + u"</cid>"_s + paras + u"</htep>"_s;
}

} // namespace

class TestHtep : public QObject
{
    Q_OBJECT

private slots:
    void loginRequestIsExact();
    void longValueIsUnbroken();
    void buildersKeepParameterOrder_data();
    void buildersKeepParameterOrder();
    void push1RespAnswersWithGivenSeq();
    void cidFromSessionOrSetter();

    void readValues_data();
    void readValues();
    void headerValues();
    void gbkSurvivesBothSides();
    void malformedTextThrows_data();
    void malformedTextThrows();
};

void TestHtep::loginRequestIsExact()
{
    const QString text =
        RequestText(BuildLogin(QString(), u"li"_s, u"pw"_s, QString(), QString()), 1);
    // Empty cid, uip and uport come out as empty elements, and tool_name and tool_version hold
    // fixed values.
    QCOMPARE(text, u"<?xml version=\"1.0\" standalone=\"yes\"?><htep version=\"1.0\">"
                   "<seq>00001</seq><cmd>LOGIN</cmd><stamp>1200000000</stamp><cid></cid><para>"
                   "<uname>bGk=</uname><tool_name>aHRlcF9sdW1v</tool_name>"
                   "<tool_version>Mi4wMA==</tool_version><upass>cHc=</upass><uip></uip>"
                   "<uport></uport></para></htep>"_s);
}

void TestHtep::longValueIsUnbroken()
{
    const QString value = QString(200, u'x') + u"婚礼"_s;
    const QString text = RequestText(BuildUserGetInfo(QString(), value), 1);
    // A long value is written as one unbroken base64 run with no CR or LF.
    QVERIFY(!text.contains(u'\r') && !text.contains(u'\n'));
    QVERIFY(text.contains(u"<uname>"_s + b64(value) + u"</uname>"_s));
}

void TestHtep::buildersKeepParameterOrder_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cmd");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("LOGIN") << RequestText(
                                  BuildLogin(QString(), u"u"_s, u"p"_s, u"1.2.3.4"_s, u"5"_s), 1)
                           << u"LOGIN"_s
                           << QStringList{u"uname"_s, u"tool_name"_s, u"tool_version"_s,
                                          u"upass"_s, u"uip"_s,       u"uport"_s};
    QTest::newRow("LOGOUT") << RequestText(BuildLogout(QString()), 1) << u"LOGOUT"_s
                            << QStringList{};
    QTest::newRow("IM_ONLINE_LIST")
        << RequestText(BuildImOnlineList(QString()), 1) << u"IM_ONLINE_LIST"_s << QStringList{};
    QTest::newRow("IM_TALK") << RequestText(BuildImTalk(QString(), u"a"_s, u"b"_s, u"f"_s, u"9"_s,
                                                        u"0"_s, u"0"_s, u"hi"_s),
                                            1)
                             << u"IM_TALK"_s
                             << QStringList{u"funame"_s, u"tuname"_s, u"font"_s, u"font_size"_s,
                                            u"color"_s,  u"style"_s,  u"cnt"_s};
    QTest::newRow("USER_SET_INFO")
        << RequestText(
               BuildUserSetInfo(QString(), UserInfo{u"u"_s, u"e"_s, u"1"_s, u"2000-01-01"_s, u"3"_s,
                                                    u"n"_s, u"l"_s, u"q"_s, u"m"_s, u"s"_s}),
               1)
        << u"USER_SET_INFO"_s
        << QStringList{u"uname"_s,    u"email"_s,    u"gender"_s, u"bday"_s, u"iconid"_s,
                       u"nickname"_s, u"location"_s, u"qq"_s,     u"msn"_s,  u"site"_s};
    QTest::newRow("USER_GET_INFO") << RequestText(BuildUserGetInfo(QString(), u"u"_s), 1)
                                   << u"USER_GET_INFO"_s << QStringList{u"uname"_s};
    QTest::newRow("HEART_BEAT") << RequestText(BuildHeartBeat(QString()), 1) << u"HEART_BEAT"_s
                                << QStringList{};
}

void TestHtep::buildersKeepParameterOrder()
{
    QFETCH(QString, text);
    QFETCH(QString, cmd);
    QFETCH(QStringList, names);
    const TXMLClientReceive message(text);
    QCOMPARE(message.GetCmd(), cmd);
    // ParaNames lists parameters in the order they were added.
    QCOMPARE(message.ParaNames(), names);
    // Every request carries the default stamp from settings.
    QCOMPARE(message.GetStamp(), u"1200000000"_s);
}

void TestHtep::push1RespAnswersWithGivenSeq()
{
    QStringList logged;
    SetDebugSink([&](const QString& text) { logged << text; });
    // The response takes the seq it is given rather than a new number.
    const QString text = BuildImPush1Resp(QString(), u"0"_s, u"a"_s, u"b"_s, u"2"_s, u"00420"_s);
    SetDebugSink({});
    const TXMLClientReceive message(text);
    QCOMPARE(message.GetSeq(), u"00420"_s);
    QCOMPARE(message.ParaNames(), (QStringList{u"res"_s, u"funame"_s, u"tuname"_s, u"msg_type"_s}));
    // The builder traces its text itself, behind a run of 34 '%'.
    QVERIFY(logged.contains(QString(34, u'%') + text));
}

void TestHtep::cidFromSessionOrSetter()
{
    // A cid passed to a builder is written plainly in the header, not in base64.
    QVERIFY(RequestText(BuildLogout(u"8812"_s), 1).contains(u"<cid>8812</cid>"_s));
    TXMLClientSend send(u"LOGIN_RESP"_s);
    send.SetCid(u"a<b"_s); // a peer's text cannot add elements
    const TXMLClientReceive message(send.GetXmlWithSeq(u"00001"_s));
    // Markup characters in a cid are escaped on write and read back unchanged.
    QCOMPARE(message.GetCid(), u"a<b"_s);
}

void TestHtep::readValues_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    const QString paras = u"<para><res>"_s + b64(u"0"_s) + u"</res><location>"_s +
                          b64(u"  北京 \t"_s) + u"</location><nick>"_s + b64(QString(80, u'n')) +
                          u"</nick><empty></empty></para>"_s;
    const QString full = response(paras);
    // Each row looks up one name in the same response.
    QTest::newRow("res") << full << u"res"_s << u"0"_s;
    // Names are matched case-insensitively.
    QTest::newRow("RES reads the same") << full << u"RES"_s << u"0"_s;
    // Decoded values are trimmed, so blanks and tabs on both sides go.
    QTest::newRow("trimmed") << full << u"location"_s << u"北京"_s;
    // A missing parameter, an empty element and a response with no para element all read as an
    // empty string.
    QTest::newRow("missing parameter") << full << u"srv_addr"_s << QString();
    QTest::newRow("empty element") << full << u"empty"_s << QString();
    QTest::newRow("no para element") << response(QString()) << u"res"_s << QString();
    const QString broken = QString::fromLatin1(EncodeBase64(QByteArray(80, 'n')));
    // The value comes from EncodeBase64 rather than plain toBase64, and GetValue still decodes it
    // to the full 80 characters.
    QTest::newRow("line breaks in base64")
        << response(u"<para><nick>"_s + broken + u"</nick></para>"_s) << u"nick"_s
        << QString(80, u'n');
    // Blanks, a tab and split padding inside the base64 are skipped when decoding.
    QTest::newRow("stray bytes in base64")
        << response(u"<para><res> M\tA= = </res></para>"_s) << u"res"_s << u"0"_s;
}

void TestHtep::readValues()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QCOMPARE(TXMLClientReceive(text).GetValue(name), value);
}

void TestHtep::headerValues()
{
    const TXMLClientReceive message(response(QString(), u" 77 "_s));
    // The header cid is trimmed like a parameter value.
    QCOMPARE(message.GetCid(), u"77"_s);
    QCOMPARE(message.GetCmd(), u"LOGIN_RESP"_s);
    QCOMPARE(message.GetSeq(), u"00007"_s);
    // GetValue also finds header elements, and GetRes is empty when no res parameter is present.
    QCOMPARE(message.GetValue(u"CMD"_s), u"LOGIN_RESP"_s);
    QCOMPARE(message.GetRes(), QString());
}

void TestHtep::gbkSurvivesBothSides()
{
    const QString nickname = u"小明 & 丽丽 <新人>"_s;
    TXMLClientSend send(u"USER_GET_INFO_RESP"_s);
    send.AddPara(u"nickname"_s, nickname);
    // GBK text with "&" and "<" survives the write and read unchanged.
    QCOMPARE(TXMLClientReceive(send.GetXmlWithSeq(u"00001"_s)).GetValue(u"nickname"_s), nickname);
}

void TestHtep::malformedTextThrows_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("not XML") << u"An error occurred!"_s;
    QTest::newRow("unclosed") << u"<htep><cmd>X</cmd>"_s;
    // Empty text, plain text, an unclosed element and two root elements all fail to parse.
    QTest::newRow("two roots") << u"<a/><b/>"_s;
}

void TestHtep::malformedTextThrows()
{
    QFETCH(QString, text);
    // The constructor itself throws HtepError, so no half-read message is ever returned.
    QVERIFY_THROWS_EXCEPTION(HtepError, TXMLClientReceive{text});
}

QTEST_GUILESS_MAIN(TestHtep)
#include "tst_htep.moc"
