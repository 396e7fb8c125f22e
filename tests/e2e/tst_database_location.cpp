// What --database (or server.conf's database key) names, and how it is shown: never with
// its password.
#include "DatabaseLocation.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestDatabaseLocation : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void refused_data();
    void refused();
    void connectOptions_data();
    void connectOptions();
};

void TestDatabaseLocation::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("postgres");
    QTest::addColumn<QString>("sqlitePath");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("databaseName");
    QTest::addColumn<QString>("shown");

    QTest::newRow("default") << u""_s << false << u"/srv/v/velamo-server.db"_s << QString() << 5432
                             << QString() << QString() << QString() << u"/srv/v/velamo-server.db"_s;
    QTest::newRow("relative file")
        << u"other.db"_s << false << u"/srv/v/other.db"_s << QString() << 5432 << QString()
        << QString() << QString() << u"/srv/v/other.db"_s;
    QTest::newRow("sqlite: prefix")
        << u"sqlite:/var/x.db"_s << false << u"/var/x.db"_s << QString() << 5432 << QString()
        << QString() << QString() << u"/var/x.db"_s;
    QTest::newRow("full url") << u"postgresql://portal:s%40cret@db.lan:6543/velamo"_s << true
                              << QString() << u"db.lan"_s << 6543 << u"portal"_s << u"s@cret"_s
                              << u"velamo"_s << u"postgresql://portal@db.lan:6543/velamo"_s;
    QTest::newRow("short scheme, default port")
        << u"postgres://db.lan/velamo"_s << true << QString() << u"db.lan"_s << 5432 << QString()
        << QString() << u"velamo"_s << u"postgresql://db.lan:5432/velamo"_s;
    QTest::newRow("unix socket") << u"postgresql://velamo@localhost/v?host=/tmp/pg%20s"_s << true
                                 << QString() << u"/tmp/pg s"_s << 5432 << u"velamo"_s << QString()
                                 << u"v"_s << u"postgresql://velamo@/v?host=/tmp/pg s"_s;
    QTest::newRow("socket and port in the query")
        << u"postgresql://velamo@/v?host=/run/postgresql&port=5433"_s << true << QString()
        << u"/run/postgresql"_s << 5433 << u"velamo"_s << QString() << u"v"_s
        << u"postgresql://velamo@:5433/v?host=/run/postgresql"_s;
    QTest::newRow("query wins over the address")
        << u"postgresql://a:b@db.lan:6543/v?port=7000&user=c&password=d&dbname=w"_s << true
        << QString() << u"db.lan"_s << 7000 << u"c"_s << u"d"_s << u"w"_s
        << u"postgresql://c@db.lan:7000/w"_s;
    QTest::newRow("other parameters shown, secrets by name")
        << u"postgresql://db.lan/v?sslmode=require&sslpassword=k3y"_s << true << QString()
        << u"db.lan"_s << 5432 << QString() << QString() << u"v"_s
        << u"postgresql://db.lan:5432/v?sslmode=require&sslpassword"_s;
}

void TestDatabaseLocation::parse()
{
    QFETCH(QString, text);
    DatabaseLocation location;
    QString error;
    QVERIFY2(DatabaseLocation::parse(text, u"/srv/v"_s, &location, &error), qPrintable(error));
    QTEST(location.isPostgres(), "postgres");
    QTEST(location.sqlitePath, "sqlitePath");
    QTEST(location.host, "host");
    QTEST(location.port, "port");
    QTEST(location.user, "user");
    QTEST(location.password, "password");
    QTEST(location.databaseName, "databaseName");
    QTEST(location.display(), "shown");
}

void TestDatabaseLocation::refused_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("no database name") << u"postgresql://db.lan/"_s;
    QTest::newRow("nested path") << u"postgresql://db.lan/a/b"_s;
    QTest::newRow("other engine") << u"mysql://db.lan/velamo"_s;
    QTest::newRow("bad port") << u"postgresql://db.lan:99999x/velamo"_s;
    QTest::newRow("bad port in the query") << u"postgresql://db.lan/v?port=0"_s;
    QTest::newRow("no parameter name") << u"postgresql://db.lan/v?ssl-mode=require"_s;
    QTest::newRow("value the driver would split") << u"postgresql://db.lan/v?options=a%3Bb"_s;
}

void TestDatabaseLocation::refused()
{
    QFETCH(QString, text);
    DatabaseLocation location;
    QString error;
    QVERIFY(!DatabaseLocation::parse(text, u"/srv/v"_s, &location, &error));
    QVERIFY(!error.isEmpty());
}

// What the driver is handed: every parameter quoted as libpq reads it.
void TestDatabaseLocation::connectOptions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("options");
    QTest::newRow("none") << u"postgresql://db.lan/v"_s << u"connect_timeout=10"_s;
    QTest::newRow("tls") << u"postgresql://db.lan/v?sslmode=verify-full"_s
                         << u"connect_timeout=10;sslmode='verify-full'"_s;
    QTest::newRow("own timeout") << u"postgresql://db.lan/v?connect_timeout=3"_s
                                 << u"connect_timeout='3'"_s;
    QTest::newRow("quote and backslash") << u"postgresql://db.lan/v?application_name=it's%5Cx"_s
                                         << u"connect_timeout=10;application_name='it\\'s\\\\x'"_s;
}

void TestDatabaseLocation::connectOptions()
{
    QFETCH(QString, text);
    DatabaseLocation location;
    QString error;
    QVERIFY2(DatabaseLocation::parse(text, u"/srv/v"_s, &location, &error), qPrintable(error));
    QTEST(location.connectOptions(), "options");
}

QTEST_GUILESS_MAIN(TestDatabaseLocation)
#include "tst_database_location.moc"
