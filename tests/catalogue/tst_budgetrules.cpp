// Budget lines that follow the guest list, payments and their totals, the red envelopes against
// the spending, the payment plan and the wizard's rules.
#include "CatalogueFixture.h"
#include "PdfText.h"
#include "Shots.h"
#include "Unnamed.h"
#include "report/ReportPainter.h"
#include "store/Connection.h"
#include "store/Schema.h"
#include "tasks/BudgetChart.h"
#include "tasks/BudgetGrid.h"
#include "tasks/BudgetModel.h"
#include "tasks/BudgetRuleDialog.h"
#include "tasks/BudgetRules.h"
#include "tasks/BudgetSheetReport.h"
#include "tasks/PaymentPlanReport.h"
#include "tasks/Payments.h"
#include "tasks/TFormBudget.h"
#include "tasks/TFormPayments.h"
#include "tasks/TaskModel.h"
#include "tasks/TaskPane.h"
#include "wizard/WizardPlan.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QDate kToday(2027, 5, 1);

// Guests in a short notation: "COUNT*PEOPLE/COME/DESK", e.g. "21*1/1/0" for 21 rows of one
// person who come and sit nowhere yet.
void addGuests(CatalogueFixture& f, const QStringList& groups)
{
    // IDs run on across all groups, so a later group's rows follow the earlier one's; each call
    // numbers from 1, so it is called once per fixture here, and the guest of ID 100 inserted
    // elsewhere stays clear of these rows.
    int id = 0;
    for (const QString& group : groups) {
        // The text before '*' is the row count; the rest splits on '/' into PEOPLE, COME and DESK,
        // in that order. For example, "1*4/2/0" gives one row of 4 people with COME 2 at desk 0.
        const int count = group.section(u'*', 0, 0).toInt();
        const QStringList fields = group.section(u'*', 1).split(u'/');
        for (int i = 0; i < count; ++i) {
            ++id;
            // Values bind in the statement's column order, so the fields swap places: COME takes
            // field 1 and PEOPLE takes field 0.
            f.exec(u"INSERT INTO GUEST (ID, NAME, COME, PEOPLE, DESK) VALUES (?, ?, ?, ?, ?)",
                   {id, u"客人%1"_s.arg(id), fields.at(1).toInt(), fields.at(0).toInt(),
                    fields.at(2).toInt()});
        }
    }
}

void addDesks(CatalogueFixture& f, int count)
{
    // Desk 0 gets its own name and position. Desks 1 to count sit at the origin and are named by
    // their number, so a guest row pointing higher points at no desk.
    f.exec(u"INSERT INTO DESK (ID, NAME, [LEFT], [TOP]) VALUES (0, '90', 416, 32)");
    for (int id = 1; id <= count; ++id)
        f.exec(u"INSERT INTO DESK (ID, NAME, [LEFT], [TOP]) VALUES (?, ?, 0, 0)",
               {id, QString::number(id)});
}

BudgetRules::Rule ruleOf(qint64 taskId, BudgetRules::Kind kind, const QString& price,
                         bool withUndecided = false)
{
    // The parsed price is dereferenced unchecked, so every price passed in must be a readable
    // amount such as "3888" or "12.5".
    return {taskId, kind, *Money::parse(price), withUndecided};
}

Money money(const QVariant& raw)
{
    // BUDGET and FACT hold the raw integer of a Money, read back here through fromRaw.
    return Money::fromRaw(raw.toLongLong());
}

// An invalid paid date, the default, leaves the payment open; a valid one marks it paid on that
// day.
Payment payment(qint64 taskId, const QString& name, const QString& amount, const QDate& due,
                const QDate& paid = QDate())
{
    Payment p;
    p.taskId = taskId;
    p.name = name;
    p.amount = *Money::parse(amount);
    p.due = due;
    p.paid = paid;
    return p;
}

// A banquet priced per table (4 tables by now) with a deposit paid and a balance open, a car
// typed by hand, and 3,000 of red envelopes.
void addBanquetPaymentsAndGifts(CatalogueFixture& f)
{
    f.addTask(1, u"婚宴"_s, 30, u"0"_s);
    f.addTask(2, u"婚车"_s, 30, u"2000"_s, 2, u"1800"_s);
    addGuests(f, {u"25*1/1/0"_s});
    // CASH takes the raw integer of 3,000 yuan, as BUDGET and FACT do in the reads below.
    f.exec(u"INSERT INTO CASH (ID, NAME, FLAG, RELATION, CASH) VALUES (1, '王芳', 1, 1, ?)",
           {Money::fromYuan(3000).raw()});
    // The rule is written while 25 people come, which gives 3 tables and 11,664. The guest of 6
    // added next makes 31 people and 4 tables, so whatever reads the banquet later must recount.
    BudgetRules::WriteRule(f.db(), ruleOf(1, BudgetRules::Kind::PerTable, u"3888"_s));
    // The guest list grows after the rule was written: the window shows the new amount.
    f.exec(u"INSERT INTO GUEST (ID, NAME, COME, PEOPLE) VALUES (100, '张三', 1, 6)");
    Payment deposit = payment(1, u"定金"_s, u"5000"_s, {2027, 3, 1}, {2027, 3, 1});
    Payments::Save(f.db(), deposit);
    // The open 6,664 plus the paid 5,000 make the 11,664 of the 3 tables the rule was written
    // with.
    Payment balance = payment(1, u"尾款"_s, u"6664"_s, {2027, 5, 4});
    Payments::Save(f.db(), balance);
}

} // namespace

class TestBudgetRules : public QObject
{
    Q_OBJECT

private slots:
    void countingRules_data();
    void countingRules();
    void ruleText_data();
    void ruleText();
    void applyFollowsTheGuestList();
    void paymentsMoveTheActualCost();
    void paymentsDueSoon_data();
    void paymentsDueSoon();
    void paymentsOverdueLead();
    void windowShowsRulesPaymentsAndGifts();
    void ruleDialogShowsTheAmount();
    void paymentsWindowSavesAndTotals();
    void paymentPlanByDueDate();
    void paymentPlanAsPdf();
    void sheetPrintsRulesPaymentsAndGifts();
    void wizardWritesItsRules();
    void earlierAccountFileGainsTheNewTables();
    void pictures();
};

void TestBudgetRules::countingRules_data()
{
    QTest::addColumn<QStringList>("guests");
    QTest::addColumn<QString>("capacity"); // PARAM DESK_CAPACITY; empty: none
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("withUndecided");
    QTest::addColumn<int>("counted");

    // The rows use COME 1 for coming, 2 for 待定, 3 for declined and 0 for unanswered.
    const int table = int(BudgetRules::Kind::PerTable);
    const int guest = int(BudgetRules::Kind::PerGuest);
    QTest::newRow("per guest counts each row's 人数")
        << QStringList{u"1*3/1/0"_s, u"1*1/1/0"_s} << u""_s << guest << false << 4;
    // One person plus two rows of 0 people make 3, so each row of 0 counts as one seat.
    QTest::newRow("companion rows of 人数 0 take a seat each")
        << QStringList{u"1*1/1/0"_s, u"2*0/1/0"_s} << u""_s << guest << false << 3;
    QTest::newRow("待定 left out unless asked")
        << QStringList{u"1*2/1/0"_s, u"1*4/2/0"_s} << u""_s << guest << false << 2;
    QTest::newRow("待定 counted when asked")
        << QStringList{u"1*2/1/0"_s, u"1*4/2/0"_s} << u""_s << guest << true << 6;
    QTest::newRow("declined and unanswered never count")
        << QStringList{u"1*5/3/0"_s, u"1*2/0/0"_s, u"1*1/1/0"_s} << u""_s << guest << true << 1;
    // With the default of 10 a table, 21 people round up to 3 tables, while the 20 of the next row
    // fill exactly 2.
    QTest::newRow("tables: people over the capacity, rounded up")
        << QStringList{u"21*1/1/0"_s} << u""_s << table << false << 3;
    QTest::newRow("tables: exactly full tables")
        << QStringList{u"20*1/1/0"_s} << u""_s << table << false << 2;
    QTest::newRow("tables: no guests, no tables") << QStringList{} << u""_s << table << false << 0;
    // 25 people at 12 a table round up to 3. With "abc" the default 10 also gives 3, since 25 / 10
    // rounds up to 3.
    QTest::newRow("tables: the plan's own capacity")
        << QStringList{u"1*25/1/0"_s} << u"12"_s << table << false << 3;
    QTest::newRow("tables: an unreadable capacity is the default ten")
        << QStringList{u"1*25/1/0"_s} << u"abc"_s << table << false << 3;
    // 18 coming plus 3 待定 make 21 people and 3 tables; without 待定 the 18 make 2.
    QTest::newRow("tables: 待定 fill another table when asked")
        << QStringList{u"18*1/1/0"_s, u"3*1/2/0"_s} << u""_s << table << true << 3;
    QTest::newRow("tables: 待定 left out")
        << QStringList{u"18*1/1/0"_s, u"3*1/2/0"_s} << u""_s << table << false << 2;
    // Once anyone is seated the plan decides: tables 1 and 2 are in use; the head table, a
    // table only a declined guest sits at and a table that is gone do not count.
    QTest::newRow("tables: the tables the seating plan uses")
        << QStringList{u"30*1/1/0"_s, u"2*1/1/1"_s, u"1*4/2/2"_s,
                       u"1*1/1/0"_s,  u"1*1/3/3"_s, u"1*1/1/9"_s}
        << u""_s << table << false << 2;
}

void TestBudgetRules::countingRules()
{
    QFETCH(QStringList, guests);
    QFETCH(QString, capacity);
    QFETCH(int, kind);
    QFETCH(bool, withUndecided);
    QFETCH(int, counted);
    CatalogueFixture f;
    // Desks 0 to 3 exist, so the seating row at desk 9 points at a desk that is gone.
    addDesks(f, 3);
    addGuests(f, guests);
    // Only a non-empty capacity is stored; without a PARAM row the count falls back to ten a
    // table.
    if (!capacity.isEmpty())
        f.exec(u"INSERT INTO PARAM VALUES ('DESK_CAPACITY', ?)", {capacity});
    const BudgetRules::Rule rule = ruleOf(1, BudgetRules::Kind(kind), u"100"_s, withUndecided);
    // The headcount is read once, and CountOf and AmountOf both work from it, so the amount must
    // equal 100 yuan times the count.
    const BudgetRules::Headcount count = BudgetRules::ReadHeadcount(f.db());
    QCOMPARE(BudgetRules::CountOf(rule, count), counted);
    QCOMPARE(BudgetRules::AmountOf(rule, count), Money::fromYuan(100) * counted);
}

void TestBudgetRules::ruleText_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("amount");
    QTest::newRow("per table") << int(BudgetRules::Kind::PerTable) << u"3888"_s
                               << u"￥3,888 × 18 桌"_s << u"69984"_s;
    QTest::newRow("per guest, cents")
        << int(BudgetRules::Kind::PerGuest) << u"12.5"_s << u"￥12.50 × 175 人"_s << u"2187.5"_s;
    QTest::newRow("fixed") << int(BudgetRules::Kind::Fixed) << u"3888"_s << u""_s << u"0"_s;
}

void TestBudgetRules::ruleText()
{
    QFETCH(int, kind);
    QFETCH(QString, price);
    QFETCH(QString, text);
    QFETCH(QString, amount);
    // This headcount gives 175 people to the per-guest rule and 18 tables to the per-table rule.
    // So 3,888 × 18 = 69,984 and 12.50 × 175 = 2,187.50, while a fixed rule prints nothing and
    // computes 0.
    const BudgetRules::Headcount count{175, 12, 18, 10};
    const BudgetRules::Rule rule = ruleOf(1, BudgetRules::Kind(kind), price);
    QCOMPARE(BudgetRules::RuleText(rule, count), text);
    QCOMPARE(BudgetRules::AmountOf(rule, count), *Money::parse(amount));
}

void TestBudgetRules::applyFollowsTheGuestList()
{
    CatalogueFixture f;
    f.addTask(1, u"婚宴"_s, 30, u"1"_s);
    f.addTask(2, u"喜糖"_s, 20, u"1"_s);
    f.addTask(3, u"婚车"_s, 30, u"2000"_s);
    addGuests(f, {u"15*1/1/0"_s});
    // 15 people come, so 2 tables at 3,888 make 7,776 and 15 × 10.5 make 157.5. WriteRule stores
    // both itself, so the Apply right after finds nothing to change and returns 0.
    BudgetRules::WriteRule(f.db(), ruleOf(1, BudgetRules::Kind::PerTable, u"3888"_s));
    BudgetRules::WriteRule(f.db(), ruleOf(2, BudgetRules::Kind::PerGuest, u"10.5"_s));
    // Writing a rule writes its amount at once.
    QCOMPARE(money(f.value(u"SELECT BUDGET FROM TASK WHERE ID = 1")), Money::fromYuan(7776));
    QCOMPARE(money(f.value(u"SELECT BUDGET FROM TASK WHERE ID = 2")), *Money::parse(u"157.5"));
    QCOMPARE(BudgetRules::Apply(f.db()), 0);

    f.exec(u"INSERT INTO GUEST (ID, NAME, COME, PEOPLE) VALUES (100, '张三', 1, 6)");
    // The 6-person guest lifts the count to 21: 3 tables make 11,664 and 21 × 10.5 make 220.5.
    // Both ruled lines change, so Apply reports 2, and the car line without a rule keeps its
    // 2,000.
    QCOMPARE(BudgetRules::Apply(f.db()), 2);
    QCOMPARE(money(f.value(u"SELECT BUDGET FROM TASK WHERE ID = 1")), Money::fromYuan(3888 * 3));
    QCOMPARE(money(f.value(u"SELECT BUDGET FROM TASK WHERE ID = 2")), *Money::parse(u"220.5"));
    QCOMPARE(money(f.value(u"SELECT BUDGET FROM TASK WHERE ID = 3")), Money::fromYuan(2000));

    // The task list shows the amounts and leaves typing to the lines without a rule.
    TaskModel tasks(f.db());
    tasks.reload();
    QCOMPARE(tasks.task(0).budget, Money::fromYuan(3888 * 3));
    // Row 0 is the banquet with a rule and cannot be edited; row 2 is the car, typed by hand, and
    // can.
    QVERIFY(!(tasks.flags(tasks.index(0, TaskModel::Budget)) & Qt::ItemIsEditable));
    QVERIFY(tasks.flags(tasks.index(2, TaskModel::Budget)) & Qt::ItemIsEditable);

    // Back to a fixed amount: the rule goes, the amount stays for the couple to change.
    BudgetRules::WriteRule(f.db(), ruleOf(1, BudgetRules::Kind::Fixed, u"0"_s));
    // Only task 2's rule remains. With the guests deleted, task 1 keeps 11,664 while the per-guest
    // line drops to 0, and Apply counts just that one change.
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM BUDGET_RULE"), 1);
    f.exec(u"DELETE FROM GUEST");
    QCOMPARE(BudgetRules::Apply(f.db()), 1);
    QCOMPARE(money(f.value(u"SELECT BUDGET FROM TASK WHERE ID = 1")), Money::fromYuan(3888 * 3));

    // Changing a rule keeps its row, so two machines meet on one row.
    BudgetRules::WriteRule(f.db(), ruleOf(2, BudgetRules::Kind::PerGuest, u"9"_s, true));
    // Rewriting task 2's rule with price 9 and withUndecided set updates its row in place: still
    // one row, and the new price and flag read back.
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM BUDGET_RULE WHERE TASK_ID = 2"), 1);
    QCOMPARE(BudgetRules::ReadRules(f.db()).value(2).price, Money::fromYuan(9));
    QVERIFY(BudgetRules::ReadRules(f.db()).value(2).withUndecided);
}

void TestBudgetRules::paymentsMoveTheActualCost()
{
    CatalogueFixture f;
    f.addTask(1, u"酒店"_s, 30, u"30000"_s);
    f.addTask(2, u"婚纱"_s, 20, u"8000"_s, 2, u"7500"_s);
    // FACT is read straight from the TASK row after each step, so every assert sees what Save and
    // Remove wrote.
    const auto fact = [&f](int task) {
        return money(f.value(u"SELECT FACT FROM TASK WHERE ID = ?", {task}));
    };
    Payment deposit = payment(1, u"定金"_s, u"5000"_s, {2027, 3, 1}, {2027, 3, 1});
    Payments::Save(f.db(), deposit);
    // Save writes the new ID back into the payment it is given; the first payment gets 1.
    QCOMPARE(deposit.id, 1);
    QCOMPARE(fact(1), Money::fromYuan(5000));
    Payment balance = payment(1, u"尾款"_s, u"20000"_s, {2027, 5, 4});
    Payments::Save(f.db(), balance);
    QCOMPARE(fact(1), Money::fromYuan(5000)); // an open payment is no cost yet

    Payments::Totals totals = Payments::TotalsOf(Payments::ReadOfTask(f.db(), 1));
    QCOMPARE(totals.paid, Money::fromYuan(5000));
    QCOMPARE(totals.open, Money::fromYuan(20000));

    balance.paid = QDate(2027, 5, 3);
    Payments::Save(f.db(), balance);
    // Marking the balance paid adds it: 5,000 + 20,000 = 25,000. Removing the deposit then takes
    // its 5,000 back off.
    QCOMPARE(fact(1), Money::fromYuan(25000));
    Payments::Remove(f.db(), deposit.id);
    QCOMPARE(fact(1), Money::fromYuan(20000));

    // A cost the couple typed themselves stays.
    Payment dress = payment(2, u"定金"_s, u"1000"_s, {2027, 2, 1}, {2027, 2, 1});
    Payments::Save(f.db(), dress);
    // Task 2 already carries a typed cost of 7,500, and a paid deposit of 1,000 leaves it
    // unchanged rather than adding to it.
    QCOMPARE(fact(2), Money::fromYuan(7500));

    // Moving a payment to another line moves its amount too.
    f.exec(u"UPDATE TASK SET FACT = 0 WHERE ID = 2");
    Payments::Remove(f.db(), dress.id);
    balance.taskId = 2;
    // Saving the balance under task 2 takes its 20,000 off task 1, which is left with an empty
    // Money, and puts it on task 2.
    Payments::Save(f.db(), balance);
    QCOMPARE(fact(1), Money());
    QCOMPARE(fact(2), Money::fromYuan(20000));

    // TotalsByTask keys the totals by task ID. The line with no payments left reads as an empty
    // total.
    const auto byTask = Payments::TotalsByTask(Payments::ReadAll(f.db()));
    QCOMPARE(byTask.value(2).paid, Money::fromYuan(20000));
    QCOMPARE(byTask.value(1).paid, Money());
}

void TestBudgetRules::paymentsDueSoon_data()
{
    // One payment of the hotel's, due so many days from today; paid days from today, if paid.
    QTest::addColumn<int>("dueIn");
    QTest::addColumn<std::optional<int>>("paidIn");
    QTest::addColumn<QString>("shown");
    // Payments due today, up to 14 days ahead or any day past show a line. A payment 15 days
    // ahead, or any paid one, late or not, shows none.
    QTest::newRow("overdue") << -3 << std::optional<int>() << u"已逾期 3 天 酒店尾款 ￥20,000"_s;
    QTest::newRow("overdue a day")
        << -1 << std::optional<int>() << u"已逾期 1 天 酒店尾款 ￥20,000"_s;
    QTest::newRow("today") << 0 << std::optional<int>() << u"今天付 酒店尾款 ￥20,000"_s;
    QTest::newRow("in 3 days") << 3 << std::optional<int>() << u"3 天后付 酒店尾款 ￥20,000"_s;
    QTest::newRow("in 14 days") << 14 << std::optional<int>() << u"14 天后付 酒店尾款 ￥20,000"_s;
    QTest::newRow("in 15 days") << 15 << std::optional<int>() << QString();
    QTest::newRow("overdue, paid") << -5 << std::optional<int>(-2) << QString();
    QTest::newRow("due soon, paid") << 2 << std::optional<int>(0) << QString();
}

void TestBudgetRules::paymentsDueSoon()
{
    QFETCH(int, dueIn);
    QFETCH(std::optional<int>, paidIn);
    QFETCH(QString, shown);
    CatalogueFixture f;
    f.addTask(1, u"酒店"_s, 30, u"30000"_s);
    // dueIn and paidIn count from kToday, so no row depends on the real date.
    Payment balance = payment(1, u"尾款"_s, u"20000"_s, kToday.addDays(dueIn),
                              paidIn ? kToday.addDays(*paidIn) : QDate());
    Payments::Save(f.db(), balance);
    const QList<Payments::DuePayment> due = Payments::ReadDueSoon(f.db(), kToday);
    // Only the first due payment's text is compared; the size check that follows allows at most
    // one.
    QCOMPARE(due.isEmpty() ? QString() : Payments::DueText(due.first()), shown);
    QCOMPARE(due.size(), shown.isEmpty() ? 0 : 1);

    // The main window names it beside the countdown, or shows no line at all.
    TaskPane pane(f.db());
    // The pane takes the same fixed today; otherwise its reading of due dates would follow the
    // clock.
    pane.setToday(kToday);
    pane.ReloadTasks();
    auto* label = pane.findChild<QLabel*>(u"LabelPaymentsDue"_s);
    QVERIFY(label);
    QCOMPARE(label->text(), shown);
    // isVisibleTo judges the label against the pane, which works though the pane is never shown.
    QCOMPARE(label->isVisibleTo(&pane), !shown.isEmpty());
}

void TestBudgetRules::paymentsOverdueLead()
{
    CatalogueFixture f;
    f.addTask(1, u"酒店"_s, 30, u"30000"_s);
    f.addTask(2, u"婚车"_s, 30, u"2000"_s);
    // Of these seven, the paid ones and the one 15 days out drop out. The four left come back
    // ordered by due date, not by saving order.
    const QList<Payment> payments = {
        payment(1, u"尾款"_s, u"20000"_s, kToday.addDays(3)),
        payment(2, u"定金"_s, u"500.5"_s, kToday),
        payment(2, u"尾款"_s, u"1500"_s, kToday.addDays(14)),
        payment(1, u"定金"_s, u"5000"_s, kToday.addDays(2), kToday),               // paid already
        payment(1, u"加菜"_s, u"800"_s, kToday.addDays(15)),                       // not yet due
        payment(1, u"押金"_s, u"300"_s, kToday.addDays(-1)),                       // due yesterday
        payment(2, u"订金"_s, u"200"_s, kToday.addDays(-30), kToday.addDays(-31)), // paid early
    };
    // Each payment is copied because the list is const and Save writes the new ID into what it is
    // given.
    for (Payment p : payments)
        Payments::Save(f.db(), p);
    const QList<Payments::DuePayment> due = Payments::ReadDueSoon(f.db(), kToday);
    QStringList texts;
    for (const auto& d : due)
        texts << Payments::DueText(d);
    QCOMPARE(texts,
             QStringList({u"已逾期 1 天 酒店押金 ￥300"_s, u"今天付 婚车定金 ￥500.50"_s,
                          u"3 天后付 酒店尾款 ￥20,000"_s, u"14 天后付 婚车尾款 ￥1,500"_s}));
    // Here the pane's line names the first two due payments, joined by '；', and ends with the
    // count of all four.
    QCOMPARE(TaskPane::PaymentsDueText(due),
             u"已逾期 1 天 酒店押金 ￥300；今天付 婚车定金 ￥500.50 等4笔"_s);

    // The main window names them beside the countdown.
    TaskPane pane(f.db());
    pane.setToday(kToday);
    pane.ReloadTasks();
    auto* label = pane.findChild<QLabel*>(u"LabelPaymentsDue"_s);
    QVERIFY(label);
    QCOMPARE(label->text(), TaskPane::PaymentsDueText(due));
}

void TestBudgetRules::windowShowsRulesPaymentsAndGifts()
{
    CatalogueFixture f;
    addBanquetPaymentsAndGifts(f);
    TFormBudget window(f.db());
    window.Prepare();
    window.show();
    BudgetModel* model = window.grid()->model();
    const QModelIndex banquet = model->amountIndex(1);
    // 25 coming plus the later guest of 6 make 31 people, and 4 tables at 3,888 make 15,552.
    QCOMPARE(banquet.data().toString(), u"￥15,552.00"_s);
    QCOMPARE(banquet.siblingAtColumn(BudgetModel::RuleColumn).data().toString(),
             u"￥3,888 × 4 桌"_s);
    QCOMPARE(banquet.siblingAtColumn(BudgetModel::Paid).data().toString(), u"￥5,000.00"_s);
    QCOMPARE(banquet.siblingAtColumn(BudgetModel::Open).data().toString(), u"￥6,664.00"_s);
    // A rule line's amount comes from its rule, not from typing.
    QVERIFY(!(model->flags(banquet) & Qt::ItemIsEditable));
    QVERIFY(model->flags(model->amountIndex(2)) & Qt::ItemIsEditable);
    // Preparing the window stored the recounted 15,552 in place of the 11,664 written with the
    // rule.
    QCOMPARE(money(f.value(u"SELECT BUDGET FROM TASK WHERE ID = 1")), Money::fromYuan(15552));
    // 15,552 for the banquet plus 2,000 for the car make 17,552.
    QCOMPARE(window.grid()->footerText(), u"总计： ￥17,552.00"_s);
    QCOMPARE(window.paymentTotalsText(), u"已付：￥5,000.00　未付：￥6,664.00"_s);
    // Spending: 5,000 followed from the deposit plus 1,800 typed; less 3,000 of envelopes.
    QCOMPARE(window.giftsText(),
             u"收到红包：￥3,000.00　实际花费：￥6,800.00　扣除红包后：￥3,800.00"_s);
    QCOMPARE(window.chart()->shownCategories(),
             QStringList({u"婚礼预定"_s, u"合计"_s, u"扣除红包后"_s}));

    // A rule chosen in the window is stored and its amount shown at once.
    QVERIFY(model->setRule(ruleOf(2, BudgetRules::Kind::PerGuest, u"50"_s)));
    QCOMPARE(model->amountIndex(2).data().toString(), u"￥1,550.00"_s);
    QCOMPARE(money(f.value(u"SELECT BUDGET FROM TASK WHERE ID = 2")), Money::fromYuan(1550));
    QCOMPARE(window.grid()->footerText(), u"总计： ￥17,102.00"_s);
    QVERIFY(window.isChanged());
    window.reject();
}

void TestBudgetRules::ruleDialogShowsTheAmount()
{
    // This headcount gives the per-table rule 18 tables, and 19 once 待定 count: 3,888 × 18 = 69,984
    // and 3,888 × 19 = 73,872.
    const BudgetRules::Headcount count{175, 12, 0, 10};
    BudgetRuleDialog dialog(u"婚宴"_s, ruleOf(1, BudgetRules::Kind::Fixed, u"0"_s), count);
    QCOMPARE(dialog.previewText(), u"在预算表中填写"_s);
    QCOMPARE(UnnamedControls(&dialog).join(u", "_s), QString());
    dialog.kindBox()->setCurrentIndex(dialog.kindBox()->findText(u"按桌计算"_s));
    dialog.priceEdit()->setText(u"3888"_s);
    QCOMPARE(dialog.previewText(), u"￥3,888 × 18 桌 = ￥69,984.00"_s);
    dialog.undecidedBox()->setChecked(true);
    QCOMPARE(dialog.previewText(), u"￥3,888 × 19 桌 = ￥73,872.00"_s);
    QCOMPARE(dialog.rule()->kind, BudgetRules::Kind::PerTable);
    // A price that is no amount keeps the dialog open.
    dialog.priceEdit()->setText(u"三千"_s);
    QVERIFY(!dialog.rule());
    QCOMPARE(dialog.previewText(), u"请填写单价"_s);
    // A negative price gives no rule either.
    dialog.priceEdit()->setText(u"-1"_s);
    QVERIFY(!dialog.rule());
}

void TestBudgetRules::paymentsWindowSavesAndTotals()
{
    CatalogueFixture f;
    f.addTask(1, u"酒店"_s, 30, u"30000"_s);
    TFormPayments window(f.db());
    window.Prepare(1, u"酒店"_s);
    window.show();
    // A fresh form on task 1 proposes 定金 as the name; after the first save, New proposes 尾款.
    QCOMPARE(window.nameBox()->currentText(), u"定金"_s);
    QCOMPARE(UnnamedControls(&window).join(u", "_s), QString());
    window.amountEdit()->setText(u"5000"_s);
    window.dueEdit()->setDate({2027, 3, 1});
    window.paidBox()->setChecked(true);
    window.paidEdit()->setDate({2027, 3, 2});
    // Save stores the paid deposit, and New clears the form so that the next Save adds a second
    // payment.
    window.ButtonSaveClick();
    window.ButtonNewClick();
    QCOMPARE(window.nameBox()->currentText(), u"尾款"_s);
    window.amountEdit()->setText(u"20000"_s);
    window.dueEdit()->setDate({2027, 5, 4});
    window.ButtonSaveClick();
    QCOMPARE(window.table()->rowCount(), 2);
    // Column 3 shows the paid date, or 未付 for an open payment.
    QCOMPARE(window.table()->item(0, 3)->text(), u"2027-03-02"_s);
    QCOMPARE(window.table()->item(1, 3)->text(), u"未付"_s);
    QCOMPARE(window.totalsText(), u"已付：￥5,000.00　未付：￥20,000.00"_s);
    QVERIFY(window.isChanged());
    // Only the paid 5,000 reached the task's FACT.
    QCOMPARE(money(f.value(u"SELECT FACT FROM TASK WHERE ID = 1")), Money::fromYuan(5000));
    // Editing the selected payment changes it rather than adding one.
    window.table()->setCurrentCell(1, 0);
    // Selecting a row loads it into the form, so the next Save updates that payment and the count
    // stays at 2.
    QCOMPARE(window.amountEdit()->text(), u"20000"_s);
    window.amountEdit()->setText(u"21000"_s);
    window.ButtonSaveClick();
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM PAYMENT"), 2);
    QCOMPARE(window.totalsText(), u"已付：￥5,000.00　未付：￥21,000.00"_s);
}

void TestBudgetRules::paymentPlanByDueDate()
{
    CatalogueFixture f;
    f.addTask(1, u"酒店"_s, 30, u"30000"_s);
    f.addTask(2, u"婚车"_s, 30, u"2000"_s);
    for (Payment p : {payment(1, u"尾款"_s, u"20000"_s, {2027, 5, 4}),
                      payment(2, u"定金"_s, u"500.5"_s, {2027, 2, 1}, {2027, 2, 3}),
                      payment(1, u"定金"_s, u"5000"_s, {2027, 3, 1}, {2027, 3, 1})})
        Payments::Save(f.db(), p);
    // The page texts come in order: 6 heading cells, then 5 cells per payment, then 6 total cells.
    const RenderedReport plan = PaymentPlanReport::render(f.db(), kToday);
    QCOMPARE(plan.pages.size(), 1);
    const QStringList texts = plan.pages.first().texts();
    const QStringList header = {u"付款计划"_s, u"应付日期"_s, u"预算项目"_s,
                                u"款项"_s,     u"金额(元)"_s, u"付款日期"_s};
    QCOMPARE(texts.mid(0, 6), header);
    // Three payments of 5 cells each fill indices 6 to 20, sorted by due date though saved in
    // another order.
    const QStringList body = texts.mid(6, 15);
    QCOMPARE(body,
             QStringList({u"2027-02-01"_s, u"婚车"_s, u"定金"_s, u"￥500.50"_s, u"2027-02-03"_s,
                          u"2027-03-01"_s, u"酒店"_s, u"定金"_s, u"￥5,000.00"_s, u"2027-03-01"_s,
                          u"2027-05-04"_s, u"酒店"_s, u"尾款"_s, u"￥20,000.00"_s, u"未付"_s}));
    // Paid 500.50 + 5,000 = 5,500.50 and open 20,000 make 25,500.50 together.
    QCOMPARE(texts.mid(21, 6), QStringList({u"已付："_s, u"￥5,500.50"_s, u"未付："_s,
                                            u"￥20,000.00"_s, u"合计："_s, u"￥25,500.50"_s}));
}

void TestBudgetRules::paymentPlanAsPdf()
{
    // The PDF checks need the external pdftotext and pdffonts tools and are skipped without them.
    if (!HavePdfTools())
        QSKIP("pdftotext and pdffonts (poppler-utils) are not installed");
    CatalogueFixture f;
    f.addTask(1, u"酒店"_s, 30, u"30000"_s);
    for (Payment p : {payment(1, u"尾款"_s, u"20000"_s, {2027, 5, 4}),
                      payment(1, u"定金"_s, u"5000"_s, {2027, 3, 1}, {2027, 3, 1})})
        Payments::Save(f.db(), p);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"plan.pdf"_s);
    // The rendered plan is written as a PDF and read back as plain text through PdfText.
    QVERIFY(WriteReportPdf(PaymentPlanReport::render(f.db(), kToday), path));
    const QString text = PdfText(path);
    // The print-date label is only checked as present; the date after it is not compared.
    for (const QString& printed :
         {u"付款计划"_s, u"应付日期"_s, u"2027-03-01"_s, u"￥5,000.00"_s, u"2027-05-04"_s,
          u"未付"_s, u"￥20,000.00"_s, u"合计："_s, u"￥25,000.00"_s, u"打印日期："_s})
        QVERIFY2(text.contains(printed), qPrintable(printed + u" missing from\n"_s + text));
    // By due date: the deposit before the balance.
    QVERIFY(text.indexOf(u"2027-03-01"_s) < text.indexOf(u"2027-05-04"_s));
}

// The printed budget sheet shows each ruled line's rule beside it and, under the total, the
// payments and envelopes lines exactly as the budget window shows them.
void TestBudgetRules::sheetPrintsRulesPaymentsAndGifts()
{
    if (!HavePdfTools())
        QSKIP("pdftotext and pdffonts (poppler-utils) are not installed");
    CatalogueFixture f;
    addBanquetPaymentsAndGifts(f);
    TFormBudget window(f.db());
    window.Prepare();
    QTemporaryDir dir;
    const QString path = dir.filePath(u"budget.pdf"_s);
    // The window is prepared first, which stores the recounted 15,552. Its payment and envelope
    // texts are what the sheet is compared against.
    QVERIFY(WriteReportPdf(BudgetSheetReport::render(f.db(), kToday), path));
    const QString text = PdfText(path);
    const QStringList lines = text.split(u'\n');
    // Exactly one extracted line names the banquet, and it must carry both the rule text and the
    // amount.
    const QStringList banquet = lines.filter(u"婚宴"_s);
    QCOMPARE(banquet.size(), 1);
    QVERIFY2(banquet.first().contains(u"￥3,888 × 4 桌"_s), qPrintable(text));
    QVERIFY2(banquet.first().contains(u"￥15,552.00"_s), qPrintable(text));
    // The car line has no rule, so no × appears on it.
    QVERIFY2(!lines.filter(u"婚车"_s).first().contains(u"×"_s), qPrintable(text));
    QVERIFY(text.contains(u"计算方式"_s));
    // pdftotext gives the wide spaces between the parts back as plain ones.
    const QString words = text.simplified();
    for (const QString& shown : {window.paymentTotalsText(), window.giftsText()})
        QVERIFY2(words.contains(shown.simplified()),
                 qPrintable(shown + u" missing from\n"_s + text));
    // In reading order, the payments line must come after the budget total.
    QVERIFY(words.indexOf(u"预算合计："_s) <
            words.indexOf(window.paymentTotalsText().simplified()));
    window.reject();
}

void TestBudgetRules::wizardWritesItsRules()
{
    CatalogueFixture f;
    f.addTask(1, u"婚宴"_s, 30, u"0"_s);
    addGuests(f, {u"12*1/1/0"_s});
    WizardPlan plan;
    plan.Load(f.db());
    // This model has no database; its two signals forward each edit into the plan, which holds
    // them until Write.
    BudgetModel model;
    QObject::connect(&model, &BudgetModel::budgetEdited,
                     [&plan](qint64 taskId, Money budget) { plan.setBudget(taskId, budget); });
    QObject::connect(&model, &BudgetModel::ruleEdited,
                     [&plan](const BudgetRules::Rule& rule) { plan.setRule(rule); });
    model.setRows(plan.budgetRows());
    model.setRules(plan.budgetRules(), plan.headcount());
    // 12 people at 20 make 240, but nothing reaches BUDGET_RULE until the plan is written.
    QVERIFY(model.setRule(ruleOf(1, BudgetRules::Kind::PerGuest, u"20"_s)));
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM BUDGET_RULE"), 0); // held back until written
    QVERIFY(plan.hasChanges());
    plan.Write(f.db());
    QCOMPARE(BudgetRules::ReadRules(f.db()).value(1).kind, BudgetRules::Kind::PerGuest);
    QCOMPARE(money(f.value(u"SELECT BUDGET FROM TASK WHERE ID = 1")), Money::fromYuan(240));
    // Read again, the plan shows the stored rule.
    plan.Load(f.db());
    QCOMPARE(plan.budgetRules().value(1).price, Money::fromYuan(20));
}

void TestBudgetRules::earlierAccountFileGainsTheNewTables()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"old.ini"_s);
    {
        // A separate named connection builds the old file by hand. It leaves out BUDGET_RULE and
        // PAYMENT and marks the file version 1.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"old"_s);
        db.setDatabaseName(file);
        QVERIFY(db.open());
        // An account file of the first version: the ten original tables.
        for (const Schema::Table& table : Schema::Tables()) {
            if (table.name != u"BUDGET_RULE"_s && table.name != u"PAYMENT"_s)
                Statement(db, Schema::CreateStatement(table)).exec();
        }
        Statement(db, u"INSERT INTO TASK (ID, NAME, FLAG, BUDGET) VALUES (1, '婚宴', 2, 10)"_s)
            .exec();
        Statement(db, u"PRAGMA user_version = 1"_s).exec();
        db.close();
    }
    // removeDatabase runs after the block so that the QSqlDatabase handle is already out of scope;
    // Qt warns when a connection is removed while still in use.
    QSqlDatabase::removeDatabase(u"old"_s);
    {
        // Opening through ScopedConnection brings the file up to date: both tables exist,
        // user_version equals Schema::kVersion and the old task row survives.
        ScopedConnection connection(file, u"upgraded"_s);
        QSqlDatabase db = connection.database();
        QVERIFY(db.tables().contains(u"PAYMENT"_s));
        QVERIFY(db.tables().contains(u"BUDGET_RULE"_s));
        Statement version(db, u"PRAGMA user_version"_s);
        version.exec();
        QVERIFY(version.next());
        QCOMPARE(version.integer(0), Schema::kVersion);
        Statement task(db, u"SELECT NAME FROM TASK"_s);
        task.exec();
        QVERIFY(task.next());
        QCOMPARE(task.text(0), u"婚宴"_s);
    }
    // Opening it again changes nothing.
    ScopedConnection again(file, u"again"_s);
    // A second open finds each schema table exactly once, no more and no fewer.
    QCOMPARE(again.database().tables().size(), int(Schema::Tables().size()));
}

void TestBudgetRules::pictures()
{
    // The screenshots are taken only when a shots directory is set.
    SKIP_WITHOUT_SHOTS_DIR();
    CatalogueFixture f;
    f.addTask(1, u"婚宴酒店"_s, 30, u"0"_s);
    f.addTask(2, u"喜糖"_s, 20, u"0"_s);
    f.addTask(3, u"婚车"_s, 30, u"2000"_s, 2, u"1800"_s);
    // 170 coming and 12 待定: the per-table rule leaves 待定 out, and the per-guest rule counts them.
    addGuests(f, {u"170*1/1/0"_s, u"12*1/2/0"_s});
    f.exec(u"INSERT INTO CASH (ID, NAME, FLAG, RELATION, CASH) VALUES (1, '王芳', 1, 1, ?)",
           {Money::fromYuan(36000).raw()});
    BudgetRules::WriteRule(f.db(), ruleOf(1, BudgetRules::Kind::PerTable, u"3888"_s));
    BudgetRules::WriteRule(f.db(), ruleOf(2, BudgetRules::Kind::PerGuest, u"12.5"_s, true));
    // The balance due in 3 days gives the task pane a due-payment line for its shot.
    for (Payment p : {payment(1, u"定金"_s, u"10000"_s, kToday.addDays(-30), kToday.addDays(-30)),
                      payment(1, u"尾款"_s, u"20000"_s, kToday.addDays(3))})
        Payments::Save(f.db(), p);
    const Shots shots(u"budget"_s);
    TFormBudget window(f.db());
    window.Prepare();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(shots.windowInBothSkins(&window, u"window"_s));
    // The rule dialog opens with the banquet's rule and the headcount as the window's grid model
    // holds them.
    BudgetRuleDialog dialog(u"婚宴酒店"_s, window.grid()->model()->ruleOf(1),
                            window.grid()->model()->headcount());
    dialog.show();
    QVERIFY(shots.windowInBothSkins(&dialog, u"rule"_s));
    TFormPayments payments(f.db());
    payments.Prepare(1, u"婚宴酒店"_s);
    payments.show();
    QVERIFY(shots.windowInBothSkins(&payments, u"payments"_s));
    TaskPane pane(f.db());
    pane.setToday(kToday);
    pane.ReloadTasks();
    pane.resize(520, 600);
    pane.show();
    QVERIFY(shots.windowInBothSkins(&pane, u"taskpane"_s));
}

QTEST_MAIN(TestBudgetRules)
#include "tst_budgetrules.moc"
