// The advice pages behind the task catalogue's links, served by velamo-server in this process.
#include "E2eSupport.h"
#include "TipsContent.h"
#include "net/Http.h"
#include "net/PortalUrls.h"

#include <QDir>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <httplib.h>

using namespace Qt::StringLiterals;

namespace {

// A default Reply, with status 0 and an empty body, is what get returns when no HTTP answer
// arrives, so a dead server fails the status comparison rather than crashing the test.
struct Reply
{
    int status = 0;
    QString body;
};

// The portal paths of the built template's catalogue: every GO that is not a window and
// every URL.
QStringList cataloguePaths()
{
    const QString file = QDir(qEnvironmentVariable("VELAMO_BIN_DIR")).filePath(u"marry.ini"_s);
    QStringList paths;
    {
        // The connection lives only inside this block so that db is destroyed before
        // removeDatabase runs, since Qt warns when a connection is removed while a QSqlDatabase
        // still uses it.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"catalogue"_s);
        db.setDatabaseName(file);
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        // If marry.ini is absent or cannot be opened, the list stays empty and the size check in
        // catalogueLinkAnswers_data fails.
        if (QFile::exists(file) && db.open()) {
            // UNION merges both columns into one list and drops duplicates, so a path used both as
            // a GO and as a URL yields a single test row.
            QSqlQuery query(u"SELECT [GO] FROM DEFINE UNION SELECT URL FROM DEFINE"_s, db);
            while (query.next())
                paths.append(query.value(0).toString());
        }
    }
    QSqlDatabase::removeDatabase(u"catalogue"_s);
    // Null column values convert to empty strings, and they are removed here before filtering.
    paths.removeAll(QString());
    // Only entries starting with a slash are kept as portal paths, so any other value in either
    // column drops out.
    return paths.filter(QRegularExpression(u"^/"_s));
}

QString titleOf(const QString& html)
{
    static const QRegularExpression title(u"<title>(.*)</title>"_s);
    // A body without a title yields an empty capture, so the Chinese-title checks fail for it.
    return title.match(html).captured(1);
}

bool hasChinese(const QString& text)
{
    // One Han character anywhere in the text is enough to count as Chinese.
    static const QRegularExpression han(u"\\p{Han}"_s);
    return text.contains(han);
}

} // namespace

class TestPortalPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void catalogueLinkAnswers_data();
    void catalogueLinkAnswers();
    void unknownKeyIsNotFound_data();
    void unknownKeyIsNotFound();
    void indexListsEveryPage_data();
    void indexListsEveryPage();
    void portalLinkOpensThePage_data();
    void portalLinkOpensThePage();
    void pageFileBecomesHtml_data();
    void pageFileBecomesHtml();

private:
    Reply get(const QString& path);

    TestServer m_server;
};

Reply TestPortalPages::get(const QString& path)
{
    // Each request opens a new client on loopback at the port the in-process server reports.
    httplib::Client http("127.0.0.1", m_server.server->httpPort());
    const auto reply = http.Get(path.toStdString());
    if (!reply)
        return {};
    return {reply->status, QString::fromStdString(reply->body)};
}

void TestPortalPages::initTestCase()
{
    QVERIFY(m_server.start());
}

void TestPortalPages::catalogueLinkAnswers_data()
{
    QTest::addColumn<QString>("path");
    const QStringList paths = cataloguePaths();
    // The minimum count keeps a missing or empty catalogue from passing with zero rows.
    QVERIFY2(paths.size() > 10, "the template marry.ini has no catalogue links");
    for (const QString& path : paths)
        QTest::newRow(qPrintable(path)) << path;
}

// Each link reaches a real page with a Chinese title.
void TestPortalPages::catalogueLinkAnswers()
{
    QFETCH(QString, path);
    const Reply reply = get(path);
    QCOMPARE(reply.status, 200);
    // Passing the title as the failure message puts the offending title in the test log.
    QVERIFY2(hasChinese(titleOf(reply.body)), qPrintable(titleOf(reply.body)));
    // An advice page with an empty text would silently keep the pane hidden.
    const bool advicePage = path.startsWith(u"/soft/tips.php"_s) ||
                            path.startsWith(u"/merchant/"_s) || path.startsWith(u"/shop/"_s);
    // Only links under these three prefixes are checked for the empty marker; the other catalogue
    // links just need a 200 status and a Chinese title.
    if (advicePage)
        QVERIFY(!reply.body.contains(u"<!--EMPTY-->"_s));
}

void TestPortalPages::unknownKeyIsNotFound_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("tips topic") << u"/soft/tips.php?t=nosuch"_s;
    QTest::newRow("empty topic") << u"/soft/tips.php?t="_s;
    // Keys match case-sensitively: "DATE" gets a 404 while "date" serves a page in
    // portalLinkOpensThePage.
    QTest::newRow("key in other case") << u"/soft/tips.php?t=DATE"_s;
    QTest::newRow("merchant kind") << u"/merchant/?c=nosuch"_s;
    // The key is a URL-encoded "<script>" tag, which the check against "<script" confirms is not
    // echoed back.
    QTest::newRow("shop kind") << u"/shop/?c=%3Cscript%3E"_s;
}

// A friendly page the task browser pane keeps hidden, which never echoes the key.
void TestPortalPages::unknownKeyIsNotFound()
{
    QFETCH(QString, path);
    const Reply reply = get(path);
    QCOMPARE(reply.status, 404);
    QVERIFY(hasChinese(titleOf(reply.body)));
    QVERIFY(reply.body.contains(u"<!--EMPTY-->"_s));
    QVERIFY(!reply.body.contains(u"<script"_s));
}

void TestPortalPages::indexListsEveryPage_data()
{
    QTest::addColumn<QString>("index");
    QTest::addColumn<QString>("link");
    QTest::newRow("tips") << u"/soft/tips.php"_s << u"/soft/tips.php?t=license"_s;
    QTest::newRow("merchants") << u"/merchant/"_s << u"/merchant/?c=planner"_s;
    QTest::newRow("shop") << u"/shop/"_s << u"/shop/?c=bedding"_s;
}

void TestPortalPages::indexListsEveryPage()
{
    QFETCH(QString, index);
    QFETCH(QString, link);
    const Reply reply = get(index);
    QCOMPARE(reply.status, 200);
    QVERIFY(hasChinese(titleOf(reply.body)));
    // The link must appear as an exact, double-quoted href attribute value.
    QVERIFY(reply.body.contains(u"href=\""_s + link + u'"'));
}

void TestPortalPages::portalLinkOpensThePage_data()
{
    QTest::addColumn<QString>("go");
    QTest::addColumn<QString>("heading");
    QTest::newRow("merchant") << u"/merchant/?c=hotel"_s << u"婚宴酒店"_s;
    QTest::newRow("shop") << u"/shop/?c=ring"_s << u"婚戒"_s;
    QTest::newRow("tips") << u"/soft/tips.php?t=date"_s << u"选定结婚吉日"_s;
}

// The task grid's "办理" cell opens its GO through the portal link, which signs the user in
// and forwards to the page with the page's own query intact.
void TestPortalPages::portalLinkOpensThePage()
{
    QFETCH(QString, go);
    QFETCH(QString, heading);
    TestClient client;
    // A login answer of "0" counts as success, and it fills client.cid for the redirect link.
    QCOMPARE(client.login(u"demo"_s, u"demo"_s), u"0"_s);
    const QString link =
        PortalUrl(u"/redirect.php?n=demo&cid="_s) + client.cid + u"&rurl="_s + PortalUrl(go);
    QVERIFY(HttpGet(link).contains(u"<h2>"_s + heading + u"</h2>"_s));
}

void TestPortalPages::pageFileBecomesHtml_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("html");
    QTest::newRow("paragraph lines join")
        << u"== a | A\n第一行\n第二行\n\n下一段"_s << u"<p>第一行第二行</p><p>下一段</p>"_s;
    QTest::newRow("bullets and heading")
        << u"== a | A\n## 小标题\n- 一\n- 二\n说明"_s
        << u"<h3>小标题</h3><ul><li>一</li><li>二</li></ul><p>说明</p>"_s;
    QTest::newRow("markup is escaped")
        << u"== a | A\n<b>粗</b> & 细\n- <i>"_s
        << u"<p>&lt;b&gt;粗&lt;/b&gt; &amp; 细</p><ul><li>&lt;i&gt;</li></ul>"_s;
    QTest::newRow("comments before the first page")
        << u"# note\n== a | A\n正文"_s << u"<p>正文</p>"_s;
    // Page a has no text before page b starts, so its HTML must be empty and b's text must not
    // spill into it.
    QTest::newRow("nothing to say") << u"== a | A\n\n== b | B\n正文"_s << QString();
}

void TestPortalPages::pageFileBecomesHtml()
{
    QFETCH(QString, text);
    QFETCH(QString, html);
    const TopicBook book = ParseTopicBook(text);
    // Page keys keep file order, so "a" comes first even when a comment line precedes it.
    QCOMPARE(book.keys.first(), u"a"_s);
    QCOMPARE(book.pages.value(u"a"_s).title, u"A"_s);
    QCOMPARE(book.pages.value(u"a"_s).bodyHtml, html);
}

QTEST_GUILESS_MAIN(TestPortalPages)
#include "tst_portal_pages.moc"
