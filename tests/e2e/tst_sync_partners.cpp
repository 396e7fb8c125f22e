// End-to-end: two program folders logged in to one account against velamo-server, through the
// login sync and the close-time upload: whatever the order of logins and closes, nothing either
// partner did is lost and nothing deleted comes back.
#include "E2eSupport.h"

#include "TempDatabase.h"
#include "store/Backups.h"
#include "sync/SyncBase.h"
#include "sync/SyncFlows.h"
#include "sync/SyncMerge.h"
#include "sync/SyncStop.h"

#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// One program folder: its own account database and its own session with the server.
struct ProgramFolder
{
    TempDatabase db;
    std::unique_ptr<TestClient> client;
    bool created = true; // the account file was just made from the template

    // Logs in and runs the login sync as the login window does.
    bool login()
    {
        client = std::make_unique<TestClient>();
        if (client->login(u"demo"_s, u"demo"_s) != u"0"_s)
            return false;
        SyncStop stop;
        const bool done =
            RunLoginSync(db.db(), std::exchange(created, false), session(), stop).done;
        return done;
    }

    // The upload of the main window's close.
    bool close() { return UploadOnClose(db.db(), session()); }

    SyncSession session() const
    {
        const TXMLClientReceive answer = *client->last(u"LOGIN_RESP"_s);
        return {client->cid, answer.GetValue(u"syn_get"_s), answer.GetValue(u"syn_set"_s)};
    }

    QString guests() { return column(u"SELECT NAME FROM GUEST ORDER BY ID"_s); }
    // By name, for cases where a merge gives new ids.
    QString guestNames() { return column(u"SELECT NAME FROM GUEST ORDER BY NAME"_s); }
    QString tasks()
    {
        return column(u"SELECT NAME || ':' || STATUS || ':' || IFNULL(REMARK, '') FROM TASK "
                      u"ORDER BY ID"_s);
    }

private:
    QString column(const QString& sql)
    {
        QSqlQuery query(sql, db.db());
        QStringList values;
        while (query.next())
            values << query.value(0).toString();
        return values.join(u", "_s);
    }
};

} // namespace

class TestSyncPartners : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void twoPartnersAtOnceLoseNothing();
    void withoutABaseBothPartnersKeepEverything();
    void untouchedPartnerClosingLastKeepsThePartnersWork_data();
    void untouchedPartnerClosingLastKeepsThePartnersWork();
    void aChainOfClosesKeepsEveryEdit();
    void theMergingMachineNamesTheConflictAtItsNextStart();
    void paymentsReachThePartner();

private:
    // Two folders holding the plan of two tasks and two guests, both with the portal's copy as
    // their base.
    void startWithAPlan(ProgramFolder& first, ProgramFolder& second);

    // A server of its own for every case: the portal's copy starts empty.
    std::unique_ptr<TestServer> m_server;
};

void TestSyncPartners::init()
{
    m_server = std::make_unique<TestServer>();
    QVERIFY(m_server->start());
}

void TestSyncPartners::cleanup()
{
    m_server.reset();
}

void TestSyncPartners::startWithAPlan(ProgramFolder& first, ProgramFolder& second)
{
    QVERIFY(first.login());
    first.db.exec(u"INSERT INTO TASK (ID, NAME) VALUES (1, '订酒店'), (2, '拍婚纱照')"_s);
    first.db.exec(u"INSERT INTO GUEST (ID, NAME) VALUES (1, '王芳'), (2, '李雷')"_s);
    QVERIFY(first.close());
    QVERIFY(first.login());
    QVERIFY(second.login());
    QCOMPARE(second.tasks(), first.tasks());
    QCOMPARE(second.guests(), first.guests());
}

void TestSyncPartners::twoPartnersAtOnceLoseNothing()
{
    // The plan so far: two tasks, made on the first computer and uploaded at its close.
    ProgramFolder first;
    QVERIFY(first.login());
    first.db.exec(u"INSERT INTO TASK (ID, NAME) VALUES (1, '订酒店')"_s);
    first.db.exec(u"INSERT INTO TASK (ID, NAME) VALUES (2, '拍婚纱照')"_s);
    QVERIFY(first.close());

    // Both computers open at once: the second one is new and takes the plan from the portal.
    ProgramFolder second;
    QVERIFY(first.login());
    QVERIFY(second.login());
    QCOMPARE(second.tasks(), u"订酒店:0:, 拍婚纱照:0:"_s);

    // Each partner adds a guest (both under id 1) and changes a different task.
    first.db.exec(u"INSERT INTO GUEST (ID, NAME) VALUES (1, '王芳')"_s);
    first.db.exec(u"UPDATE TASK SET REMARK = '已付定金' WHERE ID = 1"_s);
    second.db.exec(u"INSERT INTO GUEST (ID, NAME) VALUES (1, '李雷')"_s);
    second.db.exec(u"UPDATE TASK SET STATUS = 1 WHERE ID = 2"_s);

    // The first to close posts; the second merges instead of posting over it.
    QVERIFY(first.close());
    QVERIFY(second.close());
    const QString merged = u"订酒店:0:已付定金, 拍婚纱照:1:"_s;
    QCOMPARE(second.guests(), u"王芳, 李雷"_s);
    QCOMPARE(second.tasks(), merged);

    // A third computer logging in afterwards holds both partners' work.
    ProgramFolder third;
    QVERIFY(third.login());
    QCOMPARE(third.guests(), u"王芳, 李雷"_s);
    QCOMPARE(third.tasks(), merged);

    // And the first computer catches up at its next login.
    QVERIFY(first.login());
    QCOMPARE(first.guests(), u"王芳, 李雷"_s);
    QCOMPARE(first.tasks(), merged);
    QVERIFY(first.close());
    QVERIFY(second.close());
    QCOMPARE(LoadSyncBase(first.db.db())->digest, LoadSyncBase(second.db.db())->digest);
}

void TestSyncPartners::withoutABaseBothPartnersKeepEverything()
{
    ProgramFolder first;
    ProgramFolder second;
    startWithAPlan(first, second);
    // Account files from before the base was kept: neither knows what it last agreed on.
    first.db.exec(u"DROP TABLE SYNC_BASE"_s);
    second.db.exec(u"DROP TABLE SYNC_BASE"_s);

    // Each adds a guest (under the same new id) and types a remark into a different task; both
    // type a different remark into a third task.
    first.db.exec(u"INSERT INTO TASK (ID, NAME) VALUES (3, '订花车')"_s);
    second.db.exec(u"INSERT INTO TASK (ID, NAME) VALUES (3, '订花车')"_s);
    first.db.exec(u"INSERT INTO GUEST (ID, NAME) VALUES (3, '韩梅梅')"_s);
    first.db.exec(u"UPDATE TASK SET REMARK = '已付定金' WHERE ID = 1"_s);
    first.db.exec(u"UPDATE TASK SET REMARK = '白色' WHERE ID = 3"_s);
    second.db.exec(u"INSERT INTO GUEST (ID, NAME) VALUES (3, '小明')"_s);
    second.db.exec(u"UPDATE TASK SET REMARK = '周六拍' WHERE ID = 2"_s);
    second.db.exec(u"UPDATE TASK SET REMARK = '红色' WHERE ID = 3"_s);

    QVERIFY(first.close());
    QVERIFY(second.close());
    const QString guests = u"小明, 李雷, 王芳, 韩梅梅"_s;
    // The row both changed follows the usual rule (the closing machine's side) and is named.
    const QString tasks = u"订酒店:0:已付定金, 拍婚纱照:0:周六拍, 订花车:0:红色"_s;
    QCOMPARE(second.guestNames(), guests);
    QCOMPARE(second.tasks(), tasks);
    QCOMPARE(TakeMergeNotice(second.db.db()), QStringList{u"任务“订花车”"_s});
    QVERIFY(LoadSyncBase(second.db.db()));

    // The portal holds it all, and the first machine catches up at its next login.
    QVERIFY(first.login());
    QCOMPARE(first.guestNames(), guests);
    QCOMPARE(first.tasks(), tasks);
    QCOMPARE(LoadSyncBase(first.db.db())->digest, LoadSyncBase(second.db.db())->digest);
    // Each merge was preceded by a backup beside the account file.
    QVERIFY(!Backups::List(second.db.file()).isEmpty());
}

void TestSyncPartners::untouchedPartnerClosingLastKeepsThePartnersWork_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("guests");
    QTest::addColumn<QString>("tasks");

    const QString tasks = u"订酒店:0:, 拍婚纱照:0:"_s;
    QTest::newRow("a guest added") << u"INSERT INTO GUEST (ID, NAME) VALUES (3, '韩梅梅')"_s
                                   << u"李雷, 王芳, 韩梅梅"_s << tasks;
    QTest::newRow("a guest deleted") << u"DELETE FROM GUEST WHERE ID = 1"_s << u"李雷"_s << tasks;
    QTest::newRow("a task done") << u"UPDATE TASK SET STATUS = 1, REMARK = '已订' WHERE ID = 1"_s
                                 << u"李雷, 王芳"_s << u"订酒店:1:已订, 拍婚纱照:0:"_s;
    QTest::newRow("a task deleted")
        << u"DELETE FROM TASK WHERE ID = 2"_s << u"李雷, 王芳"_s << u"订酒店:0:"_s;
}

void TestSyncPartners::untouchedPartnerClosingLastKeepsThePartnersWork()
{
    QFETCH(QString, edit);
    QFETCH(QString, guests);
    QFETCH(QString, tasks);

    ProgramFolder first;
    ProgramFolder second;
    startWithAPlan(first, second);
    // The second machine stays open, untouched, while the first edits and closes.
    first.db.exec(edit);
    QVERIFY(first.close());
    QVERIFY(second.close());
    QCOMPARE(second.guestNames(), guests);
    QCOMPARE(second.tasks(), tasks);

    ProgramFolder third;
    QVERIFY(third.login());
    QCOMPARE(third.guestNames(), guests);
    QCOMPARE(third.tasks(), tasks);
}

void TestSyncPartners::aChainOfClosesKeepsEveryEdit()
{
    ProgramFolder first;
    ProgramFolder second;
    startWithAPlan(first, second);

    first.db.exec(u"UPDATE TASK SET REMARK = '已付定金' WHERE ID = 1"_s);
    QVERIFY(first.close());
    QVERIFY(first.login());
    first.db.exec(u"INSERT INTO GUEST (ID, NAME) VALUES (3, '韩梅梅')"_s);
    first.db.exec(u"DELETE FROM GUEST WHERE ID = 2"_s);
    QVERIFY(first.close());
    // The second machine, open all along, edits and closes last.
    second.db.exec(u"UPDATE TASK SET STATUS = 1 WHERE ID = 2"_s);
    second.db.exec(u"INSERT INTO GUEST (ID, NAME) VALUES (3, '小明')"_s);
    QVERIFY(second.close());

    const QString guests = u"小明, 王芳, 韩梅梅"_s;
    const QString tasks = u"订酒店:0:已付定金, 拍婚纱照:1:"_s;
    QCOMPARE(second.guestNames(), guests);
    QCOMPARE(second.tasks(), tasks);
    QVERIFY(first.login());
    QCOMPARE(first.guestNames(), guests);
    QCOMPARE(first.tasks(), tasks);
}

void TestSyncPartners::theMergingMachineNamesTheConflictAtItsNextStart()
{
    ProgramFolder first;
    ProgramFolder second;
    startWithAPlan(first, second);
    first.db.exec(u"UPDATE GUEST SET TEL = '139' WHERE ID = 2"_s);
    second.db.exec(u"UPDATE GUEST SET TEL = '138' WHERE ID = 2"_s);
    QVERIFY(first.close());
    QVERIFY(second.close());

    // The next start of the second machine: the login sync, then the main window's status line.
    QVERIFY(second.login());
    const QString status = SyncMerge::MergeNoticeText(TakeMergeNotice(second.db.db()));
    QVERIFY2(status.contains(u"宾客“李雷”"_s), qPrintable(status));
    QCOMPARE(second.db.value(u"SELECT TEL FROM GUEST WHERE ID = 2"_s).toString(), u"138"_s);
    // Named once: a later start shows nothing more.
    QVERIFY(TakeMergeNotice(second.db.db()).isEmpty());
}

void TestSyncPartners::paymentsReachThePartner()
{
    // Budget rules and payments travel through the portal, and payments both partners make
    // at once are both kept.
    ProgramFolder first;
    QVERIFY(first.login());
    first.db.exec(u"INSERT INTO TASK (ID, NAME, FLAG) VALUES (10, '酒店', 2)"_s);
    first.db.exec(
        u"INSERT INTO BUDGET_RULE (ID, TASK_ID, RULE, PRICE) VALUES (1, 10, 1, 38880000)"_s);
    first.db.exec(u"INSERT INTO PAYMENT (ID, TASK_ID, NAME, AMOUNT, DUE_DATE) "
                  u"VALUES (1, 10, '定金', 50000000, '2027-03-01')"_s);
    QVERIFY(first.close());

    ProgramFolder second;
    QVERIFY(first.login());
    QVERIFY(second.login());
    const auto payments = [](ProgramFolder& folder) {
        QSqlQuery query(u"SELECT NAME FROM PAYMENT ORDER BY NAME"_s, folder.db.db());
        QStringList names;
        while (query.next())
            names << query.value(0).toString();
        return names.join(u", "_s);
    };
    QCOMPARE(payments(second), u"定金"_s);
    QCOMPARE(second.db.value(u"SELECT PRICE FROM BUDGET_RULE WHERE TASK_ID = 10"_s).toLongLong(),
             38880000);

    first.db.exec(u"INSERT INTO PAYMENT (ID, TASK_ID, NAME, AMOUNT) VALUES (2, 10, '尾款', 1)"_s);
    second.db.exec(u"INSERT INTO PAYMENT (ID, TASK_ID, NAME, AMOUNT) VALUES (2, 10, '加菜', 1)"_s);
    QVERIFY(first.close());
    QVERIFY(second.close());
    QCOMPARE(payments(second), u"加菜, 定金, 尾款"_s);

    ProgramFolder third;
    QVERIFY(third.login());
    QCOMPARE(payments(third), u"加菜, 定金, 尾款"_s);
}

QTEST_GUILESS_MAIN(TestSyncPartners)
#include "tst_sync_partners.moc"
