// End-to-end: velamo-server in this process on free loopback ports, the real client transport,
// dispatcher, htep builders and HTTP helpers against it.
#include "E2eSupport.h"

#include "base/Gbk.h"
#include "base/TextHelpers.h"
#include "net/HeartbeatRule.h"
#include "net/HtepBuilders.h"
#include "net/Http.h"
#include "net/LoginSession.h"
#include "net/PortalUrls.h"
#include "protocol/Codec.h"

#include <QSignalSpy>
#include <QTest>

#include <httplib.h>

using namespace Qt::StringLiterals;

namespace {

// Opening shared by the hashed and posted forms; the "another prolog" row of
// malformedDocumentsRefused differs from it only by lacking standalone.
const QString kProlog = u"<?xml version=\"1.0\" standalone=\"yes\"?><syn version=\"2.00\">"_s;

QString b64(const QString& text)
{
    // Cell values travel as GBK bytes in base64, as the client's writer stores them; this gives
    // that text for one value.
    return QString::fromLatin1(EncodeBase64(Gbk::encode(text)));
}

// A small body as the client's writer makes it: seven sections, a task and a guest.
QString documentBody(const QString& taskName)
{
    // Only the task name varies between calls, so each post in syncPostDigestAndFetch is a
    // different document while the seven sections and the guest row stay fixed.
    const QString task = u"<row><id>%1</id><name>%2</name><budget>%3</budget></row>"_s.arg(
        b64(u"1"_s), b64(taskName), b64(u"1200.5"_s));
    const QString guest =
        u"<row><id>%1</id><name>%2</name></row>"_s.arg(b64(u"1"_s), b64(u"王芳"_s));
    return u"<tab name=\"task\">"_s + task +
           u"</tab><tab name=\"define\"></tab><tab name=\"desk\">"
           u"</tab><tab name=\"dispatch\"></tab><tab name=\"guest\">"_s +
           guest + u"</tab><tab name=\"person\"></tab><tab name=\"cash\"></tab>"_s;
}

QString hashedForm(const QString& body)
{
    // The form the server stores and serves, without a cid element; the digest page answers the
    // MD5 of exactly this text.
    return kProlog + body + u"</syn>"_s;
}

QString postedForm(const QString& cid, const QString& body)
{
    // The cid element sits right after the root's opening tag; the fetched document equals
    // hashedForm of the same body, so the server does not keep the cid.
    return kProlog + u"<cid>"_s + cid + u"</cid>"_s + body + u"</syn>"_s;
}

TXMLClientSend loginRequest(const QString& cid, const QString& name, const QString& password,
                            const QString& toolVersion)
{
    // tool_version decides the old-tool answer: "2.00" is accepted, while "1.05" gets res "action"
    // with action "update" in loginResults.
    TXMLClientSend login(u"LOGIN"_s);
    login.AddPara(u"uname"_s, name);
    login.AddPara(u"tool_name"_s, u"htep_lumo"_s);
    login.AddPara(u"tool_version"_s, toolVersion);
    login.AddPara(u"upass"_s, password);
    login.AddPara(u"uip"_s, u"127.0.0.1"_s);
    login.AddPara(u"uport"_s, u"0"_s);
    login.SetCid(cid);
    return login;
}

} // namespace

// One server, started in initTestCase, serves the whole class; tests that need another
// configuration start a TestServer of their own.
class TestServerE2e : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void loginResults_data();
    void loginResults();
    void httpLoginFallback();
    void reloginAfterExpiry();
    void chatRelayedBetweenTransports();
    void pushAnswered();
    void onlineListHoldsEveryMember();
    void profileSavedAndReadBack();
    void syncPostDigestAndFetch();
    void syncPostWithForeignCidRefused();
    void malformedDocumentsRefused_data();
    void malformedDocumentsRefused();
    void portalLinkChecksTheSession();
    void portalLinkFollowsOnlyIssuedAddresses_data();
    void portalLinkFollowsOnlyIssuedAddresses();
    void registrationCreatesAnAccount();
    void passwordChangedOnThePortal();
    void pagesTheProgramOpens_data();
    void pagesTheProgramOpens();
    void heartbeatCarriesTheConfiguredRule();

private:
    // Returns null when the login result is not "0", so each caller checks the pointer with
    // QVERIFY before use.
    std::unique_ptr<TestClient> loggedIn(const QString& name, const QString& password);

    TestServer m_server;
};

void TestServerE2e::initTestCase()
{
    QVERIFY(m_server.start());
}

std::unique_ptr<TestClient> TestServerE2e::loggedIn(const QString& name, const QString& password)
{
    auto client = std::make_unique<TestClient>();
    if (client->login(name, password) != u"0"_s)
        return nullptr;
    return client;
}

void TestServerE2e::loginResults_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("toolVersion");
    QTest::addColumn<QString>("res");
    QTest::addColumn<QString>("action");

    // Result codes as the server gives them: "0" accepted, "101" unknown name, "102" wrong
    // password, "103" frozen account.
    QTest::newRow("accepted") << u"demo"_s << u"demo"_s << u"2.00"_s << u"0"_s << QString();
    QTest::newRow("unknown name") << u"nobody"_s << u"demo"_s << u"2.00"_s << u"101"_s << QString();
    QTest::newRow("wrong password") << u"demo"_s << u"Demo"_s << u"2.00"_s << u"102"_s << QString();
    QTest::newRow("frozen") << u"frozen"_s << u"frozen"_s << u"2.00"_s << u"103"_s << QString();
    QTest::newRow("old tool") << u"demo"_s << u"demo"_s << u"1.05"_s << u"action"_s << u"update"_s;
}

void TestServerE2e::loginResults()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, toolVersion);
    QFETCH(QString, res);
    QFETCH(QString, action);

    TestClient client;
    // A raw LOGIN is sent instead of client.login so that the answer can be read whatever its res
    // and action are; the wait allows up to 10 seconds.
    client.send([&](const QString& cid) { return loginRequest(cid, name, password, toolVersion); });
    QTRY_COMPARE_WITH_TIMEOUT(client.count(u"LOGIN_RESP"_s), 1, 10000);
    const TXMLClientReceive answer = *client.last(u"LOGIN_RESP"_s);
    QCOMPARE(answer.GetRes(), res);
    QCOMPARE(answer.GetValue(u"action"_s), action);
    // A refused login carries no customer id, so nothing further is checked.
    if (res != u"0"_s) {
        QVERIFY(answer.GetCid().isEmpty());
        return;
    }
    // An accepted answer carries a 32-character customer id, the member's stored location and the
    // sync upload and download addresses of the portal.
    QCOMPARE(answer.GetCid().size(), 32);
    QCOMPARE(answer.GetValue(u"location"_s), u"上海"_s);
    QCOMPARE(answer.GetValue(u"syn_set"_s), PortalUrl(u"/cli/synset.php"_s));
    QCOMPARE(answer.GetValue(u"syn_get"_s), PortalUrl(u"/cli/synget.php"_s));
    // Every login gets a fresh customer id.
    TestClient second;
    QCOMPARE(second.login(name, password), u"0"_s);
    QVERIFY(second.cid != answer.GetCid());
}

void TestServerE2e::httpLoginFallback()
{
    // The login is posted over HTTP to the post address rather than the message transport; the
    // session it opens must be registered under the cid of the answer.
    const QString accepted = PostPackedQuiet(
        GetPostUrl(), RequestText(BuildLogin(QString(), u"li ming"_s, u"secret"_s, {}, {}), 1));
    const TXMLClientReceive answer(accepted);
    QCOMPARE(answer.GetCmd(), u"LOGIN_RESP"_s);
    QCOMPARE(answer.GetRes(), u"0"_s);
    QCOMPARE(answer.GetValue(u"location"_s), u"北京"_s);
    QVERIFY(m_server.server->sessions().find(answer.GetCid()));

    // The session reaches the message server later: it is told to refresh the member's data
    // (LOGIN_RU_RESP), on which the dispatcher asks for the profile.
    TestClient client;
    client.cid = answer.GetCid();
    client.send([](const QString& cid) { return BuildHeartBeat(cid); });
    QTRY_COMPARE_WITH_TIMEOUT(client.count(u"USER_GET_INFO_RESP"_s), 1, 10000);
    QCOMPARE(client.last(u"USER_GET_INFO_RESP"_s)->GetValue(u"uname"_s), u"li ming"_s);
    // Exactly one heartbeat answer came back, alongside the profile answer.
    QCOMPARE(client.count(u"HEART_BEAT_RESP"_s), 1);

    const QString refused = PostPackedQuiet(
        GetPostUrl(), RequestText(BuildLogin(QString(), u"li ming"_s, u"x"_s, {}, {}), 2));
    // A wrong password over the HTTP path is refused with the same "102" as over the message
    // transport.
    QCOMPARE(TXMLClientReceive(refused).GetRes(), u"102"_s);
}

void TestServerE2e::reloginAfterExpiry()
{
    TestServer shortLived;
    // A timeout of one second lets the session expire within the test; the stored name and
    // password give the dispatcher what it needs to log in again, and the wait allows up to 5
    // seconds for the registry to drop the first cid.
    QVERIFY(shortLived.start([](ServerConfig& c) { c.sessionTimeoutSecs = 1; }));
    TestClient client;
    QCOMPARE(client.login(u"demo"_s, u"demo"_s), u"0"_s);
    const QString firstCid = client.cid;
    client.session.setUserName(u"demo"_s);
    client.session.setPassword(u"demo"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!shortLived.server->sessions().find(firstCid), 5000);

    // The heartbeat of the expired session is answered with res "4"; the dispatcher logs in
    // again with the stored name and password and gets a new session.
    client.send([](const QString& cid) { return BuildHeartBeat(cid); });
    // Two login answers: the original one and the automatic one after the expired heartbeat; no
    // heartbeat answer arrives for the expired session.
    QTRY_COMPARE_WITH_TIMEOUT(client.count(u"LOGIN_RESP"_s), 2, 10000);
    QCOMPARE(client.last(u"LOGIN_RESP"_s)->GetRes(), u"0"_s);
    QVERIFY(client.cid != firstCid);
    QCOMPARE(client.count(u"HEART_BEAT_RESP"_s), 0);
    m_server.useFromClient();
}

void TestServerE2e::chatRelayedBetweenTransports()
{
    auto bride = loggedIn(u"demo"_s, u"demo"_s);
    auto groom = loggedIn(u"li ming"_s, u"secret"_s);
    QVERIFY(bride && groom);
    // The claimed sender is not believed: the relay names the session's member.
    bride->send([](const QString& cid) {
        return BuildImTalk(cid, u"li ming"_s, u"li ming"_s, u"宋体"_s, u"9"_s, u"0"_s, u"0"_s,
                           u"明天去看酒店吧[/微笑]"_s);
    });
    // The other member receives exactly one message, whose funame is the session's member rather
    // than the claimed sender, with the text and font as sent; the sender receives none back.
    QTRY_COMPARE_WITH_TIMEOUT(groom->count(u"IM_TALK"_s), 1, 10000);
    const TXMLClientReceive talk = *groom->last(u"IM_TALK"_s);
    QCOMPARE(talk.GetValue(u"funame"_s), u"demo"_s);
    QCOMPARE(talk.GetValue(u"cnt"_s), u"明天去看酒店吧[/微笑]"_s);
    QCOMPARE(talk.GetValue(u"font"_s), u"宋体"_s);
    QCOMPARE(bride->count(u"IM_TALK"_s), 0);
}

void TestServerE2e::pushAnswered()
{
    auto client = loggedIn(u"demo"_s, u"demo"_s);
    QVERIFY(client);
    // The spy records each pushAnswered emission as name, sequence and result.
    QSignalSpy answered(m_server.server->messages(), &MessageServer::pushAnswered);
    const int reached =
        m_server.server->messages()->push(u"demo"_s, u"婚礼季优惠"_s, u"http://127.0.0.1/news"_s);
    QVERIFY(reached >= 1); // every live session of demo, this one among them
    QTRY_VERIFY_WITH_TIMEOUT(client->count(u"IM_PUSH1"_s) == 1, 10000);
    const TXMLClientReceive push = *client->last(u"IM_PUSH1"_s);
    QCOMPARE(push.GetValue(u"cnt"_s), u"婚礼季优惠"_s);
    QCOMPARE(push.GetValue(u"url"_s), u"http://127.0.0.1/news"_s);
    // Earlier tests may have left other live sessions of the same member that answer the push too,
    // so the check looks for any answer whose sequence is this push's and whose result is "0".
    QTRY_VERIFY_WITH_TIMEOUT(answered.count() >= 1, 10000);
    const QSignalSpy& answers = answered;
    const bool thisOne = std::any_of(answers.begin(), answers.end(), [&](const QList<QVariant>& a) {
        return a[0].toString() == u"demo"_s && a[1].toString() == push.GetSeq() &&
               a[2].toString() == u"0"_s;
    });
    QVERIFY(thisOne);
}

void TestServerE2e::onlineListHoldsEveryMember()
{
    auto bride = loggedIn(u"demo"_s, u"demo"_s);
    auto groom = loggedIn(u"li ming"_s, u"secret"_s);
    QVERIFY(bride && groom);
    bride->send([](const QString& cid) { return BuildImOnlineList(cid); });
    QTRY_COMPARE_WITH_TIMEOUT(bride->count(u"IM_ONLINE_LIST_RESP"_s), 1, 10000);
    const TXMLClientReceive list = *bride->last(u"IM_ONLINE_LIST_RESP"_s);
    QStringList users;
    // Entries are user_0, user_1 and so on, read until the first empty value; each is a
    // pipe-separated line beginning with the member's name.
    for (int i = 0; !list.GetValue(u"user_%1"_s.arg(i)).isEmpty(); ++i)
        users.append(list.GetValue(u"user_%1"_s.arg(i)));
    QVERIFY2(users.contains(u"li ming|0|li ming|北京"_s), qPrintable(users.join(u", ")));
    QCOMPARE(users.filter(QRegularExpression(u"^demo\\|"_s)).size(),
             1); // once, however many sessions
}

void TestServerE2e::profileSavedAndReadBack()
{
    auto client = loggedIn(u"demo"_s, u"demo"_s);
    QVERIFY(client);
    // Set through the message transport, then read back with a separate request; every field must
    // come back as saved.
    UserInfo info{u"demo"_s,     u"demo@example.com"_s,
                  u"2"_s,        u"1990-05-20"_s,
                  u"5"_s,        u"小新娘"_s,
                  u"杭州"_s,     u"12345"_s,
                  u"demo@msn"_s, u"http://demo.example"_s};
    client->send([&](const QString& cid) { return BuildUserSetInfo(cid, info); });
    QTRY_COMPARE_WITH_TIMEOUT(client->count(u"USER_SET_INFO_RESP"_s), 1, 10000);
    QCOMPARE(client->last(u"USER_SET_INFO_RESP"_s)->GetRes(), u"0"_s);

    client->send([](const QString& cid) { return BuildUserGetInfo(cid, u"demo"_s); });
    QTRY_COMPARE_WITH_TIMEOUT(client->count(u"USER_GET_INFO_RESP"_s), 1, 10000);
    const TXMLClientReceive got = *client->last(u"USER_GET_INFO_RESP"_s);
    QCOMPARE(got.GetValue(u"uname"_s), u"demo"_s);
    QCOMPARE(got.GetValue(u"nickname"_s), u"小新娘"_s);
    QCOMPARE(got.GetValue(u"gender"_s), u"2"_s);
    QCOMPARE(got.GetValue(u"iconid"_s), u"5"_s);
    QCOMPARE(got.GetValue(u"location"_s), u"杭州"_s);
    QCOMPARE(got.GetValue(u"email"_s), u"demo@example.com"_s);
    QCOMPARE(got.GetValue(u"bday"_s), u"1990-05-20"_s);
    QCOMPARE(got.GetValue(u"site"_s), u"http://demo.example"_s);

    // Nobody changes another member's profile.
    info.uname = u"li ming"_s;
    client->send([&](const QString& cid) { return BuildUserSetInfo(cid, info); });
    QTRY_COMPARE_WITH_TIMEOUT(client->count(u"USER_SET_INFO_RESP"_s), 2, 10000);
    // Setting another member's profile is answered with "1" and that member's nickname stays as it
    // was.
    QCOMPARE(client->last(u"USER_SET_INFO_RESP"_s)->GetRes(), u"1"_s);
    QCOMPARE(m_server.server->accounts().profile(u"li ming"_s)->nickname, u"li ming"_s);
    // Restores the original profile directly in the account store, so later logins of this member
    // again report the location that loginResults expects.
    Profile plain;
    plain.name = u"demo"_s;
    plain.nickname = u"demo"_s;
    plain.location = u"上海"_s;
    m_server.server->accounts().saveProfile(plain);
}

void TestServerE2e::syncPostDigestAndFetch()
{
    auto client = loggedIn(u"li ming"_s, u"secret"_s);
    QVERIFY(client);
    const TXMLClientReceive login = *client->last(u"LOGIN_RESP"_s);
    const QString digestUrl = PortalUrl(u"/cli/syncc.php?version=2.00&cid="_s + client->cid);
    const QString fetchUrl = login.GetValue(u"syn_get"_s) + u"?version=2.00&cid="_s + client->cid;
    const QString postUrl = login.GetValue(u"syn_set"_s) + u"?version=2.00"_s;
    // Before any post the digest page answers "NULL" and the fetch gives an empty text.
    QCOMPARE(HttpGet(digestUrl), u"NULL"_s);
    QCOMPARE(HttpGetPacked(fetchUrl), QString());

    const QString first = documentBody(u"订酒店"_s);
    QCOMPARE(PostPacked(postUrl, postedForm(client->cid, first)), u"success"_s);
    // The digest is the MD5 of the stored form, a tab and the version.
    QCOMPARE(HttpGet(digestUrl), Md5Text(hashedForm(first)) + u"\t2.00"_s);
    QCOMPARE(HttpGetPacked(fetchUrl), hashedForm(first));

    // A new post replaces the document and keeps the one before.
    const QString second = documentBody(u"拍婚纱照"_s);
    QCOMPARE(PostPacked(postUrl, postedForm(client->cid, second)), u"success"_s);
    QCOMPARE(HttpGetPacked(fetchUrl), hashedForm(second));
    QCOMPARE(m_server.server->documents().loadPrevious(u"li ming"_s).value_or(QByteArray()),
             hashedForm(first).toLatin1());

    // The row keeps two documents in place, the new one taking the older one's column: a third
    // post replaces the first, and the same document again changes nothing.
    const QString third = documentBody(u"发请柬"_s);
    // Two identical posts of the third document: each time the previous copy stays the second
    // document, so a repeated post does not move the identical current document into the previous
    // column.
    for (int post = 0; post < 2; ++post) {
        QCOMPARE(PostPacked(postUrl, postedForm(client->cid, third)), u"success"_s);
        QCOMPARE(HttpGetPacked(fetchUrl), hashedForm(third));
        QCOMPARE(m_server.server->documents().loadPrevious(u"li ming"_s).value_or(QByteArray()),
                 hashedForm(second).toUtf8());
    }
}

void TestServerE2e::syncPostWithForeignCidRefused()
{
    auto owner = loggedIn(u"demo"_s, u"demo"_s);
    QVERIFY(owner);
    const QString postUrl =
        owner->last(u"LOGIN_RESP"_s)->GetValue(u"syn_set"_s) + u"?version=2.00"_s;
    const QString digestUrl = PortalUrl(u"/cli/syncc.php?version=2.00&cid="_s + owner->cid);
    const QString before = HttpGet(digestUrl);

    // A well-formed cid that no session holds; the post is refused with an HttpError, the quiet
    // variant yields an empty text, and even the digest for that cid is refused, while the owner's
    // digest stays as before.
    const QString madeUp = SessionRegistry::newCid();
    QVERIFY_THROWS_EXCEPTION(HttpError,
                             PostPacked(postUrl, postedForm(madeUp, documentBody(u"x"_s))));
    QCOMPARE(PostPackedQuiet(postUrl, postedForm(madeUp, documentBody(u"x"_s))), QString());
    QVERIFY_THROWS_EXCEPTION(HttpError,
                             HttpGet(PortalUrl(u"/cli/syncc.php?version=2.00&cid="_s + madeUp)));
    QCOMPARE(HttpGet(digestUrl), before);
}

void TestServerE2e::malformedDocumentsRefused_data()
{
    // Each row is refused for one reason: broken XML, another prolog, an unknown or repeated
    // section, markup or a non-base64 value in a column, an unknown column, or text after the
    // root.
    QTest::addColumn<QString>("document"); // %1 stands for the live cid

    const QString body = documentBody(u"x"_s);
    QTest::newRow("not XML") << kProlog + u"<cid>%1</cid><tab name=\"task\">"_s;
    QTest::newRow("another prolog")
        << u"<?xml version=\"1.0\"?><syn version=\"2.00\"><cid>%1</cid></syn>"_s;
    QTest::newRow("unknown section")
        << kProlog + u"<cid>%1</cid><tab name=\"param\"></tab></syn>"_s;
    QTest::newRow("section twice")
        << kProlog + u"<cid>%1</cid><tab name=\"cash\"></tab><tab name=\"cash\"></tab></syn>"_s;
    QTest::newRow("element inside a column")
        << kProlog +
               u"<cid>%1</cid><tab name=\"cash\"><row><name><b>x</b></name></row></tab></syn>"_s;
    QTest::newRow("column not base64")
        << kProlog + u"<cid>%1</cid><tab name=\"cash\"><row><name>a b</name></row></tab></syn>"_s;
    QTest::newRow("unknown column")
        << kProlog +
               u"<cid>%1</cid><tab name=\"cash\"><row><secret>YQ==</secret></row></tab></syn>"_s;
    QTest::newRow("text after the root") << postedForm(u"%1"_s, body) + u"<syn/>"_s;
}

void TestServerE2e::malformedDocumentsRefused()
{
    QFETCH(QString, document);
    auto client = loggedIn(u"demo"_s, u"demo"_s);
    QVERIFY(client);
    const QString postUrl =
        client->last(u"LOGIN_RESP"_s)->GetValue(u"syn_set"_s) + u"?version=2.00"_s;
    const auto before = m_server.server->documents().load(u"demo"_s);
    // The post must fail, and the member's stored document must equal what it was before, whether
    // it was absent or not.
    QVERIFY_THROWS_EXCEPTION(HttpError, PostPacked(postUrl, document.arg(client->cid)));
    QCOMPARE(m_server.server->documents().load(u"demo"_s), before);
}

void TestServerE2e::portalLinkChecksTheSession()
{
    auto client = loggedIn(u"li ming"_s, u"secret"_s);
    QVERIFY(client);
    const QString target = PortalUrl(u"/bbs/?source=soft"_s);
    // The name, the cid of that name's session and a target on the portal lead to the forum page;
    // a name that does not own the cid, or a javascript: target, is refused with an HttpError.
    const QString link = PortalUrl(u"/redirect.php?n="_s) + UrlEncode(u"li ming"_s, true) +
                         u"&cid="_s + client->cid + u"&rurl="_s + target;
    QVERIFY(HttpGet(link).contains(u"婚礼论坛"_s));

    const QString foreign =
        PortalUrl(u"/redirect.php?n=demo&cid="_s) + client->cid + u"&rurl="_s + target;
    QVERIFY_THROWS_EXCEPTION(HttpError, HttpGet(foreign));
    const QString script = PortalUrl(u"/redirect.php?n="_s) + UrlEncode(u"li ming"_s, true) +
                           u"&cid="_s + client->cid + u"&rurl=javascript:alert(1)"_s;
    QVERIFY_THROWS_EXCEPTION(HttpError, HttpGet(script));
}

void TestServerE2e::portalLinkFollowsOnlyIssuedAddresses_data()
{
    // The placeholders are replaced in the test body with the running server's address and shop
    // port before use.
    QTest::addColumn<QString>("target"); // %portal: the portal's address, %shop: the shop port
    QTest::addColumn<bool>("pushed");
    QTest::addColumn<bool>("followed");

    QTest::newRow("own portal page") << u"%portal/bbs/?source=soft"_s << false << true;
    QTest::newRow("own shop page") << u"http://127.0.0.1:%shop/product_soft.php"_s << false << true;
    // The id=7 address is pushed first, so it counts as issued; the id=8 row is never pushed, so
    // it must only be shown.
    QTest::newRow("link of a push") << u"https://example.org/offer?id=7&x=1"_s << true << true;
    QTest::newRow("address nobody issued")
        << u"https://example.org/offer?id=8&x=1"_s << false << false;
    // The last two rows fail although their text starts like the portal's address: the host only
    // begins like it, or the portal address sits in the user-name part.
    QTest::newRow("host that only starts like the portal's")
        << u"http://127.0.0.1.example.org/bbs/"_s << false << false;
    QTest::newRow("portal address as user name") << u"%portal@example.org/"_s << false << false;
}

// The link page forwards only to the server's own pages and the links it pushed; any other
// address is shown, not followed.
void TestServerE2e::portalLinkFollowsOnlyIssuedAddresses()
{
    QFETCH(QString, target);
    QFETCH(bool, pushed);
    QFETCH(bool, followed);
    target.replace(u"%portal"_s, m_server.server->config().portalUrl())
        .replace(u"%shop"_s, QString::number(m_server.server->shopPort()));
    auto client = loggedIn(u"demo"_s, u"demo"_s);
    QVERIFY(client);
    if (pushed)
        m_server.server->messages()->push(u"demo"_s, u"婚礼季优惠"_s, target);

    // A bare httplib client, which does not follow redirects by default, so the 302 and its
    // Location header can be checked.
    httplib::Client http("127.0.0.1", m_server.server->httpPort());
    const std::string path =
        (u"/redirect.php?n=demo&cid="_s + client->cid + u"&rurl="_s + target).toStdString();
    const auto reply = http.Get(path);
    QVERIFY(reply);
    if (followed) {
        QCOMPARE(reply->status, 302);
        // The Location header holds the target in fully encoded URL form.
        QCOMPARE(QString::fromStdString(reply->get_header_value("Location")),
                 QUrl(target).toString(QUrl::FullyEncoded));
    } else {
        // An address that was not issued comes back as a page with status 200, no Location header
        // and the target HTML-escaped in the body.
        QCOMPARE(reply->status, 200);
        QVERIFY(!reply->has_header("Location"));
        QVERIFY(QString::fromStdString(reply->body).contains(target.toHtmlEscaped()));
    }
}

void TestServerE2e::registrationCreatesAnAccount()
{
    // The registration form is served first; a post creates the account and its page holds the
    // success marker, and a second post of the same form does not.
    QVERIFY(HttpGet(PortalUrl(u"/softreg.php?version=2.00"_s)).contains(u"<form"_s));
    httplib::Client http("127.0.0.1", m_server.server->httpPort());
    const httplib::Params form{
        {"name", "新人"}, {"password", "pw1"}, {"password2", "pw1"}, {"region", "广州"}};
    const auto created = http.Post("/softreg.php", form);
    QVERIFY(created && created->status == 200);
    QVERIFY(QString::fromStdString(created->body).contains(u"<!--SUCCESS-->"_s));
    const auto again = http.Post("/softreg.php", form);
    QVERIFY(again && !QString::fromStdString(again->body).contains(u"<!--SUCCESS-->"_s));

    TestClient client;
    QCOMPARE(client.login(u"新人"_s, u"pw1"_s), u"0"_s);
    // The new account logs in, and its chosen region becomes the location of the login answer.
    QCOMPARE(client.last(u"LOGIN_RESP"_s)->GetValue(u"location"_s), u"广州"_s);
}

void TestServerE2e::passwordChangedOnThePortal()
{
    // The account is made directly through the account store; changing its password with a wrong
    // old one fails, with the right one succeeds, and afterwards the old password is refused with
    // "102".
    QVERIFY(m_server.server->accounts().addUser(u"换密码"_s, u"old"_s, u"成都"_s) ==
            AccountStore::Result::Ok);
    httplib::Client http("127.0.0.1", m_server.server->httpPort());
    auto change = [&](const char* old, const char* fresh) {
        const httplib::Params form{
            {"name", "换密码"}, {"old", old}, {"password", fresh}, {"password2", fresh}};
        const auto reply = http.Post("/member/chgpswd.php", form);
        return reply && QString::fromStdString(reply->body).contains(u"<!--SUCCESS-->"_s);
    };
    QVERIFY(!change("wrong", "new"));
    QVERIFY(change("old", "new"));
    TestClient client;
    QCOMPARE(client.login(u"换密码"_s, u"old"_s), u"102"_s);
    QCOMPARE(client.login(u"换密码"_s, u"new"_s), u"0"_s);
}

void TestServerE2e::pagesTheProgramOpens_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");

    // Each page must contain its expected text; the news row expects an empty body.
    QTest::newRow("home") << PortalUrl(QString()) << u"Velamo"_s;
    QTest::newRow("album") << PortalUrl(u"/album/"_s) << u"婚礼相册"_s;
    QTest::newRow("wedding zone") << PortalUrl(u"/weddingzone/index.php"_s) << u"结婚告白"_s;
    QTest::newRow("forum") << PortalUrl(u"/bbs/?source=soft"_s) << u"婚礼论坛"_s;
    QTest::newRow("card") << PortalUrl(u"/card/"_s) << u"电子喜帖"_s;
    QTest::newRow("shared budgets") << PortalUrl(u"/soft/sharebudget.php"_s) << u"结婚预算"_s;
    QTest::newRow("merchants") << PortalUrl(u"/soft/shoplist.php"_s) << u"商家"_s;
    QTest::newRow("download") << DownloadUrl() << u"下载"_s;
    QTest::newRow("forgotten password")
        << PortalUrl(u"/login.php?version=1.05&action=forget"_s) << u"忘记密码"_s;
    QTest::newRow("change password, GBK name")
        << PortalUrl(u"/member/chgpswd.php?f=client&n="_s) + UrlEncode(u"新 人"_s, true)
        << u"value=\"新 人\""_s;
    QTest::newRow("shop") << ShopUrl(u"/"_s) << u"婚礼购物"_s;
    QTest::newRow("shop pane") << ShopUrl(u"/product_soft.php"_s) << u"婚礼购物"_s;
    QTest::newRow("no news") << PortalUrl(u"/cli/news.php?cid=x&version=2.00"_s) << QString();
}

void TestServerE2e::pagesTheProgramOpens()
{
    QFETCH(QString, url);
    QFETCH(QString, expected);
    const QString page = HttpGet(url);
    // An empty expectation requires an empty page; otherwise the first 300 characters are printed
    // when the text is missing.
    if (expected.isEmpty())
        QCOMPARE(page, QString());
    else
        QVERIFY2(page.contains(expected), qPrintable(page.left(300)));
}

void TestServerE2e::heartbeatCarriesTheConfiguredRule()
{
    TestServer ruled;
    // A server of its own with the rule "30|0|0"; HeartbeatPeriodFromRule must read 30 out of the
    // heartbeat answer.
    QVERIFY(ruled.start([](ServerConfig& c) { c.heartbeatRule = u"30|0|0"_s; }));
    TestClient client;
    QCOMPARE(client.login(u"demo"_s, u"demo"_s), u"0"_s);
    client.send([](const QString& cid) { return BuildHeartBeat(cid); });
    QTRY_COMPARE_WITH_TIMEOUT(client.count(u"HEART_BEAT_RESP"_s), 1, 10000);
    QCOMPARE(HeartbeatPeriodFromRule(*client.last(u"HEART_BEAT_RESP"_s)), std::optional<int>(30));
    m_server.useFromClient();
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI application.
QTEST_GUILESS_MAIN(TestServerE2e)
#include "tst_server_e2e.moc"
