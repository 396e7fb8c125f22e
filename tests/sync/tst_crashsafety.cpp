// Nothing committed is lost to a crash: a child process restores the portal's copy into an
// account file and then records the close-time upload flag; it is killed with SIGKILL at many
// points of that work, and each time the file must pass PRAGMA quick_check and hold the old or
// the new data, never a mix of the two.
#include "TempDatabase.h"
#include "store/Connection.h"
#include "store/Statement.h"
#include "sync/SyncDocument.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

constexpr int kNewGuests = 3000;
constexpr int kKillPoints = 40;

// The child: restore the document into the file, then the bookkeeping write of a close.
int runChild(const QString& file, const QString& documentFile)
{
    QFile document(documentFile);
    if (!document.open(QIODevice::ReadOnly))
        return 2;
    const QString text = QString::fromUtf8(document.readAll());
    const QSqlDatabase db = OpenConnection(file, u"child"_s);
    std::printf("ready\n");
    std::fflush(stdout);
    ReadSyncDocument(db, text);
    Statement(db, u"UPDATE PARAM SET PARAM_VALUE = 1 WHERE PARAM_NAME = 'UPLOAD_SUCCESS'"_s).exec();
    std::printf("done\n");
    std::fflush(stdout);
    return 0;
}

} // namespace

class TestCrashSafety : public QObject
{
    Q_OBJECT

private slots:
    void killedRestoreLeavesOldOrNew();

private:
    // Starts the child on file; returns once it has opened the file.
    static bool startChild(QProcess& child, const QString& file, const QString& documentFile);
};

bool TestCrashSafety::startChild(QProcess& child, const QString& file, const QString& documentFile)
{
    child.start(QCoreApplication::applicationFilePath(), {u"--child"_s, file, documentFile});
    return child.waitForStarted() && child.waitForReadyRead(10000) &&
           child.readLine().trimmed() == "ready";
}

void TestCrashSafety::killedRestoreLeavesOldOrNew()
{
    // The new data: a copy that holds many guests, as the portal would hand it out. The first
    // run below is not killed and shows the new state.
    QTemporaryDir dir;
    QString newGuests;
    {
        TempDatabase source;
        for (int i = 1; i <= kNewGuests; ++i)
            source.exec(u"INSERT INTO GUEST (ID, NAME) VALUES (%1, '新客人%1')"_s.arg(i));
        QFile document(dir.filePath(u"new.xml"_s));
        QVERIFY(document.open(QIODevice::WriteOnly));
        document.write(HashedSyncDocument(BuildSyncBody(source.db())).toUtf8());
    }
    const QString documentFile = dir.filePath(u"new.xml"_s);

    // How long the whole work takes, to spread the kill points over it.
    qint64 fullRunNs = 0;
    int endedOld = 0;
    int endedNew = 0;
    for (int point = -1; point < kKillPoints; ++point) {
        TempDatabase account(dir.filePath(u"account%1.ini"_s).arg(point + 1));
        account.exec(u"INSERT INTO GUEST (ID, NAME) VALUES (1, '旧客人')"_s);
        account.exec(u"INSERT INTO PARAM VALUES ('UPLOAD_SUCCESS', '0')"_s);
        const QString oldGuests = account.dump(u"GUEST"_s);

        QProcess child;
        QVERIFY(startChild(child, account.file(), documentFile));
        QElapsedTimer clock;
        clock.start();
        if (point < 0) {
            QVERIFY(child.waitForFinished(60000));
            QCOMPARE(child.exitCode(), 0);
            fullRunNs = clock.nsecsElapsed();
            // The new state as the reader leaves it (empty texts where the copy had NULL).
            newGuests = account.dump(u"GUEST"_s);
            QVERIFY(newGuests.contains(u"新客人%1"_s.arg(kNewGuests)));
        } else {
            // The kill point: from the start of the work to three times its measured length
            // (a child that shares the CPUs with this loop runs slower than the measured one).
            const qint64 killAt = fullRunNs * point * 3 / kKillPoints;
            while (clock.nsecsElapsed() < killAt && child.state() == QProcess::Running) {
            }
            ::kill(pid_t(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished(10000));
        }

        const QString check = account.value(u"PRAGMA quick_check"_s).toString();
        QCOMPARE(check, u"ok"_s);
        const QString guests = account.dump(u"GUEST"_s);
        QVERIFY2(guests == oldGuests || guests == newGuests,
                 qPrintable(u"kill point %1 left a mix of guests"_s.arg(point)));
        const QString flag =
            account.value(u"SELECT PARAM_VALUE FROM PARAM WHERE PARAM_NAME = 'UPLOAD_SUCCESS'"_s)
                .toString();
        QVERIFY2(flag == u"0"_s || flag == u"1"_s, qPrintable(flag));
        // The flag is written after the restore: a new flag never stands beside old data.
        if (flag == u"1"_s)
            QCOMPARE(guests, newGuests);
        if (point >= 0)
            ++(guests == oldGuests ? endedOld : endedNew);
    }
    qInfo("%d kills left the old data, %d the new (full run %lld ms)", endedOld, endedNew,
          fullRunNs / 1000000);
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--child")
        return runChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestCrashSafety test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crashsafety.moc"
