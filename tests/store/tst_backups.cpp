// Backups of an account database: taken beside the account file, listed, pruned, restored.
#include "TempAccount.h"
#include "store/Backups.h"
#include "store/Statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Every row of every table, a snapshot to compare.
QString dumpAll(const QSqlDatabase& db)
{
    QStringList lines;
    QSqlQuery tables(u"SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"_s, db);
    QStringList names;
    while (tables.next())
        names << tables.value(0).toString();
    for (const QString& table : names) {
        // Ordering by the first column makes the dump independent of storage order, so two dumps
        // match exactly when the rows match. Each line reads table|cell|cell.
        QSqlQuery rows(u"SELECT * FROM \""_s + table + u"\" ORDER BY 1"_s, db);
        while (rows.next()) {
            QStringList cells{table};
            for (int i = 0; i < rows.record().count(); ++i)
                cells << rows.value(i).toString();
            lines << cells.join(u'|');
        }
    }
    return lines.join(u'\n');
}

} // namespace

// init gives each test a fresh ABC123.ini account seeded with one task, two guests and a marry
// date, and cleanup drops it, so backups of one test never reach the next.
class TestBackups : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void restoreGivesBackTheRowsOfTheMoment();
    void listedNewestFirstWithWhatFollowedAndCounts();
    void onlyTheNewestAreKept();
    void goingBackToTheOldestKeepsItAndThePresent();
    void aBackupThatCannotBeWrittenRaises();
    void unreadableBackupChangesNothing();

private:
    void exec(const QString& sql) { Statement(db(), sql).exec(); }
    QSqlDatabase db() const { return m_account->db(); }
    QString file() const { return m_account->file(); }

    std::unique_ptr<TempAccount> m_account;
};

void TestBackups::init()
{
    m_account = std::make_unique<TempAccount>(u"ABC123.ini"_s);
    exec(u"INSERT INTO TASK (ID, NAME, REMARK) VALUES (1, '订酒店', '已付定金')"_s);
    exec(u"INSERT INTO GUEST (ID, NAME) VALUES (1, '王芳'), (2, '李雷')"_s);
    exec(u"INSERT INTO PARAM VALUES ('MARRY_DATE', '2027-05-01')"_s);
}

void TestBackups::cleanup()
{
    m_account.reset();
}

void TestBackups::restoreGivesBackTheRowsOfTheMoment()
{
    const QString before = dumpAll(db());
    // Take returns the path of the new copy, which lands in a backups folder beside the account
    // file.
    const QString backup = Backups::Take(db(), Backups::Reason::Merge);
    QCOMPARE(QFileInfo(backup).absolutePath(), QDir(m_account->dir()).filePath(u"backups"_s));

    // Rows added, changed and deleted afterwards, and a table made afterwards.
    exec(u"INSERT INTO TASK (ID, NAME) VALUES (2, '拍婚纱照')"_s);
    exec(u"UPDATE TASK SET REMARK = NULL WHERE ID = 1"_s);
    exec(u"DELETE FROM GUEST WHERE ID = 2"_s);
    exec(u"CREATE TABLE LATER (ID INTEGER PRIMARY KEY)"_s);
    exec(u"INSERT INTO LATER VALUES (7)"_s);
    QVERIFY(dumpAll(db()) != before);

    // Restore brings back the rows of every table the backup held, undoing the inserts, updates
    // and deletes alike.
    Backups::Restore(db(), backup);
    exec(u"DROP TABLE LATER"_s); // emptied by the restore; dropped to compare the rest
    QCOMPARE(dumpAll(db()), before);
}

void TestBackups::listedNewestFirstWithWhatFollowedAndCounts()
{
    // Two backups with different reasons are taken, with a guest added between them. List gives
    // each backup newest first, with the label of what followed it and the guest and task counts
    // of that copy.
    Backups::Take(db(), Backups::Reason::Import);
    exec(u"INSERT INTO GUEST (ID, NAME) VALUES (3, '韩梅梅')"_s);
    Backups::Take(db(), Backups::Reason::Wizard);
    // Files of another account and stray files in the folder are not listed.
    QFile(QDir(Backups::FolderOf(file())).filePath(u"OTHER-20270501-093012-345-merge.db"_s))
        .open(QIODevice::WriteOnly);
    QFile(QDir(Backups::FolderOf(file())).filePath(u"ABC123-notes.db"_s))
        .open(QIODevice::WriteOnly);

    const auto entries = Backups::List(file());
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(0).followed, u"向导完成"_s);
    QCOMPARE(entries.at(0).guests, 3);
    QCOMPARE(entries.at(0).tasks, 1);
    QCOMPARE(entries.at(1).followed, u"导入宾客"_s);
    QCOMPARE(entries.at(1).guests, 2);
    QVERIFY(entries.at(0).time >= entries.at(1).time);
    // Backup times come from the current clock, so the newest lies within a minute of now.
    QVERIFY(qAbs(entries.at(0).time.secsTo(QDateTime::currentDateTime())) < 60);
}

void TestBackups::onlyTheNewestAreKept()
{
    QStringList taken;
    // kKept + 3 backups are taken, each after a change, and Take prunes to the newest kKept. The
    // first three files are deleted and the fourth one taken becomes the oldest listed; if kKept
    // were 5, eight are taken and taken.at(3) is the last entry.
    for (int i = 0; i < Backups::kKept + 3; ++i) {
        exec(u"UPDATE TASK SET REMARK = '%1' WHERE ID = 1"_s.arg(i));
        taken << Backups::Take(db(), Backups::Reason::Seating);
    }
    const auto entries = Backups::List(file());
    QCOMPARE(entries.size(), Backups::kKept);
    QCOMPARE(entries.first().file, taken.last());
    QCOMPARE(entries.last().file, taken.at(3));
    for (int i = 0; i < 3; ++i)
        QVERIFY(!QFileInfo::exists(taken.at(i)));
}

void TestBackups::goingBackToTheOldestKeepsItAndThePresent()
{
    // The oldest backup is followed by kKept - 1 more, so the list is full when GoBackTo runs.
    // GoBackTo also backs up the present and returns that path, and it must still keep the oldest
    // file.
    const QString oldest = Backups::Take(db(), Backups::Reason::Import);
    const QString then = dumpAll(db());
    for (int i = 1; i < Backups::kKept; ++i)
        Backups::Take(db(), Backups::Reason::Seating);
    exec(u"DELETE FROM GUEST"_s);
    const QString now = dumpAll(db());

    const QString present = Backups::GoBackTo(db(), oldest);
    QCOMPARE(dumpAll(db()), then);
    QVERIFY(QFileInfo::exists(oldest));
    // The newest entry is the backup of the present that GoBackTo took, labelled for the restore.
    QCOMPARE(Backups::List(file()).first().followed, u"恢复备份"_s);
    // The step back can itself be undone.
    Backups::GoBackTo(db(), present);
    QCOMPARE(dumpAll(db()), now);
}

void TestBackups::aBackupThatCannotBeWrittenRaises()
{
    // A file where the folder should be.
    QFile blocker(Backups::FolderOf(file()));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Take must throw BackupError when the backups folder cannot be made, and FailureMessage turns
    // the error into text with a fixed prefix.
    try {
        Backups::Take(db(), Backups::Reason::Restore);
        QFAIL("the backup went on");
    } catch (const Backups::BackupError& error) {
        QVERIFY(Backups::FailureMessage(error).startsWith(u"无法备份"_s));
    }
}

void TestBackups::unreadableBackupChangesNothing()
{
    const QString before = dumpAll(db());
    // A file of 4096 junk bytes and a path with no file must both fail in Restore with SqlError.
    // The dumps before and after must match, so neither attempt changes any row.
    const QString junk = m_account->path(u"junk.db"_s);
    QFile file(junk);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    QVERIFY_THROWS_EXCEPTION(SqlError, Backups::Restore(db(), junk));
    QVERIFY_THROWS_EXCEPTION(SqlError, Backups::Restore(db(), m_account->path(u"none.db"_s)));
    QCOMPARE(dumpAll(db()), before);
    // The connection is usable afterwards (nothing left attached or open).
    exec(u"INSERT INTO GUEST (ID, NAME) VALUES (9, '小明')"_s);
}

QTEST_GUILESS_MAIN(TestBackups)
#include "tst_backups.moc"
