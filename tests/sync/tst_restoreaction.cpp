/*
 * Tests the on-demand restore. A confirm box asks the user first. On yes, the action fetches the
 * portal's packed copy from the session's fetch address and reads it into the local database, then
 * calls the reload callback and stores the copy as the sync base. Each data row sets the answer,
 * whether a fetch address exists, the portal's status and its reply. It then expects the closing
 * box, the guest left behind, the reload count and the stored base.
 */
#include "FakePortal.h"
#include "ScriptedDialogs.h"
#include "TempDatabase.h"
#include "base/Gbk.h"
#include "base/Settings.h"
#include "net/Htep.h"
#include "protocol/Codec.h"
#include "sync/RestoreAction.h"
#include "sync/SyncBase.h"
#include "sync/SyncDocument.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestRestoreAction : public QObject
{
    Q_OBJECT

private slots:
    void restore_data();
    void restore();
};

void TestRestoreAction::restore_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("withFetchAddress");
    QTest::addColumn<int>("fetchStatus");
    QTest::addColumn<QString>("fetched");
    QTest::addColumn<QString>("result"); // the box after the question, empty for none
    QTest::addColumn<QString>("guest");

    // The portal's copy comes from a scratch database holding one guest, so a successful restore
    // shows as that guest's name replacing the local one.
    TempDatabase portal;
    portal.exec(u"INSERT INTO GUEST (ID, NAME) VALUES (1, '远端')"_s);
    const QString remote = HashedSyncDocument(BuildSyncBody(portal.db()));

    QTest::newRow("No ends the action") << false << true << 200 << remote << QString() << u"本地"_s;
    QTest::newRow("no fetch address ends silently")
        << true << false << 200 << remote << QString() << u"本地"_s;
    QTest::newRow("restored") << true << true << 200 << remote << u"恢复成功"_s << u"远端"_s;
    QTest::newRow("empty reply fails")
        << true << true << 200 << QString() << u"恢复失败"_s << u"本地"_s;
    QTest::newRow("unreachable portal fails")
        << true << true << 500 << remote << u"恢复失败"_s << u"本地"_s;
    // chopped(6) removes the closing "</syn>" so that a desk section can be appended before a new
    // end tag. The row expects this section to fail the read after the guest section was seen, and
    // expects the guest to stay local.
    QTest::newRow("copy failing half-way changes nothing")
        << true << true << 200
        << remote.chopped(6) + u"<tab name=\"desk\"><row><id>eA==</id></row></tab></syn>"_s
        << u"恢复失败"_s << u"本地"_s;
}

void TestRestoreAction::restore()
{
    QFETCH(bool, yes);
    QFETCH(bool, withFetchAddress);
    QFETCH(int, fetchStatus);
    QFETCH(QString, fetched);
    QFETCH(QString, result);
    QFETCH(QString, guest);

    FakePortal portal;
    // The reply is GBK-encoded and packed with the configured codec key. A status of 500 stands
    // for a portal that cannot be reached.
    portal.answer(u"/cli/synget.php"_s, fetchStatus,
                  PackBody(Gbk::encode(fetched), AppSettings().codecKey));
    LoginSession session;
    session.setCid(u"C7"_s);
    session.setSyncGetUrl(withFetchAddress ? portal.baseUrl() + u"/cli/synget.php"_s : QString());
    TempDatabase db;
    db.exec(u"INSERT INTO GUEST (ID, NAME) VALUES (1, '本地')"_s);

    ScriptedDialogs dialogs;
    // Boxes are expected in order: the confirm box always comes first, then at most one info or
    // warning box. allShown checks that each queued box appeared.
    dialogs.expect(DialogService::Kind::Confirm, yes);
    if (!result.isEmpty())
        dialogs.expect(result == u"恢复成功"_s ? DialogService::Kind::Info
                                               : DialogService::Kind::Warning);
    int reloads = 0;
    RestoreOnDemand(db.db(), session, [&reloads] { ++reloads; });

    QVERIFY(dialogs.allShown());
    QCOMPARE(dialogs.shown().first().title, u"提示"_s);
    QCOMPARE(
        dialogs.shown().first().text,
        u"本功能可以帮你把本软件恢复到你最后一次登录的状态，是否真的要恢复系统？(注:本功能不可逆)"_s);
    if (!result.isEmpty())
        QCOMPARE(dialogs.lastText(), result);
    // The reload callback must run once after a successful restore and never otherwise.
    QCOMPARE(reloads, result == u"恢复成功"_s ? 1 : 0);
    QCOMPARE(db.value(u"SELECT NAME FROM GUEST"_s).toString(), guest);
    // The copy read in is the base of later merges; a failed restore keeps the base it had.
    const auto base = LoadSyncBase(db.db());
    QCOMPARE(base ? base->document : QString(), result == u"恢复成功"_s ? fetched : QString());
}

QTEST_MAIN(TestRestoreAction)
#include "tst_restoreaction.moc"
