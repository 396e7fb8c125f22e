// The task list with 2,000 tasks: reading them into the grid (ReloadTasks) and the rebuild of
// every task's preparer text.
#include "store/Money.h"
#include "store/Schema.h"
#include "store/Statement.h"
#include "store/Transaction.h"
#include "tasks/TaskPane.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <memory>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {
constexpr int kTasks = 2000;

QSqlDatabase makeDatabase(const QString& file)
{
    // The connection name is fixed, so one run can open only one such database.
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"bench"_s);
    db.setDatabaseName(file);
    db.open();
    Schema::Create(db);
    Transaction transaction(db);
    for (int id : {10, 20, 30, 40, 90})
        Statement(db, u"INSERT INTO ITEM (ID, NAME) VALUES (?, ?)"_s)
            .bind(id)
            .bind(u"类别"_s + QString::number(id))
            .exec();
    // DEFINE_ID counts down from 1999 to 0 as ids rise, and STATUS and GO_IMAGE cycle with id % 2
    // and id % 3.
    Statement task(db, u"INSERT INTO TASK (ID, NAME, ITEM_ID, DEFINE_ID, BUDGET, FACT, STATUS, "
                       "REMARK, BEGIN_DATE, GO_IMAGE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
    for (int id = 1; id <= kTasks; ++id) {
        task.bind(id)
            .bind(u"婚礼事项"_s + QString::number(id))
            .bind((id % 5 + 1) * 10)
            .bind(kTasks - id)
            .bind(Money::fromRaw(id * 12345))
            .bind(Money::fromRaw(id * 999))
            .bind(id % 2)
            .bind(u"备注"_s)
            .bind(u"2008-03-01"_s)
            .bind(id % 3)
            .exec();
    }
    Statement person(db, u"INSERT INTO PERSON (ID, NAME) VALUES (?, ?)"_s);
    for (int id = 1; id <= 20; ++id)
        person.bind(id).bind(u"筹备人"_s + QString::number(id)).exec();
    // Two dispatch rows per task: rows 2k-1 and 2k go to task k with persons id % 20 + 1, so task
    // 1 gets persons 2 and 3 and task 10 gets persons 20 and 1.
    Statement dispatch(db, u"INSERT INTO DISPATCH (ID, TASK_ID, PERSON_ID) VALUES (?, ?, ?)"_s);
    for (int id = 1; id <= kTasks * 2; ++id)
        dispatch.bind(id).bind((id - 1) / 2 + 1).bind(id % 20 + 1).exec();
    transaction.commit();
    return db;
}

struct Fixture
{
    QTemporaryDir dir;
    QSqlDatabase db = makeDatabase(dir.filePath(u"bench.ini"_s));
    // Declared after db, so the pane is built from the filled database.
    TaskPane pane{db};
};

// Made on first use and dropped before the application ends.
std::unique_ptr<Fixture> instance;

Fixture& fixture()
{
    if (!instance)
        instance = std::make_unique<Fixture>();
    return *instance;
}

void BM_ReloadTasks(benchmark::State& state)
{
    // One pane serves every round; the item count is the 2,000 tasks each reload reads.
    TaskPane& pane = fixture().pane;
    for (auto _ : state)
        pane.ReloadTasks();
    state.SetItemsProcessed(state.iterations() * kTasks);
}
BENCHMARK(BM_ReloadTasks)->Unit(benchmark::kMillisecond);

void BM_RebuildTaskPersons(benchmark::State& state)
{
    TaskPane& pane = fixture().pane;
    for (auto _ : state) {
        // Every text differs from what the rebuild writes, so each round rewrites all of them.
        Statement(fixture().db, u"UPDATE TASK SET PERSONS = ''"_s).exec();
        pane.RebuildTaskPersons();
    }
    state.SetItemsProcessed(state.iterations() * kTasks);
}
BENCHMARK(BM_RebuildTaskPersons)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication exists, so the pane's widgets need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The pane and its database are destroyed before the application and the benchmark library
    // shut down.
    instance.reset();
    benchmark::Shutdown();
    return 0;
}
