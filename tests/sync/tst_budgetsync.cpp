// Budget rules and payments in the sync document: they travel and read back, a document written
// before them still reads, and payments made on two machines are merged without loss.
#include "TempDatabase.h"
#include "protocol/SyncTables.h"
#include "sync/SyncDocument.h"
#include "sync/SyncMerge.h"

#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The couple's data both machines agreed on: the banquet priced per table, a deposit paid.
void addCommonData(TempDatabase& db)
{
    db.exec(u"INSERT INTO TASK (ID, NAME, FLAG, BUDGET, FACT) VALUES (1, '酒店', 2, "
            u"233280000, 50000000)"_s);
    db.exec(u"INSERT INTO BUDGET_RULE (ID, TASK_ID, RULE, PRICE, WITH_UNDECIDED, OPER_DATE) "
            u"VALUES (1, 1, 1, 38880000, 1, '2027-01-02 10:00:00')"_s);
    db.exec(u"INSERT INTO PAYMENT (ID, TASK_ID, NAME, AMOUNT, DUE_DATE, PAID_DATE, OPER_DATE) "
            u"VALUES (1, 1, '定金', 50000000, '2027-03-01', '2027-03-01', "
            u"'2027-03-01 09:00:00')"_s);
}

QString rows(TempDatabase& db, const QString& sql)
{
    QStringList values;
    QSqlQuery query(sql, db.db());
    while (query.next())
        values << query.value(0).toString();
    return values.join(u"; "_s);
}

// The body of a document as a program that knew none of the later sections wrote it.
QString earlierBody(const QSqlDatabase& db)
{
    QString body;
    for (const QString& table :
         {u"TASK"_s, u"DEFINE"_s, u"DESK"_s, u"DISPATCH"_s, u"GUEST"_s, u"PERSON"_s, u"CASH"_s})
        body += WriteSyncSection(db, table);
    return body;
}

// Merges both machines' documents against the base and lands the result in merged.
SyncMerge::Result mergeInto(TempDatabase& merged, const QString& baseDocument, TempDatabase& here,
                            TempDatabase& partner)
{
    SyncMerge::Result result =
        SyncMerge::Merge(SyncMerge::Parse(baseDocument),
                         SyncMerge::Parse(HashedSyncDocument(BuildSyncBody(here.db()))),
                         SyncMerge::Parse(HashedSyncDocument(BuildSyncBody(partner.db()))));
    ReplaceSyncTables(merged.db(), HashedSyncDocument(SyncMerge::Body(result.merged)), nullptr,
                      true);
    return result;
}

} // namespace

class TestBudgetSync : public QObject
{
    Q_OBJECT

private slots:
    void rulesAndPaymentsTravel();
    void laterSectionsComeLast();
    void earlierDocumentStillReads();
    void paymentsFromTwoMachinesMerge();
    void paymentsOfATaskDeletedElsewhereGo();
};

void TestBudgetSync::rulesAndPaymentsTravel()
{
    TempDatabase source;
    addCommonData(source);
    source.exec(u"INSERT INTO PAYMENT (ID, TASK_ID, NAME, AMOUNT, DUE_DATE) "
                u"VALUES (2, 1, '尾款', 200000000, '2027-05-04')"_s);
    const QString body = BuildSyncBody(source.db());
    TempDatabase copy;
    ReadSyncDocument(copy.db(), HashedSyncDocument(body));
    for (const QString& table : {u"BUDGET_RULE"_s, u"PAYMENT"_s})
        QCOMPARE(copy.dump(table), source.dump(table));
    QCOMPARE(BuildSyncBody(copy.db()), body);
    // The open payment stays open: no date paid is no date at all.
    QCOMPARE(rows(copy, u"SELECT IFNULL(PAID_DATE, 'open') FROM PAYMENT ORDER BY ID"_s),
             u"2027-03-01; open"_s);
}

void TestBudgetSync::laterSectionsComeLast()
{
    // A reader of the earlier format passes over sections it does not know; keeping the new
    // ones after the original seven leaves the sections it knows where they always stood.
    QStringList names;
    for (const auto& section : SyncTables::Sections())
        names << section.name;
    QCOMPARE(names.mid(0, 7), QStringList({u"task"_s, u"define"_s, u"desk"_s, u"dispatch"_s,
                                           u"guest"_s, u"person"_s, u"cash"_s}));
    QVERIFY(names.contains(u"budget_rule"_s));
    QVERIFY(names.contains(u"payment"_s));
    QVERIFY(names.indexOf(u"payment"_s) >= 7 && names.indexOf(u"budget_rule"_s) >= 7);
}

void TestBudgetSync::earlierDocumentStillReads()
{
    TempDatabase earlier;
    earlier.exec(u"INSERT INTO TASK (ID, NAME, FLAG, BUDGET) VALUES (1, '酒店', 2, 10000)"_s);
    earlier.exec(u"INSERT INTO GUEST (ID, NAME, COME, PEOPLE) VALUES (1, '王芳', 1, 2)"_s);
    const QString document = HashedSyncDocument(earlierBody(earlier.db()));

    // Into a fresh account: the tasks and guests land, no rule and no payment appears.
    TempDatabase fresh;
    ReadSyncDocument(fresh.db(), document);
    QCOMPARE(fresh.count(u"TASK"_s), 1);
    QCOMPARE(fresh.count(u"GUEST"_s), 1);
    QCOMPARE(fresh.count(u"BUDGET_RULE"_s), 0);
    QCOMPARE(fresh.count(u"PAYMENT"_s), 0);

    // Into an account that has payments: a document without the sections leaves them alone.
    TempDatabase current;
    addCommonData(current);
    ReadSyncDocument(current.db(), document);
    QCOMPARE(current.count(u"PAYMENT"_s), 1);
    QCOMPARE(current.count(u"BUDGET_RULE"_s), 1);

    // The merge takes the sections from the side that carries them.
    const SyncMerge::Result result =
        SyncMerge::Merge(SyncMerge::Parse(document),
                         SyncMerge::Parse(HashedSyncDocument(BuildSyncBody(current.db()))),
                         SyncMerge::Parse(document));
    QCOMPARE(result.merged.tables.at(u"payment"_s).size(), size_t(1));
}

void TestBudgetSync::paymentsFromTwoMachinesMerge()
{
    TempDatabase base;
    addCommonData(base);
    const QString baseDocument = HashedSyncDocument(BuildSyncBody(base.db()));

    // Here: the balance of the banquet, a new task for the car with its deposit, and the
    // banquet's price changed later than the partner changed it.
    TempDatabase here;
    ReadSyncDocument(here.db(), baseDocument);
    here.exec(u"INSERT INTO PAYMENT (ID, TASK_ID, NAME, AMOUNT, DUE_DATE) "
              u"VALUES (2, 1, '尾款', 200000000, '2027-05-04')"_s);
    here.exec(u"INSERT INTO TASK (ID, NAME, FLAG, BUDGET) VALUES (2, '婚车', 2, 20000000)"_s);
    here.exec(u"INSERT INTO PAYMENT (ID, TASK_ID, NAME, AMOUNT, DUE_DATE) "
              u"VALUES (3, 2, '定金', 5000000, '2027-04-01')"_s);
    here.exec(u"UPDATE BUDGET_RULE SET PRICE = 42880000, OPER_DATE = '2027-02-02 10:00:00'"_s);

    // The partner: a payment for the photographer under the same ids, and an earlier change of
    // the banquet's price.
    TempDatabase partner;
    ReadSyncDocument(partner.db(), baseDocument);
    partner.exec(u"INSERT INTO TASK (ID, NAME, FLAG, BUDGET) VALUES (2, '摄影', 2, 60000000)"_s);
    partner.exec(u"INSERT INTO PAYMENT (ID, TASK_ID, NAME, AMOUNT, DUE_DATE, PAID_DATE) "
                 u"VALUES (2, 2, '定金', 10000000, '2027-02-15', '2027-02-15')"_s);
    partner.exec(u"UPDATE BUDGET_RULE SET PRICE = 40000000, OPER_DATE = '2027-02-01 10:00:00'"_s);

    TempDatabase merged;
    const SyncMerge::Result result = mergeInto(merged, baseDocument, here, partner);

    // Every payment of both machines, each on the task it was made for.
    QCOMPARE(rows(merged, u"SELECT T.NAME || ' ' || P.NAME || ' ' || P.AMOUNT FROM PAYMENT P "
                          u"JOIN TASK T ON T.ID = P.TASK_ID ORDER BY T.NAME, P.NAME"_s),
             u"婚车 定金 5000000; 摄影 定金 10000000; 酒店 定金 50000000; "
             u"酒店 尾款 200000000"_s);
    QCOMPARE(merged.count(u"PAYMENT"_s), 4);
    // The rule changed on both: the later change wins, and it is named.
    QCOMPARE(rows(merged, u"SELECT PRICE FROM BUDGET_RULE"_s), u"42880000"_s);
    QStringList conflicts;
    for (const auto& conflict : result.conflicts)
        conflicts << SyncMerge::ConflictName(conflict);
    QCOMPARE(conflicts, QStringList({u"预算规则 1"_s}));
}

// One machine deletes the banquet; the other, meanwhile, adds its balance and changes its
// price. The task stays deleted, and nothing of it is left for a later task under its id.
void TestBudgetSync::paymentsOfATaskDeletedElsewhereGo()
{
    TempDatabase base;
    addCommonData(base);
    const QString baseDocument = HashedSyncDocument(BuildSyncBody(base.db()));

    TempDatabase here;
    ReadSyncDocument(here.db(), baseDocument);
    here.exec(u"DELETE FROM PAYMENT"_s);
    here.exec(u"DELETE FROM BUDGET_RULE"_s);
    here.exec(u"DELETE FROM TASK WHERE ID = 1"_s);

    TempDatabase partner;
    ReadSyncDocument(partner.db(), baseDocument);
    partner.exec(u"INSERT INTO PAYMENT (ID, TASK_ID, NAME, AMOUNT, DUE_DATE) "
                 u"VALUES (2, 1, '尾款', 200000000, '2027-05-04')"_s);
    partner.exec(u"UPDATE BUDGET_RULE SET PRICE = 40000000, OPER_DATE = '2027-02-01 10:00:00'"_s);

    TempDatabase merged;
    mergeInto(merged, baseDocument, here, partner);
    QCOMPARE(merged.count(u"TASK"_s), 0);
    QCOMPARE(merged.count(u"PAYMENT"_s), 0);
    QCOMPARE(merged.count(u"BUDGET_RULE"_s), 0);
}

QTEST_GUILESS_MAIN(TestBudgetSync)
#include "tst_budgetsync.moc"
