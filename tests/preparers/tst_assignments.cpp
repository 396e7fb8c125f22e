// The assignment service: DISPATCH and the PERSONS copy change together, all or nothing.
#include "TaskFixture.h"
#include "store/DataModule.h"
#include "store/SqlError.h"
#include "store/Transaction.h"
#include "tasks/Assignments.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestAssignments : public QObject
{
    Q_OBJECT

private slots:
    void assignAddsOneRowNamesInListOrder();
    void unassignRemovesEveryRowOfThePair();
    void setPreparersWritesRowsAndText();
    void deletedPreparerLeavesNoTasksToANewcomer();
    void longJoinedNamesAreShortened();
    void refusalLeavesEveryTableAsItWas_data();
    void refusalLeavesEveryTableAsItWas();
    void stepsJoinACallersTransaction();
    void deleteTaskTakesItsAssignments();

private:
    static void addPeople(TaskFixture& f);
    static QString persons(TaskFixture& f, int taskId);
    static int rows(TaskFixture& f, int taskId, int personId);
};

// Two tasks and three persons, 张三 1, 李四 2, 王五 3, with no DISPATCH rows.
void TestAssignments::addPeople(TaskFixture& f)
{
    f.addTask({1, u"购买婚戒"_s, 20, 30});
    f.addTask({2, u"拍婚纱照"_s, 30, 10});
    f.exec(u"INSERT INTO PERSON (ID, NAME) VALUES (1, '张三'), (2, '李四'), (3, '王五')");
}

QString TestAssignments::persons(TaskFixture& f, int taskId)
{
    return f.value(u"SELECT PERSONS FROM TASK WHERE ID = ?", {taskId}).toString();
}

// Counts rows for one task and person pair, so a duplicated pair shows as 2.
int TestAssignments::rows(TaskFixture& f, int taskId, int personId)
{
    return f
        .value(u"SELECT COUNT(*) FROM DISPATCH WHERE TASK_ID = ? AND PERSON_ID = ?",
               {taskId, personId})
        .toInt();
}

void TestAssignments::assignAddsOneRowNamesInListOrder()
{
    TaskFixture f;
    addPeople(f);
    AssignmentService service(f.db());
    service.Assign(1, 3);
    service.Assign(1, 1);
    service.Assign(1, 1); // a pair already assigned gets no second row
    QCOMPARE(rows(f, 1, 1), 1);
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM DISPATCH").toInt(), 2);
    // Persons were assigned 3 then 1, yet the text lists 张三 before 王五: the text does not follow
    // the order of the calls.
    QCOMPARE(persons(f, 1), u"张三; 王五"_s);
    QCOMPARE(persons(f, 2), QString());
}

void TestAssignments::unassignRemovesEveryRowOfThePair()
{
    TaskFixture f;
    addPeople(f);
    // Two rows for one pair (an older program wrote them); both go.
    f.exec(u"INSERT INTO DISPATCH (ID, TASK_ID, PERSON_ID) VALUES (1, 1, 2), (2, 1, 2), "
           "(3, 1, 1), (4, 2, 2)");
    // Task 1 keeps 张三 and task 2 keeps its 李四 row; only the rows of pair (1, 2) go.
    AssignmentService(f.db()).Unassign(1, 2);
    QCOMPARE(rows(f, 1, 2), 0);
    QCOMPARE(rows(f, 1, 1), 1);
    QCOMPARE(rows(f, 2, 2), 1);
    QCOMPARE(persons(f, 1), u"张三"_s);
}

void TestAssignments::setPreparersWritesRowsAndText()
{
    TaskFixture f;
    addPeople(f);
    f.exec(u"INSERT INTO DISPATCH (ID, TASK_ID, PERSON_ID) VALUES (1, 1, 2)");
    AssignmentService service(f.db());
    // The existing row for 李四 is replaced, and PreparersOf returns ids ascending though they were
    // given as 3 then 1.
    service.SetPreparers(1, {3, 1});
    QCOMPARE(service.PreparersOf(1), (QList<qint64>{1, 3}));
    QCOMPARE(persons(f, 1), u"张三; 王五"_s);
    // An empty list removes every row of the task and clears its text.
    service.SetPreparers(1, {});
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM DISPATCH").toInt(), 0);
    QCOMPARE(persons(f, 1), QString());
}

void TestAssignments::deletedPreparerLeavesNoTasksToANewcomer()
{
    TaskFixture f;
    addPeople(f);
    AssignmentService service(f.db());
    service.Assign(1, 3);
    service.Assign(2, 3);
    service.Assign(2, 1);
    // Removing person 3 rewrites the text of every task they were on: task 1 becomes empty, task 2
    // keeps 张三.
    service.DeletePreparer(3);
    QCOMPARE(persons(f, 1), QString());
    QCOMPARE(persons(f, 2), u"张三"_s);

    // The next id is the freed one; the newcomer must start with no task.
    const qint64 id = NextId(f.db(), u"PERSON"_s);
    QCOMPARE(id, 3);
    f.exec(u"INSERT INTO PERSON (ID, NAME) VALUES (?, '赵六')", {id});
    QCOMPARE(service.PreparersOf(1), QList<qint64>());
    // No DISPATCH row of the deleted person is left for the reused id to inherit.
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM DISPATCH WHERE PERSON_ID = 3").toInt(), 0);
    service.RebuildPersons();
    QCOMPARE(persons(f, 1), QString());
}

void TestAssignments::longJoinedNamesAreShortened()
{
    TaskFixture f;
    addPeople(f);
    const QString twenty = u"一二三四五六七八九十"_s.repeated(2);
    for (int id = 4; id <= 6; ++id)
        f.exec(u"INSERT INTO PERSON (ID, NAME) VALUES (?, ?)", {id, twenty});
    // 3 × 20 + 2 × 2 = 64 characters joined: cut after the second name, never refused.
    AssignmentService(f.db()).SetPreparers(1, {4, 5, 6});
    // The cut text is 20 + 2 + 20 + 1 = 43 characters, ending in an ellipsis.
    QCOMPARE(persons(f, 1), twenty + u"; "_s + twenty + u"…"_s);
    // All three assignments are stored even though the text names only two.
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM DISPATCH").toInt(), 3);
}

void TestAssignments::refusalLeavesEveryTableAsItWas_data()
{
    QTest::addColumn<int>("operation");
    QTest::newRow("check") << 0;
    QTest::newRow("uncheck") << 1;
    QTest::newRow("picker") << 2;
    QTest::newRow("delete preparer") << 3;
}

void TestAssignments::refusalLeavesEveryTableAsItWas()
{
    QFETCH(int, operation);
    TaskFixture f;
    addPeople(f);
    f.exec(u"INSERT INTO DISPATCH (ID, TASK_ID, PERSON_ID) VALUES (1, 1, 2), (2, 1, 3)");
    f.exec(u"UPDATE TASK SET PERSONS = '李四; 王五' WHERE ID = 1");
    // The engine refuses the last step of each change: the PERSONS rewrite.
    f.exec(u"CREATE TEMP TRIGGER refuse BEFORE UPDATE OF PERSONS ON TASK "
           "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    AssignmentService service(f.db());
    // Indexed by the operation column, in the same order as the data rows.
    const std::function<void()> operations[] = {
        [&] { service.Assign(1, 1); },
        [&] { service.Unassign(1, 2); },
        [&] { service.SetPreparers(1, {1}); },
        [&] { service.DeletePreparer(2); },
    };
    // After the refusal, DISPATCH rows in ID order, the PERSON count and the PERSONS text must all
    // match the seeded state, which also proves DeletePreparer's PERSON delete was undone.
    QVERIFY_THROWS_EXCEPTION(SqlError, operations[operation]());
    QCOMPARE(f.value(u"SELECT GROUP_CONCAT(TASK_ID || '-' || PERSON_ID) FROM "
                     "(SELECT * FROM DISPATCH ORDER BY ID)")
                 .toString(),
             u"1-2,1-3"_s);
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM PERSON").toInt(), 3);
    QCOMPARE(persons(f, 1), u"李四; 王五"_s);
    // The connection is usable again: no transaction was left open.
    f.exec(u"DROP TRIGGER refuse");
    service.Assign(1, 1);
    // 张三 joins ahead of the two already listed, again not in the order assigned.
    QCOMPARE(persons(f, 1), u"张三; 李四; 王五"_s);
}

// The Assignments functions write through the caller's connection and leave committing to the
// caller; a Transaction dropped without commit undoes both steps.
void TestAssignments::stepsJoinACallersTransaction()
{
    TaskFixture f;
    addPeople(f);
    {
        Transaction transaction(f.db());
        Assignments::Assign(f.db(), 1, 1);
        Assignments::SetPreparers(f.db(), 2, {2, 3});
        // Dropped with the caller's transaction.
    }
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM DISPATCH").toInt(), 0);
    QCOMPARE(persons(f, 2), QString());
    {
        Transaction transaction(f.db());
        Assignments::Assign(f.db(), 1, 1);
        Assignments::SetPreparers(f.db(), 2, {2, 3});
        transaction.commit();
    }
    QCOMPARE(persons(f, 1), u"张三"_s);
    QCOMPARE(persons(f, 2), u"李四; 王五"_s);
}

void TestAssignments::deleteTaskTakesItsAssignments()
{
    TaskFixture f;
    addPeople(f);
    AssignmentService service(f.db());
    service.SetPreparers(1, {1, 2});
    service.SetPreparers(2, {1});
    // Removes task 1 and both its DISPATCH rows, leaving task 2 and its single row.
    service.DeleteTask(1);
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM TASK").toInt(), 1);
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM DISPATCH").toInt(), 1);
    QCOMPARE(persons(f, 2), u"张三"_s);
}

QTEST_GUILESS_MAIN(TestAssignments)
#include "tst_assignments.moc"
