// The task schedule for a large plan: laying out 2,000 tasks read from an account database, and
// writing them as a PDF with the Chinese font embedded.
#include "report/ReportPainter.h"
#include "store/Schema.h"
#include "store/Statement.h"
#include "store/Transaction.h"
#include "tasks/TaskScheduleReport.h"

#include <QGuiApplication>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kTasks = 2000;

QSqlDatabase scheduleDatabase()
{
    // The lambda runs once, on the first call. Both benchmarks then share the same "bench"
    // connection and its 2,000 tasks.
    static QSqlDatabase db = [] {
        QSqlDatabase made = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"bench"_s);
        made.setDatabaseName(u":memory:"_s);
        made.open();
        Schema::Create(made);
        Statement insert(made, u"INSERT INTO TASK (ID, NAME, BUDGET, PERSONS, BEGIN_DATE, "
                               u"END_DATE, STATUS, DEFINE_ID) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s);
        for (int i = 1; i <= kTasks; ++i) {
            // The budget grows with the task number, as Money::fromRaw(i * 12345).
            insert.bind(i).bind(u"婚礼事项%1"_s.arg(i)).bind(Money::fromRaw(i * 12345));
            // Every task has the same two persons and the same dates.
            insert.bind(u"张三; 李四"_s).bind(u"2008-03-01"_s).bind(u"2008-03-15"_s);
            // STATUS alternates between 0 and 1, and DEFINE_ID counts down from 1,999 to 0.
            insert.bind(i % 2).bind(kTasks - i).exec();
        }
        return made;
    }();
    return db;
}

void BM_ScheduleLayout(benchmark::State& state)
{
    const QSqlDatabase db = scheduleDatabase();
    int pages = 0;
    for (auto _ : state) {
        // Layout runs again from the database every round. The pages counter keeps the last
        // round's page count.
        const RenderedReport rendered = TaskScheduleReport::render(db, TaskFilter::All);
        pages = int(rendered.pages.size());
        benchmark::DoNotOptimize(pages);
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_ScheduleLayout)->Unit(benchmark::kMillisecond);

void BM_SchedulePdf(benchmark::State& state)
{
    const QSqlDatabase db = scheduleDatabase();
    QTemporaryDir dir;
    const QString path = dir.filePath(u"schedule.pdf"_s);
    for (auto _ : state) {
        const RenderedReport rendered = TaskScheduleReport::render(db, TaskFilter::All);
        // Every round overwrites the same file, and the bytes counter reads the size of the last
        // one written.
        benchmark::DoNotOptimize(WriteReportPdf(rendered, path));
    }
    state.counters["bytes"] = double(QFileInfo(path).size());
}
BENCHMARK(BM_SchedulePdf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // An offscreen platform is set only when none is given, so a platform from the environment
    // still wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts need the GUI application
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
