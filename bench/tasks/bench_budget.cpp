// The budget that follows the guest list: recomputing every rule-based line for 2,000 guests at
// 200 tables, and opening the budget window with 500 lines and 1,000 payments.
#include "store/Money.h"
#include "store/Schema.h"
#include "store/Statement.h"
#include "store/Transaction.h"
#include "tasks/BudgetRules.h"
#include "tasks/TFormBudget.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <memory>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {
// Guests go to desks id % kTables + 1, so each of the 200 tables holds exactly ten guests.
constexpr int kGuests = 2000;
constexpr int kTables = 200;
constexpr int kLines = 500;
constexpr int kRuleLines = 250; // every second line is priced per table or per guest
constexpr int kPayments = 1000;

void addTasks(const QSqlDatabase& db)
{
    for (int id : {10, 20, 30, 40, 90})
        Statement(db, u"INSERT INTO ITEM (ID, NAME) VALUES (?, ?)"_s)
            .bind(id)
            .bind(u"类别"_s + QString::number(id))
            .exec();
    Statement task(db, u"INSERT INTO TASK (ID, NAME, ITEM_ID, FLAG, BUDGET, FACT) "
                       u"VALUES (?, ?, ?, 2, ?, ?)"_s);
    for (int id = 1; id <= kLines; ++id) {
        task.bind(id)
            .bind(u"预算项目"_s + QString::number(id))
            .bind((id % 5 + 1) * 10)
            .bind(Money::fromYuan(id * 100))
            .bind(Money::fromYuan(id * 90))
            .exec();
    }
    Statement rule(db, u"INSERT INTO BUDGET_RULE (ID, TASK_ID, RULE, PRICE, WITH_UNDECIDED) "
                       u"VALUES (?, ?, ?, ?, ?)"_s);
    for (int id = 1; id <= kRuleLines; ++id)
        rule.bind(id)
            .bind(id * 2)
            .bind(id % 2 + 1)
            .bind(Money::fromYuan(id))
            .bind(id % 3 == 0)
            .exec();
    Statement payment(db, u"INSERT INTO PAYMENT (ID, TASK_ID, NAME, AMOUNT, DUE_DATE, PAID_DATE) "
                          u"VALUES (?, ?, ?, ?, ?, ?)"_s);
    for (int id = 1; id <= kPayments; ++id) {
        const QDate due = QDate(2027, 1, 1).addDays(id % 300);
        payment.bind(id)
            .bind((id - 1) % kLines + 1)
            .bind(id % 2 ? u"定金"_s : u"尾款"_s)
            .bind(Money::fromYuan(id * 10))
            .bind(DateText(due))
            .bind(id % 3 ? QVariant(DateText(due)) : QVariant())
            .exec();
    }
}

void addGuests(const QSqlDatabase& db)
{
    // Desks 0 to kTables are made, 201 in all, but guests only land on desks 1 to 200, so desk 0
    // stays empty.
    Statement desk(db, u"INSERT INTO DESK (ID, NAME, [LEFT], [TOP]) VALUES (?, ?, 0, 0)"_s);
    for (int id = 0; id <= kTables; ++id)
        desk.bind(id).bind(QString::number(id)).exec();
    Statement guest(db,
                    u"INSERT INTO GUEST (ID, NAME, COME, PEOPLE, DESK) VALUES (?, ?, ?, ?, ?)"_s);
    // Every seventh guest has COME 2 and the rest 1; PEOPLE is id % 4, so a quarter of the guests
    // count 0.
    for (int id = 1; id <= kGuests; ++id)
        guest.bind(id)
            .bind(u"客人"_s + QString::number(id))
            .bind(id % 7 == 0 ? 2 : 1)
            .bind(id % 4)
            .bind(id % kTables + 1)
            .exec();
}

QSqlDatabase makeDatabase(const QString& file)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"bench"_s);
    db.setDatabaseName(file);
    db.open();
    Schema::Create(db);
    Transaction transaction(db);
    addTasks(db);
    addGuests(db);
    transaction.commit();
    return db;
}

struct Fixture
{
    QTemporaryDir dir;
    // dir is declared before db, so the temporary folder exists when makeDatabase runs in this
    // initializer.
    QSqlDatabase db = makeDatabase(dir.filePath(u"bench.ini"_s));
};

std::unique_ptr<Fixture> instance;

Fixture& fixture()
{
    if (!instance)
        instance = std::make_unique<Fixture>();
    return *instance;
}

// Each round a guest's 人数 changes, so every per-guest line is written again.
void BM_RecomputeRuleLines(benchmark::State& state)
{
    const QSqlDatabase db = fixture().db;
    int people = 1;
    for (auto _ : state) {
        // The update stays out of the timing, so only Apply is measured.
        state.PauseTiming();
        // people++ % 9 + 1 yields 2, 3, …, 9, 1, 2, so guest 1's count always differs from the
        // previous round.
        Statement(db, u"UPDATE GUEST SET PEOPLE = ? WHERE ID = 1"_s).bind(people++ % 9 + 1).exec();
        state.ResumeTiming();
        benchmark::DoNotOptimize(BudgetRules::Apply(db));
    }
    state.SetItemsProcessed(state.iterations() * kRuleLines);
}
BENCHMARK(BM_RecomputeRuleLines)->Unit(benchmark::kMillisecond);

void BM_OpenBudgetWindow(benchmark::State& state)
{
    const QSqlDatabase db = fixture().db;
    for (auto _ : state) {
        // A new window each round, destroyed at the end of the loop body, so construction, Prepare
        // and the first paint run in every timing.
        TFormBudget window(db);
        window.Prepare();
        window.show();
        QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_OpenBudgetWindow)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication exists, so windows can be shown without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The fixture is destroyed while the application still exists.
    instance.reset();
    benchmark::Shutdown();
    return 0;
}
