/*
 * Tests the sync flows against a fake portal that answers three paths: a digest query, a fetch of
 * the portal's packed copy, and a post of the local copy. init gives each test a fresh portal,
 * temporary directory, settings and logged-in session, and cleanup releases them. The tests cover
 * the UPLOAD_SUCCESS flag and the login sync, which either does nothing or fetches, posts or
 * merges after comparing digests. They also cover the upload on close and TSynThread, which runs
 * the login sync on a worker and reports the outcome by signal. Portal calls are checked in order,
 * together with the data left behind.
 */
#include "FakePortal.h"
#include "TempDatabase.h"
#include "base/DebugLog.h"
#include "base/Gbk.h"
#include "base/Settings.h"
#include "net/Htep.h"
#include "net/LoginSession.h"
#include "protocol/Codec.h"
#include "store/DataModule.h"
#include "sync/SynThread.h"
#include "sync/SyncBase.h"
#include "sync/SyncDocument.h"
#include "sync/SyncFlows.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kDigestPath = u"/cli/syncc.php"_s;
const QString kFetchPath = u"/cli/synget.php"_s;
const QString kPostPath = u"/cli/synset.php"_s;
// calls() records each request as method and path, compared against these strings.
const QString kDigestCall = u"GET /cli/syncc.php"_s;
const QString kFetchCall = u"GET /cli/synget.php"_s;
const QString kPostCall = u"POST /cli/synset.php"_s;

// A copy of the data with one guest of that name, as the portal would hand it out.
QString documentWithGuest(const QString& name)
{
    TempDatabase db;
    db.exec(u"INSERT INTO GUEST (ID, NAME) VALUES (1, '%1')"_s.arg(name));
    return HashedSyncDocument(BuildSyncBody(db.db()));
}

void setUploadFlag(TempDatabase& db, const QString& flag)
{
    // "missing" inserts no row, so a PARAM table without the flag can be tested.
    if (flag != u"missing"_s)
        db.exec(u"INSERT INTO PARAM VALUES ('UPLOAD_SUCCESS', '%1')"_s.arg(flag));
}

QString storedUploadFlag(TempDatabase& db)
{
    const QVariant value =
        db.value(u"SELECT PARAM_VALUE FROM PARAM WHERE PARAM_NAME = 'UPLOAD_SUCCESS'"_s);
    // Returns "missing" when there is no row, mirroring setUploadFlag, so stored values can be
    // compared with the data rows directly.
    return value.isValid() ? value.toString() : u"missing"_s;
}

QString guestName(TempDatabase& db)
{
    return db.value(u"SELECT NAME FROM GUEST"_s).toString();
}

// "LOCAL" and "local" in a digest reply stand for the local digest in either case.
QByteArray digestReply(QString reply, const QString& localDigest)
{
    // The upper-case placeholder is replaced first; after that no "LOCAL" is left to be hit by the
    // lower-case replace.
    reply.replace(u"LOCAL"_s, localDigest.toUpper());
    reply.replace(u"local"_s, localDigest.toLower());
    return reply.toLatin1();
}

} // namespace

class TestSyncFlows : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void uploadFlag_data();
    void uploadFlag();
    void loginSync_data();
    void loginSync();
    void uploadOnClose_data();
    void uploadOnClose();
    void threadReportsSuccess();
    void threadReportsFailureWithItsWarning();
    void abandonedThreadChangesNothing();
    void refusingPortalFailureReachesTheOwner();

private:
    std::unique_ptr<FakePortal> m_portal;
    std::unique_ptr<LoginSession> m_session;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSyncFlows::init()
{
    m_portal = std::make_unique<FakePortal>();
    m_dir = std::make_unique<QTemporaryDir>();
    Settings settings;
    // Settings point the portal at the fake portal and both directories at a fresh temporary
    // directory, so no test sees files left by another.
    settings.portalBaseUrl = m_portal->baseUrl();
    settings.httpTimeoutMs = 5000;
    settings.programDir = m_dir->path();
    settings.accountDir = m_dir->path();
    SetAppSettings(settings);
    m_session = std::make_unique<LoginSession>();
    m_session->setCid(u"C42"_s);
    // The fetch and post addresses live in the session, and uploadOnClose clears the post address
    // to test its absence.
    m_session->setSyncGetUrl(m_portal->baseUrl() + kFetchPath);
    m_session->setSyncSetUrl(m_portal->baseUrl() + kPostPath);
}

void TestSyncFlows::cleanup()
{
    // Released in reverse order of setup: the session first, then the portal it points at.
    m_session.reset();
    m_portal.reset();
    m_dir.reset();
}

void TestSyncFlows::uploadFlag_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("uploaded");
    // Only "0" reads as not uploaded; a missing row and any other number count as uploaded.
    QTest::newRow("missing row") << u"missing"_s << true;
    QTest::newRow("0") << u"0"_s << false;
    QTest::newRow("1") << u"1"_s << true;
    QTest::newRow("any other number") << u"2"_s << true;
}

void TestSyncFlows::uploadFlag()
{
    QFETCH(QString, stored);
    QFETCH(bool, uploaded);
    TempDatabase db;
    setUploadFlag(db, stored);
    QCOMPARE(ReadUploadFlag(db.db()), uploaded);
}

void TestSyncFlows::loginSync_data()
{
    QTest::addColumn<bool>("newDatabase");
    QTest::addColumn<QString>("flag"); // UPLOAD_SUCCESS before
    QTest::addColumn<int>("digestStatus");
    QTest::addColumn<QString>("digest"); // reply of the digest query
    QTest::addColumn<int>("fetchStatus");
    QTest::addColumn<QString>("fetched"); // the portal's copy
    QTest::addColumn<int>("postStatus");
    QTest::addColumn<bool>("done");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("guest"); // the guest afterwards: local or the portal's

    const QString remote = documentWithGuest(u"远端"_s);
    const QString local = u"本地"_s;
    // A digest reply is a digest, a tab and a version. This one differs from the local digest and
    // carries version 2.00.
    const QString other = u"0123456789abcdef0123456789ABCDEF\t2.00"_s;
    // chopped(6) strips "</syn>" from the portal's copy and appends a cash section that these rows
    // expect to fail the read after the guest section has been read.
    const QString brokenHalfWay =
        remote.chopped(6) + u"<tab name=\"cash\"><row><id>MQ==</id><cash>eA==</cash></row></tab>"
                            u"</syn>"_s;

    // For a new database no digest is asked for: only the fetch is made, and an empty reply leaves
    // the local data.
    QTest::newRow("new account, portal empty")
        << true << u"missing"_s << 200 << QString() << 200 << QString() << 200 << true << QString()
        << QStringList{kFetchCall} << local;
    QTest::newRow("new account, portal holds a copy")
        << true << u"missing"_s << 200 << QString() << 200 << remote << 200 << true << QString()
        << QStringList{kFetchCall} << u"远端"_s;
    QTest::newRow("digest NULL: nothing fetched or posted")
        << false << u"1"_s << 200 << u"NULL"_s << 200 << remote << 200 << true << QString()
        << QStringList{kDigestCall} << local;
    QTest::newRow("version 1.0 forces a post")
        << false << u"1"_s << 200 << u"LOCAL\t1.0"_s << 200 << remote << 200 << true << QString()
        << QStringList{kDigestCall, kPostCall} << local;
    // chopped(4) swaps the "2.00" of other for "1.0"; the run still succeeds when the forced post
    // fails.
    QTest::newRow("version 1.0 post failing still succeeds")
        << false << u"0"_s << 200 << other.chopped(4) + u"1.0"_s << 200 << remote << 500 << true
        << QString() << QStringList{kDigestCall, kPostCall} << local;
    // Without a base the local data and the portal's copy are merged against an empty base:
    // both guests stay (the local one renumbered behind the portal's).
    QTest::newRow("UPLOAD_SUCCESS 0 without a base: merged")
        << false << u"0"_s << 200 << other << 200 << remote << 200 << true << QString()
        << QStringList{kDigestCall, kFetchCall, kPostCall} << u"远端"_s;
    QTest::newRow("digest differing only in letter case")
        << false << u"1"_s << 200 << u"local\t2.00"_s << 200 << remote << 200 << true << QString()
        << QStringList{kDigestCall} << local;
    QTest::newRow("different digest restores the portal's copy")
        << false << u"1"_s << 200 << other << 200 << remote << 200 << true << QString()
        << QStringList{kDigestCall, kFetchCall} << u"远端"_s;
    QTest::newRow("missing flag counts as uploaded")
        << false << u"missing"_s << 200 << other << 200 << remote << 200 << true << QString()
        << QStringList{kDigestCall, kFetchCall} << u"远端"_s;
    // Each failing request is tried three times. A failing digest query gives kPortalBusyWarning,
    // and a failing fetch or read gives kRestoreFailedWarning.
    QTest::newRow("digest query failing three times")
        << false << u"1"_s << 500 << QString() << 200 << remote << 200 << false
        << kPortalBusyWarning << QStringList{kDigestCall, kDigestCall, kDigestCall} << local;
    QTest::newRow("fetch failing three times")
        << false << u"1"_s << 200 << other << 500 << remote << 200 << false << kRestoreFailedWarning
        << QStringList{kDigestCall, kFetchCall, kFetchCall, kFetchCall} << local;
    QTest::newRow("copy without end tag")
        << true << u"missing"_s << 200 << QString() << 200 << u"<syn>"_s << 200 << false
        << kRestoreFailedWarning << QStringList{kFetchCall, kFetchCall, kFetchCall} << local;
    QTest::newRow("restore failing half-way changes nothing")
        << false << u"1"_s << 200 << other << 200 << brokenHalfWay << 200 << false
        << kRestoreFailedWarning << QStringList{kDigestCall, kFetchCall, kFetchCall, kFetchCall}
        << local;
}

void TestSyncFlows::loginSync()
{
    QFETCH(bool, newDatabase);
    QFETCH(QString, flag);
    QFETCH(int, digestStatus);
    QFETCH(QString, digest);
    QFETCH(int, fetchStatus);
    QFETCH(QString, fetched);
    QFETCH(int, postStatus);
    QFETCH(bool, done);
    QFETCH(QString, warning);
    QFETCH(QStringList, calls);
    QFETCH(QString, guest);

    TempDatabase db;
    db.exec(u"INSERT INTO GUEST (ID, NAME) VALUES (1, '本地')"_s);
    db.exec(u"INSERT INTO CASH (ID, NAME, CASH) VALUES (1, '礼', 8880000)"_s);
    setUploadFlag(db, flag);
    // Snapshot of the tables the flows may touch, used to prove that a failed run rolled back
    // everything.
    const QString before = db.dump(u"GUEST"_s) + db.dump(u"CASH"_s) + db.dump(u"TASK"_s);
    // The digest of the unchanged local data, built with the session's cid, is put into the reply
    // wherever the data row wrote a placeholder.
    const QString localDigest = LocalDocument::build(db.db(), u"C42"_s).digest;
    m_portal->answer(kDigestPath, digestStatus, digestReply(digest, localDigest));
    m_portal->answer(kFetchPath, fetchStatus,
                     PackBody(Gbk::encode(fetched), AppSettings().codecKey));
    m_portal->answer(kPostPath, postStatus, "success");

    SyncStop stop;
    const LoginSyncOutcome outcome =
        RunLoginSync(db.db(), newDatabase, SyncSession::of(*m_session), stop);
    QCOMPARE(outcome.done, done);
    QCOMPARE(outcome.warning, warning);
    QCOMPARE(m_portal->calls(), calls);
    QCOMPARE(guestName(db), guest);
    // A successful run leaves UPLOAD_SUCCESS at "0"; a failed one keeps the stored value, even
    // "missing".
    QCOMPARE(storedUploadFlag(db), done ? u"0"_s : flag);
    if (!done)
        QCOMPARE(db.dump(u"GUEST"_s) + db.dump(u"CASH"_s) + db.dump(u"TASK"_s), before);
    if (calls.contains(kPostCall)) {
        // The last request is the post. Its body is unpacked with the codec key and decoded from
        // GBK, and it must carry the cid ahead of the first section.
        const QString posted = Gbk::decode(
            UnpackBody(m_portal->requests().last().body, AppSettings().codecKey, 1 << 26));
        QVERIFY(posted.contains(u"<syn version=\"2.00\"><cid>C42</cid><tab name=\"task\">"_s));
    }
}

void TestSyncFlows::uploadOnClose_data()
{
    QTest::addColumn<int>("digestStatus");
    QTest::addColumn<QString>("digest");
    QTest::addColumn<QByteArray>("postReply");
    QTest::addColumn<bool>("withPostAddress");
    QTest::addColumn<bool>("uploaded");
    QTest::addColumn<QStringList>("calls");

    const QString other = u"0123456789abcdef0123456789ABCDEF\t2.00"_s;
    QTest::newRow("unchanged data: no post") << 200 << u"local\t2.00"_s << QByteArray("success")
                                             << true << true << QStringList{kDigestCall};
    // "base": the portal still holds the base, the copy both sides last agreed on.
    QTest::newRow("changed data posted") << 200 << u"base\t2.00"_s << QByteArray("SUCCESS") << true
                                         << true << QStringList{kDigestCall, kPostCall};
    QTest::newRow("portal holding nothing gets the data")
        << 200 << u"NULL"_s << QByteArray("success") << true << true
        << QStringList{kDigestCall, kPostCall};
    QTest::newRow("post answered otherwise")
        << 200 << u"base\t2.00"_s << QByteArray("failed") << true << false
        << QStringList{kDigestCall, kPostCall};
    QTest::newRow("portal unreachable")
        << 500 << QString() << QByteArray("success") << true << false << QStringList{kDigestCall};
    QTest::newRow("no post address")
        << 200 << other << QByteArray("success") << false << true << QStringList{kDigestCall};
}

void TestSyncFlows::uploadOnClose()
{
    QFETCH(int, digestStatus);
    QFETCH(QString, digest);
    QFETCH(QByteArray, postReply);
    QFETCH(bool, withPostAddress);
    QFETCH(bool, uploaded);
    QFETCH(QStringList, calls);

    TempDatabase db;
    db.exec(u"INSERT INTO TASK (ID, NAME) VALUES (1, '订酒店')"_s);
    setUploadFlag(db, u"0"_s);
    // The base starts as the empty document. "base" in a data row's reply becomes that document's
    // digest, meaning the portal still holds the base.
    StoreSyncBase(db.db(), EmptySyncDocument());
    const QString localDigest = LocalDocument::build(db.db(), u"C42"_s).digest;
    digest.replace(u"base"_s, SyncDigest(EmptySyncDocument()));
    m_portal->answer(kDigestPath, digestStatus, digestReply(digest, localDigest));
    m_portal->answer(kPostPath, 200, postReply);
    if (!withPostAddress)
        m_session->setSyncSetUrl(QString());

    QCOMPARE(UploadOnClose(db.db(), SyncSession::of(*m_session)), uploaded);
    // A successful upload stores UPLOAD_SUCCESS as "1"; otherwise it stays "0".
    QCOMPARE(storedUploadFlag(db), uploaded ? u"1"_s : u"0"_s);
    QCOMPARE(m_portal->calls(), calls);
}

void TestSyncFlows::threadReportsSuccess()
{
    // The thread opens the user database by name, so TempDatabase creates the file at the path
    // TDataModule1 derives from that name.
    const QString name = TDataModule1::UserDatabaseName(u"小明"_s);
    TempDatabase db(TDataModule1::UserDatabaseFile(name));
    m_portal->answerPacked(kFetchPath, documentWithGuest(u"远端"_s));
    QStringList traces;
    // Collects debug output, which must show exactly the begin and end trace of the worker.
    SetDebugSink([&traces](const QString& text) { traces << text; });

    TSynThread thread(true, name, SyncSession::of(*m_session));
    QSignalSpy succeeded(&thread, &TSynThread::succeeded);
    QSignalSpy failed(&thread, &TSynThread::failed);
    thread.start();
    QTRY_COMPARE(succeeded.count(), 1);
    // Waiting for the thread to end makes sure all its traces are in before the sink is removed.
    QVERIFY(thread.wait(5000));
    SetDebugSink(nullptr);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(guestName(db), u"远端"_s);
    QCOMPARE(traces, (QStringList{u"begin synthread"_s, u"end synthread"_s}));
}

void TestSyncFlows::threadReportsFailureWithItsWarning()
{
    const QString name = TDataModule1::UserDatabaseName(u"小红"_s);
    TempDatabase db(TDataModule1::UserDatabaseFile(name));
    // A 503 on the digest query fails the run, and the signal carries the same warning the login
    // sync returns.
    m_portal->answer(kDigestPath, 503, "busy");
    TSynThread thread(false, name, SyncSession::of(*m_session));
    QSignalSpy failed(&thread, &TSynThread::failed);
    thread.start();
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(failed.first().first().toString(), kPortalBusyWarning);
}

void TestSyncFlows::abandonedThreadChangesNothing()
{
    const QString name = TDataModule1::UserDatabaseName(u"小刚"_s);
    TempDatabase db(TDataModule1::UserDatabaseFile(name));
    db.exec(u"INSERT INTO GUEST (ID, NAME) VALUES (1, '本地')"_s);
    m_portal->answerPacked(kFetchPath, documentWithGuest(u"远端"_s));
    // The fetch is held open so the worker blocks inside it until release().
    m_portal->hold(kFetchPath);

    TSynThread thread(true, name, SyncSession::of(*m_session));
    QSignalSpy succeeded(&thread, &TSynThread::succeeded);
    QSignalSpy failed(&thread, &TSynThread::failed);
    QSignalSpy finished(&thread, &QThread::finished);
    thread.start();
    QTRY_COMPARE(m_portal->calls().size(), 1); // the worker waits inside the fetch
    // The thread is abandoned while the fetch is still held. Once released, the fetched copy must
    // not be read in, the flag must not be written and no result signal may come.
    thread.abandon();
    m_portal->release();
    QTRY_COMPARE(finished.count(), 1);
    // Delivers any queued signals before they are counted, so a late signal would fail the test.
    QCoreApplication::processEvents();
    QCOMPARE(succeeded.count() + failed.count(), 0);
    QCOMPARE(guestName(db), u"本地"_s);
    QCOMPARE(storedUploadFlag(db), u"missing"_s);
}

// A portal that refuses every connection fails the run within microseconds; the thread runs
// only once its owner has connected, so the failure is never lost.
void TestSyncFlows::refusingPortalFailureReachesTheOwner()
{
    const QString name = TDataModule1::UserDatabaseName(u"小林"_s);
    TempDatabase db(TDataModule1::UserDatabaseFile(name));
    Settings settings = AppSettings();
    settings.portalBaseUrl = u"http://127.0.0.1:1"_s; // nothing listens on port 1
    SetAppSettings(settings);
    TSynThread thread(false, name, SyncSession::of(*m_session));
    QVERIFY(!thread.isRunning() && !thread.isFinished()); // nothing runs before start()
    QSignalSpy failed(&thread, &TSynThread::failed);
    thread.start();
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(failed.first().first().toString(), kPortalBusyWarning);
}

QTEST_GUILESS_MAIN(TestSyncFlows)
#include "tst_syncflows.moc"
