/*
 * Tests TDataModule1 and the store helpers it works with on real account files in a StoreFixture
 * folder. It covers naming and creating account files from the template, opening and repairing
 * damaged files, NextId and QueryInt, and the schema's checks on text length, money and dates. It
 * also covers parameter binding, transactions and a worker thread's own connection. init builds a
 * new fixture for every test and cleanup destroys it, so no file or connection carries over. Most
 * tests call openAccount first to create the account from the template and connect the shared
 * connection to it; failures arrive as SqlError, whose message failureOf captures.
 */
#include "StoreFixture.h"
#include "base/Settings.h"
#include "store/Connection.h"
#include "store/DataModule.h"
#include "store/Money.h"
#include "store/SqlError.h"
#include "store/Statement.h"
#include "store/Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

// Returns empty when the file cannot be opened, so a missing file and an empty one read the same.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Runs body, which must raise SqlError; returns the message.
template <typename Body> QString failureOf(Body body)
{
    // An empty result means body returned normally. Callers expecting a failure check that it is
    // non-empty, and callers expecting success check that it is empty.
    try {
        body();
    } catch (const SqlError& error) {
        return error.message();
    }
    return QString();
}

} // namespace

class TestDataModule : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Account files
    void userDatabaseNameIsMd5OfTypedName_data();
    void userDatabaseNameIsMd5OfTypedName();
    void everyAccountSpellingGetsItsOwnFile();
    void existingAccountFileIsLeftAlone();
    void missingTemplateFailsWithCreatedSet();
    void copyOfReadOnlyTemplateIsWritable();
    void dropRemovesFileAndClosesConnection();
    void beforeLoginConnectionIsClosedOnTemplate();

    // Opening and repair
    void unusableFileFailsAtOpen_data();
    void unusableFileFailsAtOpen();
    void damagedFileIsRepairedAndSecondRepairFails();
    void unrepairableFileFailsRepairAndStays();

    // Statement operations
    void nextIdFollowsHighestId_data();
    void nextIdFollowsHighestId();
    void nextIdRefusesWhatIsNoTableName();
    void queryIntReadsFirstValue_data();
    void queryIntReadsFirstValue();
    void optionalSettingsMayBeMissing();

    // Schema behaviour
    void overLongTextIsRefusedNamingColumn_data();
    void overLongTextIsRefusedNamingColumn();
    void bracketedReservedNamesWork();
    void insertedRowsReadZeroForUnsetNumbers();
    void numberStoredInTextColumnReadsBack();
    void boundValuesAreNeverSql();
    void moneyIsStoredExactly();
    void datesReadBackAndCompareAsText();
    void malformedDateIsRefused();
    void transactionCommitsOrRollsBack();
    void workerThreadUsesItsOwnConnection();

private:
    std::unique_ptr<StoreFixture> m_store;
    TDataModule1& module() { return m_store->module(); }
    QSqlDatabase db() { return module().database(); }
};

void TestDataModule::init()
{
    m_store = std::make_unique<StoreFixture>();
}

void TestDataModule::cleanup()
{
    m_store.reset();
}

void TestDataModule::userDatabaseNameIsMd5OfTypedName_data()
{
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("name");
    // UserDatabaseName must give exactly these 32-character names, and the third row shows that a
    // trailing blank is not trimmed. UserDatabaseFile appends .ini inside the account folder.
    QTest::newRow("latin") << u"zhangsan"_s << u"01D7F40760960E7BD9443513F22AB9AF"_s;
    QTest::newRow("chinese as gbk") << u"张三"_s << u"894152FFF4F97E8FB2B8F304C5C56EBB"_s;
    QTest::newRow("trailing blank kept") << u"zhangsan "_s << u"7A1A0AD65B8EB91AA641B789BEEE4441"_s;
}

void TestDataModule::userDatabaseNameIsMd5OfTypedName()
{
    QFETCH(QString, userName);
    QFETCH(QString, name);
    QCOMPARE(TDataModule1::UserDatabaseName(userName), name);
    QCOMPARE(TDataModule1::UserDatabaseFile(name),
             m_store->accountDir() + u"/"_s + name + u".ini"_s);
}

void TestDataModule::everyAccountSpellingGetsItsOwnFile()
{
    // "alice" and "alice " differ only by a trailing blank, yet each gets its own file, so three
    // creations yield three distinct writable files.
    const QStringList users{u"alice"_s, u"bob"_s, u"alice "_s};
    QSet<QString> files;
    for (const QString& user : users) {
        bool created = false;
        module().CreateUserDatabase(TDataModule1::UserDatabaseName(user), created);
        QVERIFY2(created, qPrintable(user));
        files.insert(TDataModule1::UserDatabaseFile(TDataModule1::UserDatabaseName(user)));
    }
    QCOMPARE(files.size(), 3);
    for (const QString& file : std::as_const(files))
        QVERIFY(QFileInfo(file).isFile() && QFileInfo(file).isWritable());

    // Data written for one spelling is not seen by the other.
    m_store->openAccount(u"alice"_s);
    module().ExecSql(u"INSERT INTO GUEST (ID, NAME) VALUES (1, 'x')"_s);
    // Switching the shared connection to the second spelling's file shows that the guest inserted
    // for the first is absent.
    m_store->openAccount(u"alice "_s);
    QCOMPARE(module().QueryInt(u"SELECT COUNT(*) FROM GUEST"_s), 0);
}

void TestDataModule::existingAccountFileIsLeftAlone()
{
    const QString name = m_store->openAccount(u"alice"_s);
    module().ExecSql(u"INSERT INTO GUEST (ID, NAME) VALUES (1, 'kept')"_s);
    // created starts true to prove that CreateUserDatabase resets it to false for an existing
    // file; the surviving guest shows the file was not replaced.
    bool created = true;
    module().CreateUserDatabase(name, created);
    QVERIFY(!created);
    module().ConnectUserDatabase(name);
    QCOMPARE(module().QueryInt(u"SELECT COUNT(*) FROM GUEST"_s), 1);
}

void TestDataModule::missingTemplateFailsWithCreatedSet()
{
    // With no template in the program folder, creation fails with a message naming marry.ini, yet
    // created is already set to true when the failure comes.
    m_store->setProgramDir(m_store->accountDir() + u"/nowhere"_s);
    bool created = false;
    const QString message = failureOf([&] { module().CreateUserDatabase(u"ABC"_s, created); });
    QVERIFY2(message.contains(u"marry.ini"_s), qPrintable(message));
    QVERIFY(created);
}

void TestDataModule::copyOfReadOnlyTemplateIsWritable()
{
    // An installed program's template is read-only; the account's copy must not be.
    const QString installDir = m_store->accountDir() + u"/install"_s;
    QVERIFY(QDir().mkpath(installDir));
    const QString installed = installDir + u"/marry.ini"_s;
    QVERIFY(QFile::copy(QDir(qEnvironmentVariable("VELAMO_BIN_DIR")).filePath(u"marry.ini"_s),
                        installed));
    // The template is made read-only for everyone. CreateUserDatabase must still produce an
    // account file the owner can write, and the insert after connecting proves it.
    QVERIFY(
        QFile::setPermissions(installed, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    m_store->setProgramDir(installDir);

    bool created = false;
    module().CreateUserDatabase(u"ABC"_s, created);
    QVERIFY(created);
    QVERIFY(QFile::permissions(TDataModule1::UserDatabaseFile(u"ABC"_s)) & QFile::WriteOwner);
    module().ConnectUserDatabase(u"ABC"_s);
    module().ExecSql(u"INSERT INTO GUEST (ID, NAME) VALUES (1, 'a')"_s);
}

void TestDataModule::dropRemovesFileAndClosesConnection()
{
    const QString name = m_store->openAccount(u"alice"_s);
    const QString file = TDataModule1::UserDatabaseFile(name);
    // Dropping closes the shared connection as well as deleting the file.
    module().DropUserDatabase(file);
    QVERIFY(!module().isOpen());
    QVERIFY(!QFileInfo::exists(file));
    module().DropUserDatabase(file); // already gone: ignored
}

void TestDataModule::beforeLoginConnectionIsClosedOnTemplate()
{
    // Before any account is opened, the module points at the template in the program folder under
    // the connection name SharedConnection, but keeps it closed.
    QVERIFY(!module().isOpen());
    QCOMPARE(module().databaseFile(), ProgramFile(u"marry.ini"_s));
    QCOMPARE(db().connectionName(), u"SharedConnection"_s);
}

void TestDataModule::unusableFileFailsAtOpen_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    // Text long enough to fill pages fails with SQLite's not-a-database error. An empty file opens
    // as a valid empty database and fails only the module's own check for its tables.
    QTest::newRow("text, not a database")
        << QByteArray("power cut garbage ").repeated(300) << u"not a database"_s;
    QTest::newRow("empty file") << QByteArray() << u"no Velamo tables"_s;
}

void TestDataModule::unusableFileFailsAtOpen()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    const QString file = TDataModule1::UserDatabaseFile(u"BROKEN"_s);
    writeFile(file, content);
    const QString failure = failureOf([&] { module().ConnectUserDatabase(u"BROKEN"_s); });
    QVERIFY2(failure.contains(message), qPrintable(failure));
    QVERIFY(!module().isOpen());
    // A failed open leaves the connection closed and the file byte for byte as written, so nothing
    // is repaired or overwritten on open.
    QCOMPARE(fileBytes(file), content);
}

void TestDataModule::damagedFileIsRepairedAndSecondRepairFails()
{
    const QString name = m_store->openAccount(u"alice"_s);
    // Free pages come from deleted rows.
    module().ExecSql(u"INSERT INTO GUEST (ID, NAME) SELECT rowid, GONGLI FROM DAYS"_s);
    module().ExecSql(u"DELETE FROM GUEST WHERE ID > 5"_s);
    db().close();
    const QString file = TDataModule1::UserDatabaseFile(name);
    DamageFreelist(file);

    const QString failure = failureOf([&] { module().ConnectUserDatabase(name); });
    // The damage is caught at connect time as a malformed database.
    QVERIFY2(failure.contains(u"malformed"_s), qPrintable(failure));

    // RepairUserDatabase compacts and reconnects. The five guests and the DEFINE row survive, and
    // a NAME.mdb copy is left in the account folder.
    module().RepairUserDatabase(name);
    QVERIFY(module().isOpen());
    QCOMPARE(module().QueryInt(u"SELECT COUNT(*) FROM GUEST"_s), 5);
    QCOMPARE(module().QueryInt(u"SELECT COUNT(*) FROM DEFINE WHERE ID = 1"_s), 1);
    QVERIFY(QFileInfo::exists(m_store->accountDir() + u"/"_s + name + u".mdb"_s));

    // The compacted copy is still there, so the first compaction of a second repair fails and
    // leaves the account file as it was.
    const QByteArray repaired = fileBytes(file);
    const QString second = failureOf([&] { module().RepairUserDatabase(name); });
    QVERIFY2(second.contains(u"exists"_s), qPrintable(second));
    QCOMPARE(fileBytes(file), repaired);
}

void TestDataModule::unrepairableFileFailsRepairAndStays()
{
    const QString file = TDataModule1::UserDatabaseFile(u"BROKEN"_s);
    const QByteArray garbage = QByteArray("not sqlite at all ").repeated(500);
    // Garbage that SQLite cannot read makes the repair fail with not-a-database; the file keeps
    // its bytes and the connection stays closed.
    writeFile(file, garbage);
    const QString failure = failureOf([&] { module().RepairUserDatabase(u"BROKEN"_s); });
    QVERIFY2(failure.contains(u"not a database"_s), qPrintable(failure));
    QCOMPARE(fileBytes(file), garbage);
    QVERIFY(!module().isOpen());
}

void TestDataModule::nextIdFollowsHighestId_data()
{
    QTest::addColumn<QList<qint64>>("ids");
    QTest::addColumn<qint64>("next");
    // NextId returns the highest ID plus one and never fills gaps: {2, 5, 9} gives 10, an empty
    // table gives 1, and a lone ID 0 also gives 1.
    QTest::newRow("empty table") << QList<qint64>{} << qint64(1);
    QTest::newRow("contiguous") << QList<qint64>{1, 2, 3} << qint64(4);
    QTest::newRow("only seven, gaps below") << QList<qint64>{7} << qint64(8);
    QTest::newRow("gaps between") << QList<qint64>{2, 5, 9} << qint64(10);
    QTest::newRow("stage row 0 only") << QList<qint64>{0} << qint64(1);
    // Ids are 64-bit: a table past the 32-bit range goes on counting.
    QTest::newRow("beyond 32 bits") << QList<qint64>{3, 4294967296LL} << qint64(4294967297LL);
}

void TestDataModule::nextIdFollowsHighestId()
{
    QFETCH(QList<qint64>, ids);
    QFETCH(qint64, next);
    m_store->openAccount(u"alice"_s);
    Statement insert(db(), u"INSERT INTO DESK (ID, NAME) VALUES (?, 'T')"_s);
    // One prepared insert is reused; each bind(id).exec() sets the single positional placeholder
    // and runs it.
    for (qint64 id : ids)
        insert.bind(id).exec();
    QCOMPARE(module().NextId(u"DESK"_s), next);
}

void TestDataModule::nextIdRefusesWhatIsNoTableName()
{
    m_store->openAccount(u"alice"_s);
    // A table name carrying a second statement must be refused. TASK still answering COUNT(*) with
    // 0 shows that the DROP never ran.
    const QString failure = failureOf([&] { module().NextId(u"GUEST; DROP TABLE TASK"_s); });
    QVERIFY(!failure.isEmpty());
    QCOMPARE(module().QueryInt(u"SELECT COUNT(*) FROM TASK"_s), 0);
}

void TestDataModule::queryIntReadsFirstValue_data()
{
    // QueryInt reads the first column of the first row. Digits stored as text read as numbers and
    // MAX over no rows reads 0, but a missing row, empty text or an engine error throw.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<int>("value");
    QTest::newRow("digits in a text column")
        << u"SELECT PARAM_VALUE FROM PARAM WHERE PARAM_NAME = 'DISPLAY_GUIDE'"_s << false << 1;
    QTest::newRow("max over no rows reads 0") << u"SELECT MAX(ID) FROM GUEST"_s << false << 0;
    QTest::newRow("count") << u"SELECT COUNT(*) FROM ITEM"_s << false << 5;
    QTest::newRow("missing row") << u"SELECT PARAM_VALUE FROM PARAM WHERE PARAM_NAME = 'IS_MAN'"_s
                                 << true << 0;
    QTest::newRow("empty text is no integer")
        << u"SELECT PARAM_VALUE FROM PARAM WHERE PARAM_NAME = 'MARRY_DATE'"_s << true << 0;
    QTest::newRow("engine error") << u"SELECT NOPE FROM PARAM"_s << true << 0;
}

void TestDataModule::queryIntReadsFirstValue()
{
    QFETCH(QString, sql);
    QFETCH(bool, fails);
    QFETCH(int, value);
    m_store->openAccount(u"alice"_s);
    if (fails) {
        // Failing rows only check that some SqlError occurred, not its message.
        QVERIFY(!failureOf([&] { module().QueryInt(sql); }).isEmpty());
        return;
    }
    QCOMPARE(module().QueryInt(sql), value);
}

void TestDataModule::optionalSettingsMayBeMissing()
{
    // A new account has neither IS_MAN (skin 0) nor DISPLAY_HINT (bubbles shown); both read as
    // absent rows, and the rows can be added later the way the windows add them.
    m_store->openAccount(u"alice"_s);
    const QString count = u"SELECT COUNT(*) FROM PARAM WHERE PARAM_NAME = '%1'"_s;
    QCOMPARE(module().QueryInt(count.arg(u"IS_MAN"_s)), 0);
    QCOMPARE(module().QueryInt(count.arg(u"DISPLAY_HINT"_s)), 0);
    // One insert names its columns and the other relies on PARAM's column order. The stored '0' of
    // UPLOAD_SUCCESS then reads back as the integer 0.
    module().ExecSql(u"INSERT INTO PARAM (PARAM_NAME, PARAM_VALUE) VALUES ('DISPLAY_HINT', '0')"_s);
    module().ExecSql(u"INSERT INTO PARAM VALUES ('UPLOAD_SUCCESS', '0')"_s);
    QCOMPARE(module().QueryInt(count.arg(u"DISPLAY_HINT"_s)), 1);
    QCOMPARE(
        module().QueryInt(u"SELECT PARAM_VALUE FROM PARAM WHERE PARAM_NAME = 'UPLOAD_SUCCESS'"_s),
        0);
}

void TestDataModule::overLongTextIsRefusedNamingColumn_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("countSql");
    // Fifty copies of one Chinese character fit the 50-character limit and one more character does
    // not, so the limit counts characters, not bytes.
    const QString fifty = QString(50, u'喜');
    const QString fiftyOne = fifty + u"x"_s;
    QTest::newRow("task name insert")
        << u"INSERT INTO TASK (ID, NAME) VALUES (1, '%1')"_s.arg(fiftyOne) << u"TASK.NAME"_s
        << u"SELECT COUNT(*) FROM TASK"_s;
    QTest::newRow("guest tel insert")
        << u"INSERT INTO GUEST (ID, NAME, TEL) VALUES (1, 'a', '%1')"_s.arg(fiftyOne)
        << u"GUEST.TEL"_s << u"SELECT COUNT(*) FROM GUEST"_s;
    // A refused update is checked with LENGTH, since the row itself stays either way.
    QTest::newRow("catalogue name update")
        << u"UPDATE DEFINE SET NAME = '%1' WHERE ID = 1"_s.arg(fiftyOne) << u"DEFINE.NAME"_s
        << u"SELECT COUNT(*) FROM DEFINE WHERE LENGTH(NAME) > 50"_s;
    QTest::newRow("fifty characters fit")
        << u"INSERT INTO PERSON (ID, NAME) VALUES (1, '%1')"_s.arg(fifty) << QString()
        << u"SELECT COUNT(*) FROM PERSON WHERE LENGTH(NAME) > 50"_s;
}

void TestDataModule::overLongTextIsRefusedNamingColumn()
{
    QFETCH(QString, sql);
    QFETCH(QString, column);
    QFETCH(QString, countSql);
    m_store->openAccount(u"alice"_s);
    const QString failure = failureOf([&] { module().ExecSql(sql); });
    if (column.isEmpty()) {
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        return;
    }
    // The message must name the column as TABLE.COLUMN, and the count query proves the refused row
    // or change was not stored.
    QVERIFY2(failure.contains(column + u" longer than 50 characters"_s), qPrintable(failure));
    QCOMPARE(module().QueryInt(countSql), 0);
}

void TestDataModule::bracketedReservedNamesWork()
{
    m_store->openAccount(u"alice"_s);
    // LEFT, TOP, FLAG, RELATION, COME, GO and STATUS are written in brackets. 416 + 32 = 448 and
    // 2*100 + 5*10 + 1 = 251 show that each value landed in its own column.
    module().ExecSql(u"INSERT INTO DESK (ID, NAME, [LEFT], [TOP]) VALUES(0, '90', 416, 32)"_s);
    module().ExecSql(u"INSERT INTO GUEST (ID, NAME, [FLAG], [RELATION], [COME]) "
                     u"VALUES (1, 'a', 2, 5, 1)"_s);
    module().ExecSql(u"INSERT INTO TASK (ID, NAME, [GO], [STATUS]) "
                     u"VALUES (1, 't', 'do://FormDesk', 1)"_s);
    QCOMPARE(module().QueryInt(u"SELECT [LEFT] + [TOP] FROM DESK WHERE ID = 0"_s), 448);
    QCOMPARE(module().QueryInt(u"SELECT [FLAG] * 100 + [RELATION] * 10 + [COME] FROM GUEST"_s),
             251);
    QCOMPARE(module().QueryInt(
                 u"SELECT COUNT(*) FROM TASK WHERE [GO] = 'do://FormDesk' AND [STATUS] = 1"_s),
             1);
}

void TestDataModule::insertedRowsReadZeroForUnsetNumbers()
{
    m_store->openAccount(u"alice"_s);
    module().ExecSql(u"INSERT INTO TASK (ID, NAME) VALUES (1, 'a')"_s);
    module().ExecSql(u"INSERT INTO GUEST (ID, NAME) VALUES (1, 'b')"_s);
    // Numeric columns left out of an insert read 0, while BEGIN_DATE stays NULL.
    QCOMPARE(module().QueryInt(u"SELECT COUNT(*) FROM TASK WHERE STATUS = 0 AND FACT = 0 "
                               u"AND BUDGET = 0 AND GO_IMAGE = 0 AND DEFINE_ID = 0"_s),
             1);
    QCOMPARE(module().QueryInt(u"SELECT COUNT(*) FROM GUEST WHERE DESK = 0 AND PEOPLE = 0"_s), 1);
    QCOMPARE(module().QueryInt(u"SELECT COUNT(*) FROM TASK WHERE BEGIN_DATE IS NULL"_s), 1);
}

void TestDataModule::numberStoredInTextColumnReadsBack()
{
    m_store->openAccount(u"alice"_s);
    // The 0 is written as a number into a text column and reads back both as the text "0" and as
    // the integer 0.
    module().ExecSql(u"UPDATE PARAM SET PARAM_VALUE = 0 WHERE PARAM_NAME = 'DISPLAY_GUIDE'"_s);
    Statement read(db(), u"SELECT PARAM_VALUE FROM PARAM WHERE PARAM_NAME = 'DISPLAY_GUIDE'"_s);
    read.exec();
    QVERIFY(read.next());
    QCOMPARE(read.text(0), u"0"_s);
    QCOMPARE(read.integer(0), 0);
}

void TestDataModule::boundValuesAreNeverSql()
{
    m_store->openAccount(u"alice"_s);
    // The name holds a quote, a second statement and a comment marker. Stored through a
    // placeholder, it must come back unchanged while DEFINE keeps its template rows.
    const QString name = u"O'Brien'); DELETE FROM DEFINE; --"_s;
    Statement insert(db(), u"INSERT INTO PERSON (ID, NAME, MOBILE) VALUES (:ID, :NAME, :MOBILE)"_s);
    insert.bind(u":ID"_s, 1).bind(u":NAME"_s, name).bind(u":MOBILE"_s, u"13800000000"_s).exec();
    // The same placeholders set by position.
    insert.bind(2).bind(u"李四"_s).bind(QVariant()).exec();

    Statement read(db(), u"SELECT NAME FROM PERSON WHERE NAME = ?"_s);
    read.bind(name).exec();
    QVERIFY(read.next());
    QCOMPARE(read.text(0), name);
    QVERIFY(module().QueryInt(u"SELECT COUNT(*) FROM DEFINE"_s) >= 50);
    // The null QVariant bound to MOBILE stores NULL, so only the second person lacks a mobile.
    QCOMPARE(module().QueryInt(u"SELECT COUNT(*) FROM PERSON WHERE MOBILE IS NULL"_s), 1);
}

void TestDataModule::moneyIsStoredExactly()
{
    m_store->openAccount(u"alice"_s);
    Statement insert(db(), u"INSERT INTO CASH (ID, NAME, CASH) VALUES (?, 'x', ?)"_s);
    // Ten amounts of 0.1 plus 8888.8888 must sum to exactly 8889.8888. The column accepts only
    // whole ten-thousandths, so no binary rounding creeps in.
    for (int id = 1; id <= 10; ++id)
        insert.bind(id).bind(*Money::parse(u"0.1"_s)).exec();
    insert.bind(11).bind(*Money::parse(u"8888.8888"_s)).exec();

    Statement sum(db(), u"SELECT SUM(CASH) FROM CASH"_s);
    sum.exec();
    QVERIFY(sum.next());
    QCOMPARE(sum.money(0).toText(), u"8889.8888"_s);

    // SUM over no rows gives NULL, which money() reads as the default Money.
    Statement none(db(), u"SELECT SUM(CASH) FROM CASH WHERE ID > 100"_s);
    none.exec();
    QVERIFY(none.next());
    QCOMPARE(none.money(0), Money());

    // A binary float never reaches a money column.
    const QString failure =
        failureOf([&] { Statement(db(), u"UPDATE CASH SET CASH = 0.1 WHERE ID = 1"_s).exec(); });
    QVERIFY2(failure.contains(u"CASH.CASH must be whole ten-thousandths"_s), qPrintable(failure));
}

void TestDataModule::datesReadBackAndCompareAsText()
{
    m_store->openAccount(u"alice"_s);
    Statement insert(db(),
                     u"INSERT INTO TASK (ID, NAME, BEGIN_DATE, OPER_DATE) VALUES (?, 't', ?, ?)"_s);
    // Dates bind as YYYY-MM-DD text and date-times as YYYY-MM-DD HH:MM:SS. A midnight date-time
    // reads back as the date alone, and comparing the text orders dates correctly.
    insert.bind(1).bind(QDate(2008, 2, 7)).bind(QDateTime(QDate(2008, 2, 7), QTime(9, 30))).exec();
    insert.bind(2).bind(QDate(2008, 12, 31)).bind(QDateTime(QDate(2009, 1, 1), QTime(0, 0))).exec();

    Statement read(db(), u"SELECT BEGIN_DATE, OPER_DATE FROM TASK ORDER BY ID"_s);
    read.exec();
    QVERIFY(read.next());
    QCOMPARE(read.text(0), u"2008-02-07"_s);
    QCOMPARE(read.value(0).toDate(), QDate(2008, 2, 7));
    QCOMPARE(read.text(1), u"2008-02-07 09:30:00"_s);
    QVERIFY(read.next());
    QCOMPARE(read.date(0), QDate(2008, 12, 31));
    QCOMPARE(read.text(1), u"2009-01-01"_s);

    QCOMPARE(module().QueryInt(u"SELECT COUNT(*) FROM TASK WHERE BEGIN_DATE >= '2008-02-07' "
                               u"AND BEGIN_DATE <= '2008-06-30'"_s),
             1);
}

void TestDataModule::malformedDateIsRefused()
{
    m_store->openAccount(u"alice"_s);
    const QString failure = failureOf([&] {
        Statement insert(db(), u"INSERT INTO TASK (ID, BEGIN_DATE) VALUES (1, ?)"_s);
        // A date with slashes and no leading zeros is refused with a message naming
        // TASK.BEGIN_DATE, and no row is stored.
        insert.bind(u"2008/2/7"_s).exec();
    });
    QVERIFY2(failure.contains(u"TASK.BEGIN_DATE"_s), qPrintable(failure));
    QCOMPARE(module().QueryInt(u"SELECT COUNT(*) FROM TASK"_s), 0);
}

void TestDataModule::transactionCommitsOrRollsBack()
{
    m_store->openAccount(u"alice"_s);
    // The over-long insert throws before commit, so the transaction is destroyed uncommitted and
    // the DELETE rolls back; DEFINE keeps its template rows, while the committed block below keeps
    // both persons.
    try {
        Transaction transaction(db());
        module().ExecSql(u"DELETE FROM DEFINE"_s);
        module().ExecSql(
            u"INSERT INTO DEFINE (ID, NAME) VALUES (1, '%1')"_s.arg(QString(51, u'x')));
        transaction.commit();
        QFAIL("the over-long name was stored");
    } catch (const SqlError&) {
    }
    QVERIFY(module().QueryInt(u"SELECT COUNT(*) FROM DEFINE"_s) >= 50);

    {
        Transaction transaction(db());
        module().ExecSql(u"INSERT INTO PERSON (ID, NAME) VALUES (1, 'a')"_s);
        module().ExecSql(u"INSERT INTO PERSON (ID, NAME) VALUES (2, 'b')"_s);
        transaction.commit();
    }
    QCOMPARE(module().QueryInt(u"SELECT COUNT(*) FROM PERSON"_s), 2);
}

void TestDataModule::workerThreadUsesItsOwnConnection()
{
    m_store->openAccount(u"alice"_s);
    const QString file = module().databaseFile();
    QString failure;
    // A QSqlDatabase connection is used only from the thread that created it, so the worker opens
    // its own connection named sync-test on the same file. Its committed inserts are seen through
    // the shared connection, and the name is gone once ScopedConnection is destroyed.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            ScopedConnection connection(file, u"sync-test"_s);
            Transaction transaction(connection.database());
            Statement insert(connection.database(),
                             u"INSERT INTO GUEST (ID, NAME) VALUES (?, ?)"_s);
            for (int id = 1; id <= 3; ++id)
                insert.bind(id).bind(u"客人"_s + QString::number(id)).exec();
            transaction.commit();
        } catch (const SqlError& error) {
            failure = error.message();
        }
    }));
    worker->start();
    // The wait is capped at 20 seconds so a stuck worker fails the test instead of hanging it.
    // failure is read only after the thread has finished.
    QVERIFY(worker->wait(20000));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(module().QueryInt(u"SELECT COUNT(*) FROM GUEST"_s), 3);
    QVERIFY(!QSqlDatabase::contains(u"sync-test"_s));
}

QTEST_GUILESS_MAIN(TestDataModule)
#include "tst_datamodule.moc"
