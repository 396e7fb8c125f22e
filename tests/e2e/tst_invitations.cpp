// The guests' invitation pages and reply slips of velamo-server, through HTTP: what a page
// shows and keeps to itself, good and bad replies, the deadline, withdrawn and unknown links,
// the guessers' budget, and replies that outlive uploads, restarts and servers.
#include "E2eSupport.h"
#include "HttpListener.h"
#include "InvitationPages.h"
#include "Replies.h"
#include "base/Gbk.h"
#include "base/Settings.h"
#include "protocol/Codec.h"
#include "protocol/Invitation.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

#include <httplib.h>

using namespace Qt::StringLiterals;
using Invitation::Answer;

namespace {

const QString kWang = u"0123456789abcdef0123456789abcdef"_s; // 王芳's party
const QString kLi = u"fedcba9876543210fedcba9876543210"_s;   // 李雷's party
const QString kUnknown = u"00000000000000000000000000000000"_s;

QString b64(const QString& text)
{
    return QString::fromLatin1(Gbk::encode(text).toBase64());
}

QString row(const QList<std::pair<QString, QString>>& cells)
{
    QString text = u"<row>"_s;
    for (const auto& [column, value] : cells)
        text += u"<%1>%2</%1>"_s.arg(column, b64(value));
    return text + u"</row>"_s;
}

struct Party
{
    qint64 id;
    QString name;
    QString token; // empty: a row without a link
    int seats = 0;
};

struct Card
{
    QString replyBy = QDate::currentDate().addDays(30).toString(Qt::ISODate);
    int seats = 0;
    bool present = true;
};

// A sync document (hashed form) with these guest rows and the invitation card.
QByteArray document(const QList<Party>& guests, const Card& card = {})
{
    QString guestRows;
    for (const Party& guest : guests)
        guestRows += row({{u"id"_s, QString::number(guest.id)},
                          {u"name"_s, guest.name},
                          {u"invite_token"_s, guest.token},
                          {u"invite_seats"_s, QString::number(guest.seats)}});
    QString text = u"<?xml version=\"1.0\" standalone=\"yes\"?><syn version=\"2.00\">"
                   u"<tab name=\"task\"></tab><tab name=\"guest\">"_s +
                   guestRows + u"</tab>"_s;
    if (card.present)
        text += u"<tab name=\"invitation\">"_s +
                row({{u"id"_s, u"1"_s},
                     {u"groom"_s, u"张伟"_s},
                     {u"bride"_s, u"李娜"_s},
                     {u"wedding_date"_s, u"2027-05-01"_s},
                     {u"lunar"_s, u"农历三月廿五"_s},
                     {u"wedding_time"_s, u"中午 12:08"_s},
                     {u"place"_s, u"和平饭店 & 宴会厅"_s},
                     {u"address"_s, u"上海市南京东路20号"_s},
                     {u"words"_s, u"我们要结婚啦！\n<b>期待您的光临</b>"_s},
                     {u"reply_by"_s, card.replyBy},
                     {u"seats"_s, QString::number(card.seats)}}) +
                u"</tab>"_s;
    return (text + u"</syn>"_s).toLatin1();
}

// 王芳 heads a party with two listed companions and may bring three; 李雷 comes alone.
QList<Party> plan()
{
    return {{1, u"王芳"_s, kWang, 3},
            {2, u"王芳的爱人"_s, QString()},
            {3, u"王芳的小孩"_s, QString()},
            {4, u"李雷"_s, kLi},
            {5, u"韩梅梅"_s, QString()}};
}

struct Answered
{
    int status = 0;
    QString body;
    httplib::Headers headers;
};

Answered answered(const httplib::Result& result)
{
    if (!result)
        return {};
    return {result->status, QString::fromStdString(result->body), result->headers};
}

QString formTokenIn(const QString& page)
{
    static const QRegularExpression form(u"name=\"form\" value=\"([^\"]+)\""_s);
    return form.match(page).captured(1);
}

QString baseIn(const QString& page)
{
    static const QRegularExpression base(u"name=\"base\" value=\"([^\"]+)\""_s);
    return base.match(page).captured(1);
}

std::string formBody(const QList<std::pair<QString, QString>>& fields)
{
    QStringList pairs;
    for (const auto& [name, value] : fields)
        pairs.append(QString::fromLatin1(QUrl::toPercentEncoding(name)) + u'=' +
                     QString::fromLatin1(QUrl::toPercentEncoding(value)));
    return pairs.join(u'&').toStdString();
}

using Fields = QList<std::pair<QString, QString>>;

} // namespace

class TestInvitations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void pageShowsTheInvitationAndNothingElse();
    void replySlip_data();
    void replySlip();
    void laterReplyWinsAndSaysSo();
    void deadlineMakesThePageReadOnly();
    void withdrawnAndUnknownLinks_data();
    void withdrawnAndUnknownLinks();
    void guessersRunOutOfBudget();
    void programFetchesRepliesWithItsSession();
    void replyOutlivesUploadDeletionAndRestart();
    void secondServerServesAndKeepsReplies();
    void portalServesHttps();

private:
    Answered get(const QString& token, TestServer* server = nullptr);
    Answered post(const QString& token, const Fields& fields, TestServer* server = nullptr);
    void upload(const QByteArray& document, const QString& account = u"demo"_s);
    Invitation::RepliesBatch fetch(const QString& account, qint64 mark = 0);

    TestServer m_server;
};

void TestInvitations::initTestCase()
{
    QVERIFY(m_server.start());
}

void TestInvitations::init()
{
    // Each test starts from a fresh list: the parties' earlier replies go.
    QSqlQuery clear(m_server.sideConnection());
    QVERIFY(clear.exec(u"DELETE FROM replies"_s));
    upload(document(plan()));
}

Answered TestInvitations::get(const QString& token, TestServer* server)
{
    httplib::Client http("127.0.0.1", (server ? server : &m_server)->server->httpPort());
    return answered(http.Get((u"/i/"_s + token).toStdString()));
}

Answered TestInvitations::post(const QString& token, const Fields& fields, TestServer* server)
{
    httplib::Client http("127.0.0.1", (server ? server : &m_server)->server->httpPort());
    return answered(http.Post((u"/i/"_s + token).toStdString(), formBody(fields),
                              "application/x-www-form-urlencoded"));
}

void TestInvitations::upload(const QByteArray& document, const QString& account)
{
    QString error;
    QVERIFY2(m_server.server->documents().store(account, document, &error), qPrintable(error));
}

Invitation::RepliesBatch TestInvitations::fetch(const QString& account, qint64 mark)
{
    const auto batch = ReplyStore(m_server.server->database()).fetch(account, mark);
    return batch.value_or(Invitation::RepliesBatch{});
}

void TestInvitations::pageShowsTheInvitationAndNothingElse()
{
    const Answered page = get(kWang);
    QCOMPARE(page.status, 200);
    for (const QString& shown :
         {u"<html lang=\"zh-CN\">"_s, u"张伟 &amp; 李娜"_s, u"2027年5月1日 星期六"_s,
          u"农历三月廿五"_s, u"中午 12:08"_s, u"和平饭店 &amp; 宴会厅"_s, u"上海市南京东路20号"_s,
          u"&lt;b&gt;期待您的光临&lt;/b&gt;"_s, u"王芳"_s, u"王芳的爱人"_s, u"王芳的小孩"_s,
          u"最多 3 人"_s, u"<label for=\"wishes\">祝福</label>"_s})
        QVERIFY2(page.body.contains(shown), qPrintable(shown));
    // Nothing of any other party, nothing that runs or loads from elsewhere.
    for (const QString& hidden :
         {u"李雷"_s, u"韩梅梅"_s, u"<script"_s, u"src="_s, u"http"_s, u"@import"_s, u"url("_s})
        QVERIFY2(!page.body.contains(hidden), qPrintable(hidden));
    QVERIFY(page.body.toUtf8().size() <= 30 * 1024);
    const auto header = [&](const char* name) {
        const auto found = page.headers.find(name);
        return found == page.headers.end() ? QString() : QString::fromStdString(found->second);
    };
    QVERIFY(
        header("Content-Security-Policy").startsWith(u"default-src 'none'; style-src 'sha256-"_s));
    QCOMPARE(header("X-Content-Type-Options"), u"nosniff"_s);
    QCOMPARE(header("Referrer-Policy"), u"no-referrer"_s);
    QCOMPARE(header("Cache-Control"), u"no-store"_s);
    // The first look is handed to the program as "seen".
    const auto seen = fetch(u"demo"_s);
    QCOMPARE(seen.replies.size(), size_t(1));
    QCOMPARE(seen.replies[0].answer, Answer::None);
    QCOMPARE(seen.replies[0].party, u"王芳"_s);
    QVERIFY(seen.replies[0].viewed.isValid());
}

void TestInvitations::replySlip_data()
{
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("answer"); // stored; -1: nothing stored
    QTest::addColumn<int>("people");
    QTest::addColumn<QString>("companions");
    QTest::addColumn<QString>("diet");
    QTest::addColumn<QString>("wishes");

    const QString received = u"已收到您的回复，谢谢！"_s;
    QTest::newRow("coming with a companion and needs")
        << Fields{{u"answer"_s, u"1"_s},       {u"people"_s, u"2"_s},  {u"companion"_s, u"1"_s},
                  {u"diet"_s, u"过敏"_s},      {u"diet"_s, u"素食"_s}, {u"diet_note"_s, u"花生"_s},
                  {u"wishes"_s, u"百年好合"_s}}
        << 200 << received << 1 << 2 << u"王芳的小孩"_s << u"素食、过敏；花生"_s << u"百年好合"_s;
    QTest::newRow("not coming") << Fields{{u"answer"_s, u"2"_s},
                                          {u"people"_s, u"3"_s},
                                          {u"companion"_s, u"0"_s}}
                                << 200 << u"不出席"_s << 2 << 0 << QString() << QString()
                                << QString();
    QTest::newRow("undecided") << Fields{{u"answer"_s, u"3"_s}, {u"wishes"_s, u"尽量来"_s}} << 200
                               << u"还不确定"_s << 3 << 0 << QString() << QString() << u"尽量来"_s;
    QTest::newRow("markup and %1 stay text")
        << Fields{{u"answer"_s, u"1"_s},
                  {u"people"_s, u"1"_s},
                  {u"wishes"_s, u"<script>alert(1)</script> %1 %0"_s}}
        << 200 << u"&lt;script&gt;alert(1)&lt;/script&gt; %1 %0"_s << 1 << 1 << QString()
        << QString() << u"<script>alert(1)</script> %1 %0"_s;
    QTest::newRow("control characters become blanks")
        << Fields{{u"answer"_s, u"1"_s},
                  {u"people"_s, u"1"_s},
                  {u"diet_note"_s, u"不吃\x1b香菜"_s},
                  {u"wishes"_s, u"一行\r\n两行"_s}}
        << 200 << received << 1 << 1 << QString() << u"不吃 香菜"_s << u"一行\n两行"_s;
    QTest::newRow("unknown diet and companion ignored")
        << Fields{{u"answer"_s, u"1"_s},
                  {u"people"_s, u"1"_s},
                  {u"diet"_s, u"生肉"_s},
                  {u"companion"_s, u"7"_s}}
        << 200 << received << 1 << 1 << QString() << QString() << QString();
    QTest::newRow("no answer") << Fields{{u"people"_s, u"1"_s}} << 400 << u"请选择是否出席"_s << -1
                               << 0 << QString() << QString() << QString();
    QTest::newRow("answer out of range")
        << Fields{{u"answer"_s, u"4"_s}} << 400 << u"请选择是否出席"_s << -1 << 0 << QString()
        << QString() << QString();
    QTest::newRow("nobody coming")
        << Fields{{u"answer"_s, u"1"_s}, {u"people"_s, u"0"_s}} << 400 << u"1 到 3 人"_s << -1 << 0
        << QString() << QString() << QString();
    QTest::newRow("beyond the allowance")
        << Fields{{u"answer"_s, u"1"_s}, {u"people"_s, u"4"_s}} << 400 << u"1 到 3 人"_s << -1 << 0
        << QString() << QString() << QString();
    QTest::newRow("more companions than people")
        << Fields{{u"answer"_s, u"1"_s},
                  {u"people"_s, u"2"_s},
                  {u"companion"_s, u"0"_s},
                  {u"companion"_s, u"1"_s}}
        << 400 << u"多于出席人数"_s << -1 << 0 << QString() << QString() << QString();
    QTest::newRow("wishes too long")
        << Fields{{u"answer"_s, u"2"_s}, {u"wishes"_s, QString(201, u'喜')}} << 400
        << u"祝福最多 200 个字"_s << -1 << 0 << QString() << QString() << QString();
    QTest::newRow("diet note too long")
        << Fields{{u"answer"_s, u"2"_s}, {u"diet_note"_s, QString(201, u'x')}} << 400
        << u"最多 200 个字"_s << -1 << 0 << QString() << QString() << QString();
}

void TestInvitations::replySlip()
{
    QFETCH(Fields, fields);
    QFETCH(int, status);
    QFETCH(QString, shown);
    QFETCH(int, answer);
    const Answered page = get(kWang);
    fields.prepend({u"base"_s, baseIn(page.body)});
    fields.prepend({u"form"_s, formTokenIn(page.body)});
    const Answered sent = post(kWang, fields);
    QCOMPARE(sent.status, status);
    QVERIFY2(sent.body.contains(shown), qPrintable(sent.body));
    const auto stored = ReplyStore(m_server.server->database()).find(u"demo"_s, kWang);
    QVERIFY(stored);
    if (answer < 0) {
        QCOMPARE(stored->answer, Answer::None);
        // What the guest typed comes back for another try.
        QVERIFY(sent.body.contains(u"<form"_s));
        return;
    }
    QCOMPARE(int(stored->answer), answer);
    QTEST(stored->people, "people");
    QTEST(stored->companions.join(u','), "companions");
    QTEST(stored->diet, "diet");
    QTEST(stored->wishes, "wishes");
    QCOMPARE(stored->guestId, 1);
    QCOMPARE(stored->changes, 1);
    QVERIFY(sent.body.contains(u"已收到您的回复，谢谢！"_s));
    // Until the deadline the answer can be changed on the page that shows it.
    QVERIFY(sent.body.contains(u"修改回复"_s));
}

void TestInvitations::laterReplyWinsAndSaysSo()
{
    const QString first = get(kWang).body;
    const QString second = get(kWang).body; // a second tab
    const Answered early = post(kWang, {{u"form"_s, formTokenIn(first)},
                                        {u"base"_s, baseIn(first)},
                                        {u"answer"_s, u"1"_s},
                                        {u"people"_s, u"3"_s}});
    QCOMPARE(early.status, 200);
    QVERIFY(!early.body.contains(u"替换"_s));
    const Answered late = post(
        kWang,
        {{u"form"_s, formTokenIn(second)}, {u"base"_s, baseIn(second)}, {u"answer"_s, u"2"_s}});
    QCOMPARE(late.status, 200);
    QVERIFY(late.body.contains(u"已收到您的回复，谢谢！这次回复替换了在另一个页面发出的回复。"_s));
    QVERIFY(late.body.contains(u"不出席"_s));
    const auto stored = ReplyStore(m_server.server->database()).find(u"demo"_s, kWang);
    QCOMPARE(stored->answer, Answer::NotComing);
    QCOMPARE(stored->changes, 2);
    // The page reopened shows the latest answer.
    QVERIFY(get(kWang).body.contains(u"<dd>不出席</dd>"_s));
}

void TestInvitations::deadlineMakesThePageReadOnly()
{
    const QString page = get(kWang).body;
    QCOMPARE(post(kWang, {{u"form"_s, formTokenIn(page)},
                          {u"base"_s, baseIn(page)},
                          {u"answer"_s, u"1"_s},
                          {u"people"_s, u"2"_s}})
                 .status,
             200);
    Card closed;
    closed.replyBy = QDate::currentDate().addDays(-2).toString(Qt::ISODate);
    upload(document(plan(), closed));
    const Answered late = get(kWang);
    QCOMPARE(late.status, 200);
    QVERIFY(late.body.contains(u"出席 2 人"_s));
    QVERIFY(late.body.contains(u"回复已截止"_s));
    QVERIFY(!late.body.contains(u"<form"_s));
    const Answered refused =
        post(kWang, {{u"form"_s, formTokenIn(page)}, {u"base"_s, u"1"_s}, {u"answer"_s, u"2"_s}});
    QCOMPARE(refused.status, 403);
    QVERIFY(refused.body.contains(u"回复已截止，无法再修改。"_s));
    QCOMPARE(ReplyStore(m_server.server->database()).find(u"demo"_s, kWang)->answer,
             Answer::Coming);
}

void TestInvitations::withdrawnAndUnknownLinks_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("newLinks");  // 王芳 got a new token
    QTest::addColumn<bool>("cardShown"); // the document carries the invitation
    QTest::addColumn<int>("getStatus");
    QTest::addColumn<QString>("shown");
    QTest::newRow("withdrawn link") << kWang << true << true << 410 << u"此邀请已失效"_s;
    QTest::newRow("its new link") << u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"_s << true << true << 200
                                  << u"王芳"_s;
    QTest::newRow("invitation taken back") << kLi << false << false << 410 << u"此邀请已失效"_s;
    QTest::newRow("unknown token") << kUnknown << false << true << 404 << u"找不到此邀请"_s;
    QTest::newRow("malformed token")
        << u"..%2F..%2Fetc"_s << false << true << 404 << u"找不到此邀请"_s;
    QTest::newRow("listing") << QString() << false << true << 404 << u"找不到此邀请"_s;
}

void TestInvitations::withdrawnAndUnknownLinks()
{
    QFETCH(QString, token);
    QFETCH(bool, newLinks);
    QFETCH(bool, cardShown);
    QFETCH(int, getStatus);
    QList<Party> guests = plan();
    if (newLinks)
        guests[0].token = u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"_s;
    Card card;
    card.present = cardShown;
    upload(document(guests, card));
    const Answered page = get(token);
    QCOMPARE(page.status, getStatus);
    QFETCH(QString, shown);
    QVERIFY2(page.body.contains(shown), qPrintable(page.body));
    QVERIFY(page.headers.count("Content-Security-Policy") == 1);
    // A slip posted to a link that does not serve one is never stored.
    const Answered sent = post(token, {{u"answer"_s, u"1"_s}, {u"people"_s, u"1"_s}});
    QCOMPARE(sent.status, getStatus == 200 ? 403 : getStatus);
}

void TestInvitations::guessersRunOutOfBudget()
{
    TestServer guarded;
    QVERIFY(guarded.start([](ServerConfig& config) {
        config.loginBudget.burst = 3;
        config.loginBudget.perMinute = 1;
    }));
    QString error;
    QVERIFY(guarded.server->documents().store(u"demo"_s, document(plan()), &error));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(get(u"%1"_s.arg(i, 32, 10, QLatin1Char('0')), &guarded).status, 404);
    const Answered refused = get(u"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"_s, &guarded);
    QCOMPARE(refused.status, 429);
    QVERIFY(refused.body.contains(u"请稍后再试"_s));
    // Guests who hold a real link are never held up by the guesser beside them.
    QCOMPARE(get(kLi, &guarded).status, 200);
    QCOMPARE(get(kWang, &guarded).status, 200);
}

void TestInvitations::programFetchesRepliesWithItsSession()
{
    const QString page = get(kLi).body;
    QCOMPARE(
        post(kLi,
             {{u"form"_s, formTokenIn(page)}, {u"base"_s, baseIn(page)}, {u"answer"_s, u"3"_s}})
            .status,
        200);
    m_server.useFromClient();
    TestClient client;
    QCOMPARE(client.login(u"demo"_s, u"demo"_s), u"0"_s);
    httplib::Client http("127.0.0.1", m_server.server->httpPort());
    const auto ask = [&](const QString& cid, const QString& after) {
        return answered(http.Get(
            u"/cli/replies.php?version=2.00&cid=%1&after=%2"_s.arg(cid, after).toStdString()));
    };
    const Answered all = ask(client.cid, u"0"_s);
    QCOMPARE(all.status, 200);
    Invitation::RepliesBatch batch;
    QString why;
    QVERIFY2(Invitation::ReadReplies(DecodeText(all.body.toLatin1().mid(32), AppSettings().codecKey,
                                                kDocumentDecodeLimit),
                                     &batch, &why),
             qPrintable(why));
    QCOMPARE(batch.replies.size(), size_t(1)); // seen and answered: one party, its latest state
    QCOMPARE(batch.replies[0].party, u"李雷"_s);
    QCOMPARE(batch.replies[0].answer, Answer::Undecided);
    QCOMPARE(batch.replies[0].guestId, 4);
    QCOMPARE(batch.mark, batch.replies[0].seq);
    QVERIFY(!batch.more);
    QCOMPARE(batch.linkBase, m_server.server->config().portalUrl() + u"/i/"_s);
    Invitation::RepliesBatch none;
    QVERIFY(Invitation::ReadReplies(
        DecodeText(ask(client.cid, QString::number(batch.mark)).body.toLatin1().mid(32),
                   AppSettings().codecKey, kDocumentDecodeLimit),
        &none, &why));
    QVERIFY(none.replies.empty());
    QCOMPARE(none.mark, batch.mark);
    QCOMPARE(ask(client.cid, u"x"_s).status, 400);
    QCOMPARE(ask(u"0123456789ABCDEF0123456789ABCDEF"_s, u"0"_s).status, 403);
    // Another couple sees none of them.
    TestClient other;
    QCOMPARE(other.login(u"li ming"_s, u"secret"_s), u"0"_s);
    QVERIFY(Invitation::ReadReplies(DecodeText(ask(other.cid, u"0"_s).body.toLatin1().mid(32),
                                               AppSettings().codecKey, kDocumentDecodeLimit),
                                    &none, &why));
    QVERIFY(none.replies.empty());
    // Many replies come a page at a time.
    QCOMPARE(get(kWang).status, 200);
    const auto first = ReplyStore(m_server.server->database()).fetch(u"demo"_s, 0, 1);
    QVERIFY(first && first->more && first->replies.size() == 1);
}

void TestInvitations::replyOutlivesUploadDeletionAndRestart()
{
    const QString page = get(kWang).body;
    QCOMPARE(post(kWang, {{u"form"_s, formTokenIn(page)},
                          {u"base"_s, baseIn(page)},
                          {u"answer"_s, u"1"_s},
                          {u"people"_s, u"3"_s},
                          {u"companion"_s, u"0"_s}})
                 .status,
             200);
    // The couple deletes 王芳's party and uploads.
    upload(document({{4, u"李雷"_s, kLi}}));
    QCOMPARE(get(kWang).status, 410);
    const auto kept = fetch(u"demo"_s);
    QCOMPARE(kept.replies.size(), size_t(1));
    QCOMPARE(kept.replies[0].guestId, 1);
    QCOMPARE(kept.replies[0].people, 3);
    QCOMPARE(kept.replies[0].companions, QStringList{u"王芳的爱人"_s});
    // And the server restarts on the same data.
    const ServerConfig config = m_server.server->config();
    m_server.server.reset();
    ServerConfig again = config;
    again.udpPort = again.httpPort = again.shopPort = 0;
    m_server.server = std::make_unique<VelamoServer>(again);
    QString error;
    QVERIFY2(m_server.server->start(&error), qPrintable(error));
    QVERIFY(fetch(u"demo"_s).replies == kept.replies);
    QCOMPARE(get(kLi).status, 200);
}

void TestInvitations::secondServerServesAndKeepsReplies()
{
    TestServer second;
    const QString shared = TestDatabase::onPostgres()
                               ? m_server.database.setting()
                               : QDir(m_server.dir.path()).filePath(u"velamo-server.db"_s);
    QVERIFY(second.start([&](ServerConfig& config) { config.database = shared; }));
    // The page of one server, the slip taken by the other.
    const QString page = get(kLi).body;
    const Answered sent = post(kLi,
                               {{u"form"_s, formTokenIn(page)},
                                {u"base"_s, baseIn(page)},
                                {u"answer"_s, u"1"_s},
                                {u"people"_s, u"1"_s}},
                               &second);
    QCOMPARE(sent.status, 200);
    QVERIFY(get(kLi, &second).body.contains(u"出席 1 人"_s));
    const auto replies = fetch(u"demo"_s);
    QCOMPARE(replies.replies.size(), size_t(1));
    QCOMPARE(replies.replies[0].answer, Answer::Coming);
    // A newer document uploaded at the second server moves the links at the first.
    QList<Party> guests = plan();
    guests[3].token = u"cccccccccccccccccccccccccccccccc"_s;
    QString error;
    QVERIFY(second.server->documents().store(u"demo"_s, document(guests), &error));
    QCOMPARE(get(kLi).status, 410);
    QCOMPARE(get(u"cccccccccccccccccccccccccccccccc"_s).status, 200);
    m_server.useFromClient();
}

void TestInvitations::portalServesHttps()
{
    if (!HttpListener::tlsSupported())
        QSKIP("this libmicrohttpd serves no TLS");
    const QString openssl = QStandardPaths::findExecutable(u"openssl"_s);
    if (openssl.isEmpty())
        QSKIP("openssl is not installed (scripts/packages.txt)");
    QTemporaryDir keys;
    const QString cert = keys.filePath(u"cert.pem"_s);
    const QString key = keys.filePath(u"key.pem"_s);
    QProcess make;
    make.start(openssl, {u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s,
                         u"-keyout"_s, key, u"-out"_s, cert, u"-days"_s, u"2"_s, u"-subj"_s,
                         u"/CN=127.0.0.1"_s, u"-addext"_s, u"subjectAltName=IP:127.0.0.1"_s});
    QVERIFY(make.waitForFinished(60000) && make.exitCode() == 0);

    TestServer secure;
    QVERIFY(secure.start([&](ServerConfig& config) {
        config.tlsCertificate = cert;
        config.tlsKey = key;
    }));
    QString error;
    QVERIFY(secure.server->documents().store(u"demo"_s, document(plan()), &error));
    const QString url = secure.server->config().portalUrl() + u"/i/"_s + kWang;
    QVERIFY(url.startsWith(u"https://127.0.0.1:"_s));

    QFile pem(cert);
    QVERIFY(pem.open(QIODevice::ReadOnly));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(QSslCertificate::fromData(pem.readAll()));
    QNetworkRequest request{QUrl(url)};
    request.setSslConfiguration(tls);
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 20000);
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QVERIFY(QString::fromUtf8(reply->readAll()).contains(u"张伟 &amp; 李娜"_s));
    // Plain HTTP gets no page from it.
    httplib::Client plain("127.0.0.1", secure.server->httpPort());
    const auto refused = plain.Get((u"/i/"_s + kWang).toStdString());
    QVERIFY(!refused || refused->status != 200);
    m_server.useFromClient();
}

QTEST_GUILESS_MAIN(TestInvitations)
#include "tst_invitations.moc"
