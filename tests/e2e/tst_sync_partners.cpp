// End-to-end: two program folders logged in to one account at once against velamo-server;
// each partner adds a guest and changes a task, both close, and nothing either did is lost.
#include "E2eSupport.h"

#include "SyncBase.h"
#include "SyncFlows.h"
#include "SyncStop.h"
#include "TempDatabase.h"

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
    void initTestCase();
    void twoPartnersAtOnceLoseNothing();
    void paymentsReachThePartner();

private:
    TestServer m_server;
};

void TestSyncPartners::initTestCase()
{
    QVERIFY(m_server.start());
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
