// Two machines on one account: the close-time upload and the login sync merge the local data
// with a portal copy that moved on since the base, and a merge that fails changes nothing.
#include "FakePortal.h"
#include "TempDatabase.h"
#include "base/Gbk.h"
#include "base/Settings.h"
#include "net/Htep.h"
#include "net/LoginSession.h"
#include "net/PortalUrls.h"
#include "protocol/Codec.h"
#include "store/Transaction.h"
#include "sync/SyncBase.h"
#include "sync/SyncDocument.h"
#include "sync/SyncFlows.h"
#include "sync/SyncMergeFlow.h"
#include "sync/SyncStop.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The three portal paths: the digest check, fetching the portal's copy and posting a document.
const QString kDigestPath = u"/cli/syncc.php"_s;
const QString kFetchPath = u"/cli/synget.php"_s;
const QString kPostPath = u"/cli/synset.php"_s;
// These are the call strings FakePortal::calls() records, method then path, in the order made.
const QString kDigestCall = u"GET /cli/syncc.php"_s;
const QString kFetchCall = u"GET /cli/synget.php"_s;
const QString kPostCall = u"POST /cli/synset.php"_s;
// These are the data tables snapshot compares. PARAM is left out, and the upload flag is read on
// its own.
const QStringList kTables = {u"TASK"_s,  u"DEFINE"_s, u"DESK"_s, u"DISPATCH"_s,
                             u"GUEST"_s, u"PERSON"_s, u"CASH"_s};

// What both machines held when they last agreed: two tasks and a guest.
void fillAgreed(TempDatabase& db)
{
    // Task 1 refers to catalogue row 3, and task 2 has no catalogue row.
    db.exec(u"INSERT INTO DEFINE (ID, NAME, DEFAULT_STYLE) VALUES (3, '订酒店', 7)"_s);
    db.exec(u"INSERT INTO TASK (ID, NAME, DEFINE_ID) VALUES (1, '订酒店', 3)"_s);
    db.exec(u"INSERT INTO TASK (ID, NAME) VALUES (2, '拍婚纱照')"_s);
    db.exec(u"INSERT INTO GUEST (ID, NAME, COME) VALUES (1, '王芳', 2)"_s);
}

QString documentOf(TempDatabase& db)
{
    // This gives the whole document as the writer makes it for the current tables. It is used for
    // bases, for portal copies and to compare local data.
    return HashedSyncDocument(BuildSyncBody(db.db()));
}

void storeBase(TempDatabase& db, const QString& document)
{
    // The base is stored under a Transaction that is committed before return.
    Transaction transaction(db.db());
    StoreSyncBase(db.db(), document);
    transaction.commit();
}

QString uploadFlag(TempDatabase& db)
{
    // The flag is read as text ("0" or "1" in these tests).
    return db.value(u"SELECT PARAM_VALUE FROM PARAM WHERE PARAM_NAME = 'UPLOAD_SUCCESS'"_s)
        .toString();
}

QString snapshot(TempDatabase& db)
{
    // Each data table's dump is put under its name, so any change in any row shows up in the
    // comparison.
    QString text;
    for (const QString& table : kTables)
        text += table + u":\n"_s + db.dump(table) + u"\n"_s;
    return text;
}

// The document of a post, without its <cid> element: the hashed form the portal keeps.
QString postedHashedForm(const FakePortal::Request& post)
{
    // The post body is unpacked with the codec key and the decode limit, then decoded from GBK.
    QString posted =
        Gbk::decode(UnpackBody(post.body, AppSettings().codecKey, kDocumentDecodeLimit));
    // The <cid> element is cut out from "<cid>" through "</cid>"; the 6 is the length of "</cid>".
    // What remains is the form kept as the base.
    const qsizetype cid = posted.indexOf(u"<cid>"_s);
    return posted.remove(cid, posted.indexOf(u"</cid>"_s) - cid + 6);
}

} // namespace

// Every test gets a fresh fake portal, settings and login session from init(), and cleanup() drops
// them.
class TestSyncMergeFlow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void flows_data();
    void flows();
    void failedMergeChangesNothing_data();
    void failedMergeChangesNothing();
    void rowsChangedOnBothSidesAreNamedOnce();
    void landedBodyIsWhatTheTablesHold_data();
    void landedBodyIsWhatTheTablesHold();

private:
    // The local machine: the agreed data as base, then a guest added and task 1 remarked. The
    // portal: the agreed data, then a guest added under the same id and task 2 done.
    void prepare(const QString& flag, bool portalMovedOn);

    // The fake portal answers each path as told, and records the calls and requests.
    std::unique_ptr<FakePortal> m_portal;
    std::unique_ptr<LoginSession> m_session;
    // The local database, created by prepare() or by the test itself.
    std::unique_ptr<TempDatabase> m_db;
    // The agreed document that prepare() stored as the base, used to check that a base was left
    // unchanged.
    QString m_base;
};

void TestSyncMergeFlow::init()
{
    // Settings point the portal base URL at the fake portal, with a 5000 ms HTTP timeout.
    m_portal = std::make_unique<FakePortal>();
    Settings settings;
    settings.portalBaseUrl = m_portal->baseUrl();
    settings.httpTimeoutMs = 5000;
    SetAppSettings(settings);
    m_session = std::make_unique<LoginSession>();
    // The session's cid and its fetch and post URLs all point at the fake portal.
    m_session->setCid(u"C42"_s);
    m_session->setSyncGetUrl(m_portal->baseUrl() + kFetchPath);
    m_session->setSyncSetUrl(m_portal->baseUrl() + kPostPath);
}

void TestSyncMergeFlow::cleanup()
{
    // The session goes first, then the database, with the portal last.
    m_session.reset();
    m_db.reset();
    m_portal.reset();
}

void TestSyncMergeFlow::prepare(const QString& flag, bool portalMovedOn)
{
    // The base is stored before the flag and the local changes. The local data thus differ from
    // the base by one guest and a remark.
    m_db = std::make_unique<TempDatabase>();
    fillAgreed(*m_db);
    m_base = documentOf(*m_db);
    storeBase(*m_db, m_base);
    // The flag row is inserted with the value given by the case.
    m_db->exec(u"INSERT INTO PARAM VALUES ('UPLOAD_SUCCESS', '%1')"_s.arg(flag));
    m_db->exec(u"INSERT INTO GUEST (ID, NAME, COME) VALUES (2, '李雷', 1)"_s);
    m_db->exec(u"UPDATE TASK SET REMARK = '已付定金' WHERE ID = 1"_s);

    // Unless the portal moved on, its copy is the base itself, so its digest equals the base's.
    QString copy = m_base;
    if (portalMovedOn) {
        TempDatabase other;
        fillAgreed(other);
        other.exec(u"INSERT INTO GUEST (ID, NAME, COME) VALUES (2, '韩梅梅', 1)"_s);
        other.exec(u"UPDATE TASK SET STATUS = 1 WHERE ID = 2"_s);
        // The other machine adds its own guest 2, which clashes in id with the local 李雷, and marks
        // task 2 done.
        copy = documentOf(other);
    }
    // The digest call answers with the copy's digest, a tab and "2.00". When the copy is the base,
    // the flows skip the fetch, as the call lists show.
    m_portal->answer(kDigestPath, 200, (SyncDigest(copy) + u"\t2.00"_s).toLatin1());
    // The fetch answers with the copy, packed.
    m_portal->answerPacked(kFetchPath, copy);
    // The post is taken with "success".
    m_portal->answer(kPostPath, 200, "success");
}

void TestSyncMergeFlow::flows_data()
{
    QTest::addColumn<QString>("flow");
    QTest::addColumn<QString>("flag"); // UPLOAD_SUCCESS before
    QTest::addColumn<bool>("portalMovedOn");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("merged"); // else the local data stay as they are
    QTest::addColumn<QString>("flagAfter");

    // At close with the portal moved on: check, fetch, merge and post. The flag ends "1".
    QTest::newRow("close, portal moved on: merged and posted")
        << u"close"_s << u"0"_s << true << QStringList{kDigestCall, kFetchCall, kPostCall} << true
        << u"1"_s;
    // The portal still holds the base, so the local data are posted without a fetch.
    QTest::newRow("close, portal still holds the base: local posted")
        << u"close"_s << u"0"_s << false << QStringList{kDigestCall, kPostCall} << false << u"1"_s;
    // At login after a failed upload, the merge is posted, yet the flag stays "0".
    QTest::newRow("login after a failed upload, portal moved on: merged and posted")
        << u"login"_s << u"0"_s << true << QStringList{kDigestCall, kFetchCall, kPostCall} << true
        << u"0"_s;
    // Only the digest is checked. Nothing is fetched or posted, and the local data stay.
    QTest::newRow("login after a failed upload, portal still holds the base: kept")
        << u"login"_s << u"0"_s << false << QStringList{kDigestCall} << false << u"0"_s;
    // With the flag "1" and local changes since the base, login merges instead of taking the
    // portal's copy.
    QTest::newRow("login restore with local changes: merged instead")
        << u"login"_s << u"1"_s << true << QStringList{kDigestCall, kFetchCall, kPostCall} << true
        << u"0"_s;
}

void TestSyncMergeFlow::flows()
{
    QFETCH(QString, flow);
    QFETCH(QString, flag);
    QFETCH(bool, portalMovedOn);
    QFETCH(QStringList, calls);
    QFETCH(bool, merged);
    QFETCH(QString, flagAfter);

    prepare(flag, portalMovedOn);
    const QString localBefore = documentOf(*m_db);
    if (flow == u"login"_s) {
        SyncStop stop;
        // The login sync runs with false as its second argument and a fresh SyncStop, and it must
        // report done.
        QVERIFY(RunLoginSync(m_db->db(), false, SyncSession::of(*m_session), stop).done);
    } else {
        // The close-time upload must report success.
        QVERIFY(UploadOnClose(m_db->db(), SyncSession::of(*m_session)));
    }
    QCOMPARE(m_portal->calls(), calls);
    QCOMPARE(uploadFlag(*m_db), flagAfter);
    // Guest 2 is the portal's 韩梅梅, and local 李雷 moved to 3. Rows the merge wrote hold "" where
    // 王芳's unchanged row keeps <null>.
    if (merged) {
        // Both guests (the local one renumbered), both task changes. A row the merge did not
        // change is not written again: 王芳 keeps her NULL telephone and e-mail.
        QCOMPARE(m_db->dump(u"GUEST"_s),
                 u"1|王芳|0|0|2|0|<null>|<null>|0|0|<null>|0|<null>|<null>|0|<null>|<null>|0|"
                 u"<null>|<null>\n2|韩梅梅|0|0|1|0|||0|0||0|||0|||0||\n"
                 u"3|李雷|0|0|1|0|||0|0||0|||0|||0||"_s);
        // The local remark on task 1 and the portal's STATUS on task 2 both land.
        QCOMPARE(m_db->value(u"SELECT REMARK FROM TASK WHERE ID = 1"_s).toString(), u"已付定金"_s);
        QCOMPARE(m_db->value(u"SELECT STATUS FROM TASK WHERE ID = 2"_s).toInt(), 1);
    } else {
        // Without a merge, the local document is exactly as it was before the flow.
        QCOMPARE(documentOf(*m_db), localBefore);
    }
    // The base is what both sides hold now: the posted document.
    const auto base = LoadSyncBase(m_db->db());
    QVERIFY(base);
    // After a post, the base equals the posted document without its cid, and also what the tables
    // give now. Without a post, it is still the agreed document.
    if (calls.contains(kPostCall)) {
        QCOMPARE(base->document, postedHashedForm(m_portal->requests().last()));
        QCOMPARE(base->document, documentOf(*m_db));
    } else {
        QCOMPARE(base->document, m_base);
    }
}

void TestSyncMergeFlow::failedMergeChangesNothing_data()
{
    QTest::addColumn<QString>("flow");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QStringList>("calls");

    // A failure while fetching or writing stops the calls before the post.
    const QStringList untilFetch{kDigestCall, kFetchCall};
    const QStringList untilPost{kDigestCall, kFetchCall, kPostCall};
    // Each failure is run for both the close and the login flow.
    for (const QString& flow : {u"close"_s, u"login"_s}) {
        QTest::addRow("%s: fetch fails", qPrintable(flow)) << flow << u"fetch"_s << untilFetch;
        QTest::addRow("%s: copy that is no document", qPrintable(flow))
            << flow << u"no document"_s << untilFetch;
        QTest::addRow("%s: copy that fails half-way through the write", qPrintable(flow))
            << flow << u"write"_s << untilFetch;
        QTest::addRow("%s: post fails", qPrintable(flow)) << flow << u"post"_s << untilPost;
        QTest::addRow("%s: post not taken", qPrintable(flow)) << flow << u"refused"_s << untilPost;
    }
}

void TestSyncMergeFlow::failedMergeChangesNothing()
{
    QFETCH(QString, flow);
    QFETCH(QString, failure);
    QFETCH(QStringList, calls);

    // Each case starts from a portal that moved on, then replaces one answer with a failing one.
    prepare(u"0"_s, true);
    if (failure == u"fetch"_s)
        m_portal->answer(kFetchPath, 500, "down");
    if (failure == u"no document"_s)
        m_portal->answerPacked(kFetchPath, u"<syn version=\"2.00\">"_s);
    if (failure == u"write"_s) {
        // The guests and tasks read fine; the gift after them holds no amount of money.
        TempDatabase other;
        fillAgreed(other);
        other.exec(u"INSERT INTO GUEST (ID, NAME) VALUES (3, '韩梅梅')"_s);
        QString copy = documentOf(other);
        // The replaced text is the writer's empty cash section, present because the other machine
        // has no CASH rows. It is swapped for a row whose cash cell is no amount.
        copy.replace(u"<tab name=\"cash\"></tab>"_s,
                     u"<tab name=\"cash\"><row><id>MQ==</id><cash>eA==</cash></row></tab>"_s);
        m_portal->answerPacked(kFetchPath, copy);
    }
    if (failure == u"post"_s)
        m_portal->answer(kPostPath, 500, "down");
    if (failure == u"refused"_s)
        m_portal->answer(kPostPath, 200, "failed");
    // The local data are snapshotted before the flow, for comparing afterward.
    const QString before = snapshot(*m_db);

    if (flow == u"login"_s) {
        SyncStop stop;
        // Login still reports done when its merge fails.
        QVERIFY(RunLoginSync(m_db->db(), false, SyncSession::of(*m_session), stop).done);
    } else {
        // Close reports failure.
        QVERIFY(!UploadOnClose(m_db->db(), SyncSession::of(*m_session)));
    }
    // The calls stop where the failure came.
    QCOMPARE(m_portal->calls(), calls);
    // The tables, the base, the flag and the merge notice all stay as before the flow.
    QCOMPARE(snapshot(*m_db), before);
    QCOMPARE(LoadSyncBase(m_db->db())->document, m_base);
    QCOMPARE(uploadFlag(*m_db), u"0"_s);
    QVERIFY(TakeMergeNotice(m_db->db()).isEmpty());
}

void TestSyncMergeFlow::rowsChangedOnBothSidesAreNamedOnce()
{
    m_db = std::make_unique<TempDatabase>();
    fillAgreed(*m_db);
    storeBase(*m_db, documentOf(*m_db));
    m_db->exec(u"INSERT INTO PARAM VALUES ('UPLOAD_SUCCESS', '0')"_s);
    // Local changes COME on guest 1, and the other side sets TEL on the same row.
    m_db->exec(u"UPDATE GUEST SET COME = 1 WHERE ID = 1"_s);
    TempDatabase other;
    fillAgreed(other);
    other.exec(u"UPDATE GUEST SET TEL = '13800138000' WHERE ID = 1"_s);
    const QString copy = documentOf(other);
    m_portal->answer(kDigestPath, 200, (SyncDigest(copy) + u"\t2.00"_s).toLatin1());
    m_portal->answerPacked(kFetchPath, copy);
    m_portal->answer(kPostPath, 200, "success");

    // The copy differs from the base, so the upload fetches, merges and posts.
    QVERIFY(UploadOnClose(m_db->db(), SyncSession::of(*m_session)));
    // The whole local row wins, so the portal's TEL is not expected here.
    QCOMPARE(m_db->value(u"SELECT COME FROM GUEST WHERE ID = 1"_s).toInt(), 1); // local wins
    // The guest is named once. A second TakeMergeNotice returns nothing, so taking the notice
    // clears it.
    QCOMPARE(TakeMergeNotice(m_db->db()), QStringList{u"宾客“王芳”"_s});
    QVERIFY(TakeMergeNotice(m_db->db()).isEmpty());
}

void TestSyncMergeFlow::landedBodyIsWhatTheTablesHold_data()
{
    // Each case changes the portal's copy with one statement, then checks one value of the landed
    // tables.
    QTest::addColumn<QString>("portalChange"); // on the portal's copy, after the agreed rows
    QTest::addColumn<QString>("check");        // a query of the landed tables
    QTest::addColumn<QString>("expected");

    const QString longText =
        u"提前与酒店确认宴会厅、菜单和桌数，并预留足够的备用桌。"_s.repeated(3);
    // The memo is long enough to go past one line when written.
    QTest::newRow("text past one base64 line")
        << u"UPDATE TASK SET CONTENT = '%1' WHERE ID = 2"_s.arg(longText)
        << u"SELECT CONTENT FROM TASK WHERE ID = 2"_s << longText;
    QTest::newRow("new row with a long name")
        << u"INSERT INTO GUEST (ID, NAME) VALUES (7, '%1')"_s.arg(longText.left(25))
        << u"SELECT NAME FROM GUEST WHERE ID = 7"_s << longText.left(25);
    // The portal sets GO_IMAGE to 9 on task 1, yet the landed value is 1.
    QTest::newRow("picture derived from the catalogue")
        << u"UPDATE TASK SET GO_IMAGE = 9, REMARK = '已订' WHERE ID = 1"_s
        << u"SELECT GO_IMAGE FROM TASK WHERE ID = 1"_s << u"1"_s;
    // The portal deleted task 2, which was in the base and unchanged here, so one task is left.
    QTest::newRow("row deleted on the portal")
        << u"DELETE FROM TASK WHERE ID = 2"_s << u"SELECT COUNT(*) FROM TASK"_s << u"1"_s;
}

// The body a landed merge posts and keeps as the base is the one the tables now give, also
// where the portal's copy carries values in other forms than the writer writes.
void TestSyncMergeFlow::landedBodyIsWhatTheTablesHold()
{
    QFETCH(QString, portalChange);
    QFETCH(QString, check);
    m_db = std::make_unique<TempDatabase>();
    fillAgreed(*m_db);
    // The agreed document is taken before the local change, so it serves as the base for
    // LandMerge.
    const QString agreed = documentOf(*m_db);
    m_db->exec(u"UPDATE GUEST SET TEL = '13800138000' WHERE ID = 1"_s); // a local change too
    TempDatabase other;
    fillAgreed(other);
    other.exec(portalChange);

    // LandMerge runs inside an open Transaction, and the checks read through the same connection.
    Transaction transaction(m_db->db());
    const LandedMerge landed =
        LandMerge(m_db->db(), documentOf(other), SyncBase{SyncDigest(agreed), agreed, true});
    // QTEST compares the query's text with the row's "expected" column.
    QTEST(m_db->value(check).toString(), "expected");
    // The local TEL change survives every portal change.
    QCOMPARE(m_db->value(u"SELECT TEL FROM GUEST WHERE ID = 1"_s).toString(), u"13800138000"_s);
    // The body LandMerge returns must be what the writer now makes from the tables.
    QCOMPARE(landed.body, BuildSyncBody(m_db->db()));
}

QTEST_GUILESS_MAIN(TestSyncMergeFlow)
#include "tst_syncmergeflow.moc"
