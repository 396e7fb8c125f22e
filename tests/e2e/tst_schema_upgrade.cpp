// The server's database is brought up to date step by step: a database of the first schema,
// whose sync documents were files in the data folder, keeps its members and every document;
// a database of a newer program is refused untouched; the PBKDF2 password hashes of the first
// servers become Argon2id at the member's next login.
#include "E2eSupport.h"

#include "Accounts.h"
#include "SchemaUpgrade.h"
#include "base/TextHelpers.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Statements of the first schema, run in order by makeOldDatabase. Accounts keep a PBKDF2 salt,
// hash and iteration count, which the login test later expects to be replaced by an Argon2id
// record.
const char* const kFirstSchema[] = {
    "CREATE TABLE accounts (name TEXT PRIMARY KEY NOT NULL, salt BLOB NOT NULL,"
    " hash BLOB NOT NULL, iterations INTEGER NOT NULL, location TEXT NOT NULL DEFAULT '',"
    " frozen INTEGER NOT NULL DEFAULT 0, created TEXT NOT NULL)",
    "CREATE TABLE profiles (name TEXT PRIMARY KEY NOT NULL REFERENCES accounts(name),"
    " nickname TEXT NOT NULL DEFAULT '', gender TEXT NOT NULL DEFAULT '0',"
    " iconid TEXT NOT NULL DEFAULT '0', email TEXT NOT NULL DEFAULT '',"
    " qq TEXT NOT NULL DEFAULT '', msn TEXT NOT NULL DEFAULT '', bday TEXT NOT NULL DEFAULT '',"
    " site TEXT NOT NULL DEFAULT '')",
};

struct OldMember
{
    QString name;
    // Bytes of the member's current document file; when empty no file is written, and after the
    // upgrade the store must give nothing, which the test compares as an empty array.
    QByteArray document;
    QByteArray previous; // empty: no replaced copy
};

// Three members cover a current plus a replaced document, a current document only, and no document
// at all. The first name is not ASCII, so its file name exercises the UTF-8 digest taken in
// makeOldDatabase.
const QList<OldMember> kMembers = {
    {u"王芳"_s, "<syn version=\"2.00\"><tab name=\"task\">A</tab></syn>",
     "<syn version=\"2.00\"><tab name=\"task\">0</tab></syn>"},
    {u"li ming"_s, "<syn version=\"2.00\"><tab name=\"guest\">B</tab></syn>", {}},
    {u"zhang"_s, {}, {}}, // never synchronised
};

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Opening for writing truncates any earlier file; a failed open fails the test, but QVERIFY
    // returns only from this helper, so the caller goes on.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A database as the first server left it: its tables, its version mark (1, or 2 when an
// earlier program marked it without taking the files over) and the document files.
void makeOldDatabase(const QString& dataDir, int version)
{
    // A connection of its own keeps this helper apart from the server's connections; the inner
    // scope destroys db and query before removeDatabase, which expects no live handles on the
    // connection.
    const QString connection = u"old-db"_s;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connection);
        db.setDatabaseName(QDir(dataDir).filePath(u"velamo-server.db"_s));
        QVERIFY(db.open());
        QSqlQuery query(db);
        for (const char* statement : kFirstSchema)
            QVERIFY(query.exec(QLatin1String(statement)));
        // From mark 2 up, which includes the refused mark 99, the documents table exists but stays
        // empty, so the upgrade still has to take the files over.
        if (version >= 2)
            QVERIFY(query.exec(u"CREATE TABLE documents (name TEXT PRIMARY KEY NOT NULL, body BLOB "
                               "NOT NULL, previous BLOB, stored TEXT NOT NULL)"_s));
        for (const OldMember& member : kMembers) {
            // Every member gets this salt and the password "old-pass" hashed with 1000 iterations,
            // the password the later logins use.
            const QByteArray salt = "0123456789abcdef";
            query.prepare(u"INSERT INTO accounts (name, salt, hash, iterations, created) VALUES "
                          "(?, ?, ?, 1000, '2026-01-01T00:00:00Z')"_s);
            query.addBindValue(member.name);
            query.addBindValue(salt);
            query.addBindValue(HashPassword(u"old-pass"_s, salt, 1000));
            QVERIFY(query.exec());
        }
        // SQLite's user_version is the version mark that schemaVersionOf reads back; the value 99
        // builds the database of a newer program.
        QVERIFY(query.exec(u"PRAGMA user_version = %1"_s.arg(version)));
    }
    QSqlDatabase::removeDatabase(connection);
    // Files go to documents/ in the data folder, named by the MD5 hex of the UTF-8 name plus
    // ".xml"; the replaced copy is the same name with ".prev" appended.
    const QDir documents(QDir(dataDir).filePath(u"documents"_s));
    QVERIFY(documents.mkpath(u"."_s));
    for (const OldMember& member : kMembers) {
        const QString path = documents.filePath(Md5Hex(member.name.toUtf8()) + u".xml"_s);
        if (!member.document.isEmpty())
            writeFile(path, member.document);
        if (!member.previous.isEmpty())
            writeFile(path + u".prev"_s, member.previous);
    }
}

int schemaVersionOf(const QString& dataDir)
{
    const QString connection = u"check-db"_s;
    int version = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connection);
        db.setDatabaseName(QDir(dataDir).filePath(u"velamo-server.db"_s));
        if (db.open()) {
            QSqlQuery query(u"PRAGMA user_version"_s, db);
            if (query.next())
                version = query.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return version;
}

} // namespace

class TestSchemaUpgrade : public QObject
{
    Q_OBJECT

private slots:
    void oldDatabaseKeepsEveryDocument_data();
    void oldDatabaseKeepsEveryDocument();
    void newerDatabaseRefused();
    void pbkdf2PasswordRenewedAtLogin();
};

// One row starts from the first schema and one from a mark of 2 with an empty documents table;
// both must end with every file imported.
void TestSchemaUpgrade::oldDatabaseKeepsEveryDocument_data()
{
    QTest::addColumn<int>("version");
    QTest::newRow("first schema") << 1;
    QTest::newRow("marked as the second without its files") << 2;
}

void TestSchemaUpgrade::oldDatabaseKeepsEveryDocument()
{
    if (TestDatabase::onPostgres())
        QSKIP("databases of the first schemas were SQLite files");
    QFETCH(int, version);
    TestServer server;
    makeOldDatabase(server.dir.path(), version);
    QVERIFY(server.start());
    // The mark now equals the current version, and each member's current and previous documents
    // read back byte for byte; value_or turns an absent document into an empty array, which
    // matches the member with no file.
    QCOMPARE(schemaVersionOf(server.dir.path()), CurrentSchemaVersion());
    for (const OldMember& member : kMembers) {
        QCOMPARE(server.server->documents().load(member.name).value_or(QByteArray()),
                 member.document);
        QCOMPARE(server.server->documents().loadPrevious(member.name).value_or(QByteArray()),
                 member.previous);
    }
    // The members keep their passwords.
    TestClient client;
    // The old PBKDF2 hash still accepts the old password; "0" is the accepted login result.
    QCOMPARE(client.login(u"王芳"_s, u"old-pass"_s), u"0"_s);
    // Starting again changes nothing.
    server.server.reset();
    QVERIFY(server.start());
    QCOMPARE(server.server->documents().load(kMembers[0].name).value_or(QByteArray()),
             kMembers[0].document);
}

void TestSchemaUpgrade::newerDatabaseRefused()
{
    // On Postgres the mark is a row of schema_version, set to 99 through a side connection while a
    // server made the database. On SQLite it is user_version. In both cases the start must fail
    // with an error naming "newer" and 99, and the mark must still be 99 afterwards.
    if (TestDatabase::onPostgres()) {
        TestServer made;
        QVERIFY(made.start());
        QSqlQuery query(made.sideConnection());
        QVERIFY(query.exec(u"UPDATE schema_version SET version = 99"_s));
        made.server.reset();
        ServerConfig config;
        config.dataDir = made.dir.path();
        config.database = made.database.setting();
        config.udpPort = config.httpPort = config.shopPort = 0;
        VelamoServer server(config);
        QString error;
        QVERIFY(!server.start(&error));
        QVERIFY2(error.contains(u"newer"_s) && error.contains(u"99"_s), qPrintable(error));
        QVERIFY(query.exec(u"SELECT version FROM schema_version"_s) && query.next());
        QCOMPARE(query.value(0).toInt(), 99);
        return;
    }
    QTemporaryDir dir;
    makeOldDatabase(dir.path(), 99);
    ServerConfig config;
    config.dataDir = dir.path();
    config.udpPort = config.httpPort = config.shopPort = 0;
    VelamoServer server(config);
    QString error;
    QVERIFY(!server.start(&error));
    QVERIFY2(error.contains(u"newer"_s) && error.contains(u"99"_s), qPrintable(error));
    QCOMPARE(schemaVersionOf(dir.path()), 99);
}

void TestSchemaUpgrade::pbkdf2PasswordRenewedAtLogin()
{
    if (TestDatabase::onPostgres())
        QSKIP("the PBKDF2 accounts come from an SQLite database of the first schema");
    TestServer server;
    makeOldDatabase(server.dir.path(), 1);
    QVERIFY(server.start());
    const QString name = u"zhang"_s;
    // After the upgrade the member who never synchronised still holds a PBKDF2 record.
    QCOMPARE(server.server->accounts().storedPassword(name)->kdf, u"pbkdf2-sha256"_s);

    TestClient wrong;
    // A wrong password gives "102" and leaves the PBKDF2 record as it was, so only a correct login
    // renews it.
    QCOMPARE(wrong.login(name, u"not-it"_s), u"102"_s);
    QCOMPARE(server.server->accounts().storedPassword(name)->kdf, u"pbkdf2-sha256"_s);

    TestClient first;
    QCOMPARE(first.login(name, u"old-pass"_s), u"0"_s);
    const auto renewed = server.server->accounts().storedPassword(name);
    // The correct login stores an Argon2id hash with its encoded parameters m=19456, t=2, p=1;
    // NeedsRehash with the default PasswordCost is false, so later logins keep this hash.
    QCOMPARE(renewed->kdf, u"argon2id"_s);
    QVERIFY2(renewed->hash.startsWith("$argon2id$v=19$m=19456,t=2,p=1$"), renewed->hash);
    QVERIFY(!NeedsRehash(*renewed, PasswordCost{}));

    // The same password opens the renewed hash, another one does not.
    TestClient again;
    QCOMPARE(again.login(name, u"old-pass"_s), u"0"_s);
    TestClient other;
    QCOMPARE(other.login(name, u"old-pass2"_s), u"102"_s);
    // Neither the repeated login nor the refused one rewrote the hash.
    QCOMPARE(server.server->accounts().storedPassword(name)->hash, renewed->hash);
}

QTEST_MAIN(TestSchemaUpgrade)
#include "tst_schema_upgrade.moc"
