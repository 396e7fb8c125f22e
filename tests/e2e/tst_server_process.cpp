// velamo-server as a process: its command line, its subcommands and a running server reached
// by a client and by the operator's push.
#include "E2eSupport.h"

#include "base/Gbk.h"
#include "base/Settings.h"
#include "net/HtepBuilders.h"
#include "protocol/Codec.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <httplib.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

QString serverProgram()
{
    return QDir(qEnvironmentVariable("VELAMO_BIN_DIR")).filePath(u"velamo-server"_s);
}

struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run runServer(const QStringList& arguments, const QByteArray& input = {})
{
    QProcess process;
    process.start(serverProgram(), arguments);
    process.write(input);
    process.closeWriteChannel();
    Run run;
    if (!process.waitForFinished(30000))
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace

class TestServerProcess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void helpExplainsEverything();
    void accountCommands_data();
    void accountCommands();
    void passwordFromStandardInput();
    void dataFolderIsPrivate_data();
    void dataFolderIsPrivate();
    void codecFilters();
    void checkValidatesAndExits_data();
    void checkValidatesAndExits();
    void runningServerTakesPushes();

private:
    QTemporaryDir m_data;
};

void TestServerProcess::initTestCase()
{
    QVERIFY2(QFile::exists(serverProgram()), qPrintable(serverProgram()));
    QVERIFY(m_data.isValid());
}

void TestServerProcess::helpExplainsEverything()
{
    const Run run = runServer({u"--help"_s});
    QCOMPARE(run.exitCode, 0);
    const QString help = QString::fromUtf8(run.out);
    for (const char* word : {"--data",
                             "--bind",
                             "--udp-port",
                             "--http-port",
                             "--shop-port",
                             "adduser",
                             "passwd",
                             "freeze",
                             "push",
                             "--to",
                             "--text",
                             "--url",
                             "encode",
                             "decode",
                             "--location",
                             "--session-lifetime",
                             "--max-peers-per-address",
                             "--login-burst",
                             "--login-per-minute",
                             "--login-failures",
                             "--login-queue"})
        QVERIFY2(help.contains(QLatin1String(word)), word);
}

// Rows run in order against one data folder.
void TestServerProcess::accountCommands_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");

    // Each password differs from every other argument, so finding it in the output means a leak.
    QTest::newRow("add") << QStringList{u"adduser"_s, u"demo"_s, u"Hx7-first"_s, u"--location"_s,
                                        u"上海"_s}
                         << 0;
    QTest::newRow("add twice") << QStringList{u"adduser"_s, u"demo"_s, u"other"_s} << 2;
    QTest::newRow("name with the list separator")
        << QStringList{u"adduser"_s, u"a|b"_s, u"Lz2-bar"_s} << 2;
    QTest::newRow("missing password") << QStringList{u"adduser"_s, u"solo"_s} << 2;
    QTest::newRow("new password") << QStringList{u"passwd"_s, u"demo"_s, u"Nw9-second"_s} << 0;
    QTest::newRow("password of nobody")
        << QStringList{u"passwd"_s, u"nobody"_s, u"Pq4-none"_s} << 2;
    QTest::newRow("freeze nobody") << QStringList{u"freeze"_s, u"nobody"_s} << 2;
    QTest::newRow("unknown command") << QStringList{u"dance"_s} << 2;
}

void TestServerProcess::accountCommands()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    const Run run = runServer(QStringList{u"--data"_s, m_data.path()} + arguments);
    QCOMPARE(run.exitCode, exitCode);
    // A password never reaches the output.
    if (arguments.size() > 2)
        QVERIFY(!run.out.contains(arguments[2].toUtf8()));
}

void TestServerProcess::checkValidatesAndExits_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("serverConf");
    QTest::addColumn<int>("schemaVersion"); // -1: no database; 0: one made by adduser
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");

    QTest::newRow("new folder") << QStringList() << QString() << -1 << 0 << u"none yet"_s;
    QTest::newRow("database of this program")
        << QStringList() << QString() << 0 << 0 << u"schema version"_s;
    QTest::newRow("bind address that is none") << QStringList{u"--bind"_s, u"not-an-address"_s}
                                               << QString() << -1 << 1 << u"not-an-address"_s;
    QTest::newRow("malformed server.conf")
        << QStringList() << u"[server]\nudp-port=abc\n"_s << -1 << 2 << u"udp-port"_s;
    QTest::newRow("limits in server.conf")
        << QStringList() << u"[server]\nlogin-burst=5\nmax-peers-per-address=4\n"_s << -1 << 0
        << u"none yet"_s;
    QTest::newRow("login budget that is no number")
        << QStringList() << u"[server]\nlogin-per-minute=many\n"_s << -1 << 2
        << u"login-per-minute"_s;
    QTest::newRow("session lifetime of nothing") << QStringList{u"--session-lifetime"_s, u"0"_s}
                                                 << QString() << -1 << 2 << u"--session-lifetime"_s;
    QTest::newRow("database of a newer program")
        << QStringList() << QString() << 999 << 1 << u"newer"_s;
    QTest::newRow("unreachable PostgreSQL, named without its password")
        << QStringList{u"--database"_s, u"postgresql://portal:Qv8-secret@127.0.0.1:1/velamo"_s}
        << QString() << -1 << 1 << u"postgresql://portal@127.0.0.1:1/velamo"_s;
    QTest::newRow("database of an unknown kind")
        << QStringList{u"--database"_s, u"mysql://db.lan/velamo"_s} << QString() << -1 << 2
        << u"mysql"_s;
}

void TestServerProcess::checkValidatesAndExits()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, serverConf);
    QFETCH(int, schemaVersion);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    QTemporaryDir data;
    const QStringList where{u"--data"_s, data.path()};
    if (!serverConf.isEmpty()) {
        QFile conf(QDir(data.path()).filePath(u"server.conf"_s));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write(serverConf.toUtf8());
    }
    if (schemaVersion >= 0)
        QCOMPARE(runServer(where + QStringList{u"adduser"_s, u"demo"_s, u"Zk3-pass"_s}).exitCode,
                 0);
    if (schemaVersion > 0) {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"newer"_s);
        db.setDatabaseName(QDir(data.path()).filePath(u"velamo-server.db"_s));
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec(u"PRAGMA user_version = %1"_s.arg(schemaVersion)));
        db.close();
    }
    QSqlDatabase::removeDatabase(u"newer"_s);
    const Run run = runServer(where + arguments + QStringList{u"--check"_s});
    QCOMPARE(run.exitCode, exitCode);
    const QString output = QString::fromUtf8(run.out + run.err);
    QVERIFY2(output.contains(said), qPrintable(output));
    QVERIFY(!output.contains(u"Qv8-secret"_s));
    // Checking never serves nor creates the database.
    if (schemaVersion < 0)
        QVERIFY(!QFile::exists(QDir(data.path()).filePath(u"velamo-server.db"_s)));
}

// Without a password argument the password is one line of standard input, so it never shows
// in the process list.
void TestServerProcess::passwordFromStandardInput()
{
    QTemporaryDir data;
    const QStringList where{u"--data"_s, data.path()};
    const Run added = runServer(where + QStringList{u"adduser"_s, u"piped"_s}, "Rt6-piped\n");
    QCOMPARE(added.exitCode, 0);
    const Run changed = runServer(where + QStringList{u"passwd"_s, u"piped"_s}, "Ws2-again\r\n");
    QCOMPARE(changed.exitCode, 0);
    QVERIFY(!(added.out + added.err + changed.out + changed.err).contains("Rt6-piped"));

    DatabaseLocation location;
    location.sqlitePath = QDir(data.path()).filePath(u"velamo-server.db"_s);
    ServerDatabase database(location);
    QString error;
    QVERIFY2(database.open(&error), qPrintable(error));
    const auto stored = AccountStore(database, PasswordCost{}).storedPassword(u"piped"_s);
    QVERIFY(stored);
    QVERIFY(PasswordMatches(u"Ws2-again"_s, *stored));
    QVERIFY(!PasswordMatches(u"Rt6-piped"_s, *stored));
}

void TestServerProcess::dataFolderIsPrivate_data()
{
    QTest::addColumn<bool>("existedOpen");
    QTest::newRow("made by the server") << false;
    QTest::newRow("folder and database that existed readable by all") << true;
}

void TestServerProcess::dataFolderIsPrivate()
{
    QFETCH(bool, existedOpen);
    QTemporaryDir parent;
    const QString folder = QDir(parent.path()).filePath(u"data"_s);
    const QString databaseFile = QDir(folder).filePath(u"velamo-server.db"_s);
    const QStringList where{u"--data"_s, folder};
    const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                      QFileDevice::ReadOther;
    if (existedOpen) {
        QCOMPARE(runServer(where + QStringList{u"adduser"_s, u"a"_s, u"Bq1-x"_s}).exitCode, 0);
        QVERIFY(QFile::setPermissions(folder, open | QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                                  QFileDevice::ExeOther));
        QVERIFY(QFile::setPermissions(databaseFile, open));
    }
    QCOMPARE(runServer(where + QStringList{u"adduser"_s, u"b"_s, u"Bq2-x"_s}).exitCode, 0);
    const auto mode = [](const QString& path) {
        struct stat status
        {
        };
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 0777
                                                                         : 1u << 31;
    };
    QCOMPARE(mode(folder), 0700u);
    QCOMPARE(mode(databaseFile), 0600u);
}

void TestServerProcess::codecFilters()
{
    const QByteArray plain = Gbk::encode(u"<htep>你好，新娘</htep>"_s);
    const Run encoded = runServer({u"encode"_s}, plain);
    QCOMPARE(encoded.exitCode, 0);
    QCOMPARE(encoded.out,
             EncodeText(plain, AppSettings().codecKey)); // the same pipeline and key as the client
    const Run decoded = runServer({u"decode"_s}, encoded.out);
    QCOMPARE(decoded.exitCode, 0);
    QCOMPARE(decoded.out, plain);
    QCOMPARE(
        runServer({u"decode"_s}, '\x02' + PackBody(plain, AppSettings().codecKey) + '\x03').out,
        plain);
    QCOMPARE(runServer({u"decode"_s}, "not packed text").exitCode, 1);
}

void TestServerProcess::runningServerTakesPushes()
{
    QProcess server;
    QByteArray log;
    connect(&server, &QProcess::readyReadStandardError, this,
            [&] { log += server.readAllStandardError(); });
    server.start(serverProgram(), {u"--data"_s, m_data.path(), u"--udp-port"_s, u"0"_s,
                                   u"--http-port"_s, u"0"_s, u"--shop-port"_s, u"0"_s});
    QTRY_VERIFY_WITH_TIMEOUT(log.contains("listening"), 10000);
    const auto ports =
        QRegularExpression(u"udp (\\d+), http (\\d+), shop (\\d+)"_s).match(QString::fromUtf8(log));
    QVERIFY(ports.hasMatch());

    const QString tokenPath = QDir(m_data.path()).filePath(u"admin.token"_s);
    const QFileDevice::Permissions tokenAccess = QFile::permissions(tokenPath);
    QVERIFY(tokenAccess.testFlag(QFileDevice::ReadOwner));
    QVERIFY(!(tokenAccess & (QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                             QFileDevice::ReadOther | QFileDevice::WriteOther)));

    Settings settings = AppSettings();
    settings.serverPort = quint16(ports.captured(1).toUInt());
    settings.portalBaseUrl = u"http://127.0.0.1:"_s + ports.captured(2);
    SetAppSettings(settings);
    TestClient client;
    QCOMPARE(client.login(u"demo"_s, u"Nw9-second"_s), u"0"_s);

    const Run pushed =
        runServer({u"--data"_s, m_data.path(), u"push"_s, u"--to"_s, u"demo"_s, u"--text"_s,
                   u"酒店已确认"_s, u"--url"_s, u"http://127.0.0.1/a"_s});
    QCOMPARE(pushed.exitCode, 0);
    QVERIFY(pushed.out.contains("queued for 1"));
    QTRY_COMPARE_WITH_TIMEOUT(client.count(u"IM_PUSH1"_s), 1, 10000);
    QCOMPARE(client.last(u"IM_PUSH1"_s)->GetValue(u"cnt"_s), u"酒店已确认"_s);
    QTRY_VERIFY_WITH_TIMEOUT(log.contains("answered by \"demo\""), 10000);

    // The admin endpoint wants the token.
    QFile portFile(QDir(m_data.path()).filePath(u"admin.port"_s));
    QVERIFY(portFile.open(QIODevice::ReadOnly));
    httplib::Client admin("127.0.0.1", portFile.readAll().trimmed().toInt());
    const auto refused = admin.Post("/push", httplib::Headers{{"X-Velamo-Token", "guess"}},
                                    httplib::Params{{"text", "x"}});
    QVERIFY(refused);
    QCOMPARE(refused->status, 403);

    server.terminate();
    QVERIFY(server.waitForFinished(10000));
    QCOMPARE(server.exitStatus(), QProcess::NormalExit);
    QCOMPARE(server.exitCode(), 0);
    QVERIFY(!QFile::exists(tokenPath));
    QVERIFY(!log.contains("Nw9-second") && !log.contains("Hx7-first") && !log.contains("password"));
}

QTEST_GUILESS_MAIN(TestServerProcess)
#include "tst_server_process.moc"
