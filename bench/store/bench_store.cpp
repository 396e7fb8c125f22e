// The account database at the size of a large wedding: 10,000 guests and 2,000 tasks.
// Measures id allocation and opening the account database at login (with its damage check).
#include "base/Settings.h"
#include "store/DataModule.h"
#include "store/Money.h"
#include "store/Statement.h"
#include "store/Transaction.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Ten thousand guests are inserted by fill() below.
constexpr int kGuests = 10000;
constexpr int kTasks = 2000;

// All inserts share one transaction and are committed once at the end, so the fill costs one
// commit. Example for id 7: FLAG 1+7%2=2, RELATION 1+7%5=3, COME 1+7%3=2, PEOPLE 1+7%4=4, DESK
// 7%100=7.
void fill(const QSqlDatabase& db)
{
    Transaction transaction(db);
    Statement guest(db, u"INSERT INTO GUEST (ID, NAME, [FLAG], [RELATION], [COME], PEOPLE, TEL, "
                        u"EMAIL, DESK) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
    for (int id = 1; id <= kGuests; ++id) {
        guest.bind(id).bind(u"客人"_s + QString::number(id)).bind(1 + id % 2).bind(1 + id % 5);
        guest.bind(1 + id % 3).bind(1 + id % 4).bind(u"1380000"_s + QString::number(id));
        // DESK is id%100, so every hundredth guest gets desk 0.
        guest.bind(u"guest"_s + QString::number(id) + u"@example.com"_s).bind(id % 100).exec();
    }
    Statement task(db, u"INSERT INTO TASK (ID, NAME, CONTENT, ITEM_ID, FLAG, BUDGET, FACT, "
                       u"BEGIN_DATE, DEFINE_ID) VALUES (?, ?, ?, ?, 2, ?, ?, ?, ?)"_s);
    for (int id = 1; id <= kTasks; ++id) {
        task.bind(id).bind(u"事项"_s + QString::number(id)).bind(QString(80, u'筹'));
        // ITEM_ID cycles through 10, 20, 30, 40. BUDGET is a raw amount of id*12345 and FACT is id
        // whole yuan.
        task.bind(10 * (1 + id % 4)).bind(Money::fromRaw(id * 12345)).bind(Money::fromYuan(id));
        task.bind(QDate(2008, 1, 1).addDays(id)).bind(id).exec();
    }
    transaction.commit();
}

// One account database for all benchmarks, made once.
struct LargeAccount
{
    // Members are built in declaration order, so dir exists before the constructor body runs. They
    // are destroyed in reverse, so module goes before dir.
    QTemporaryDir dir;
    std::unique_ptr<TDataModule1> module;
    QString name = TDataModule1::UserDatabaseName(u"bench"_s);

    LargeAccount()
    {
        // The settings are installed before the module is made, with the account folder set to the
        // temporary directory.
        Settings settings;
        settings.programDir = QStringLiteral(VELAMO_TEMPLATE_DIR);
        settings.accountDir = dir.path();
        SetAppSettings(settings);
        module = std::make_unique<TDataModule1>();
        bool created = false;
        module->CreateUserDatabase(name, created);
        module->ConnectUserDatabase(name);
        fill(module->database());
    }
};

LargeAccount& account()
{
    // This function-local static is built on the first call only, so every benchmark shares one
    // filled database. main releases its module before the program ends.
    static LargeAccount large;
    return large;
}

void BM_NextId(benchmark::State& state)
{
    // The GUEST table holds 10,000 rows here.
    TDataModule1& module = *account().module;
    for (auto _ : state)
        benchmark::DoNotOptimize(module.NextId(u"GUEST"_s));
}
BENCHMARK(BM_NextId)->Unit(benchmark::kMicrosecond);

void BM_ConnectUserDatabase(benchmark::State& state)
{
    LargeAccount& large = account();
    // The same database is reopened on every iteration.
    for (auto _ : state)
        large.module->ConnectUserDatabase(large.name);
}
BENCHMARK(BM_ConnectUserDatabase)->Unit(benchmark::kMillisecond);

// Opening followed by what the first windows read: every guest and every task.
void BM_ConnectAndReadAll(benchmark::State& state)
{
    LargeAccount& large = account();
    for (auto _ : state) {
        large.module->ConnectUserDatabase(large.name);
        Money total;
        for (const QString& sql : {u"SELECT * FROM GUEST"_s, u"SELECT * FROM TASK"_s}) {
            Statement all(large.module->database(), sql);
            all.exec();
            while (all.next())
                total += Money::fromRaw(all.value(1).toString().size());
        }
        // total sums the length of each row's second column, so the reads cannot be optimised
        // away.
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ConnectAndReadAll)->Unit(benchmark::kMillisecond);

void BM_CreateUserDatabase(benchmark::State& state)
{
    LargeAccount& large = account();
    // This int hides the function account() for the rest of the body.
    int account = 0;
    for (auto _ : state) {
        bool created = false;
        // A fresh name NEW1, NEW2, … is used for each iteration. Dropping the file happens with
        // timing paused, so only creation is measured.
        const QString name = u"NEW"_s + QString::number(++account);
        large.module->CreateUserDatabase(name, created);
        state.PauseTiming();
        large.module->DropUserDatabase(TDataModule1::UserDatabaseFile(name));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateUserDatabase)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The application object lives for the whole run, before any Qt SQL work in the benchmarks.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The static account would otherwise be destroyed after main returns, after app. Resetting the
    // module here closes its database while the application object still exists.
    account().module.reset();
    benchmark::Shutdown();
    return 0;
}
