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
}

void TestDatabaseLocation::refused()
{
    QFETCH(QString, text);
    DatabaseLocation location;
    QString error;
    QVERIFY(!DatabaseLocation::parse(text, u"/srv/v"_s, &location, &error));
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(TestDatabaseLocation)
#include "tst_database_location.moc"
