// A query the database refuses is a failure of the server: the login is answered as failed
// (never "not registered"), the document digest with an error (never "no document") and a
// session the database cannot look up as a failure (never "unknown session").
#include "E2eSupport.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <httplib.h>

using namespace Qt::StringLiterals;

namespace {

// Renames a table behind the running server's back, so its queries on it fail.
void hideTable(const TestServer& server, const QString& table)
{
    QSqlQuery query(server.sideConnection());
    QVERIFY2(query.exec(u"ALTER TABLE %1 RENAME TO %1_hidden"_s.arg(table)),
             qPrintable(query.lastError().text()));
}

} // namespace

class TestDatabaseFailures : public QObject
{
    Q_OBJECT

private slots:
    void failuresAnsweredAsFailures();
};

void TestDatabaseFailures::failuresAnsweredAsFailures()
{
    TestServer server;
    QVERIFY(server.start());
    TestClient client;
    QCOMPARE(client.login(u"demo"_s, u"demo"_s), u"0"_s);

    httplib::Client portal("127.0.0.1", server.server->httpPort());
    // A cid this server does not hold is looked up among the other servers' sessions.
    hideTable(server, u"sessions"_s);
    const auto elsewhere =
        portal.Get("/cli/syncc.php?version=2.00&cid=0123456789ABCDEF0123456789ABCDEF");
    QVERIFY(elsewhere);
    QCOMPARE(elsewhere->status, 500);

    hideTable(server, u"documents"_s);
    const auto digest =
        portal.Get(u"/cli/syncc.php?version=2.00&cid=%1"_s.arg(client.cid).toStdString());
    QVERIFY(digest);
    QCOMPARE(digest->status, 500);
    QVERIFY(digest->body != "NULL");

    hideTable(server, u"accounts"_s);
    TestClient other;
    QCOMPARE(other.login(u"li ming"_s, u"secret"_s), u"1"_s);
}

QTEST_MAIN(TestDatabaseFailures)
#include "tst_database_failures.moc"
