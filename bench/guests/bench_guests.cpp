// The guest list at wedding-banquet scale and beyond: import and export of 10,000 guests as CSV
// and XLSX, and opening the guest window over 10,000 guests.
#include "guests/GuestSpreadsheet.h"
#include "guests/GuestStore.h"
#include "guests/Spreadsheet.h"
#include "guests/TFormGuest.h"
#include "store/Collation.h"
#include "store/Schema.h"
#include "store/Statement.h"
#include "store/Transaction.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// The guest count that each benchmark reports per iteration through SetItemsProcessed, and the
// number of additions the import check expects in plan.add.
constexpr int kGuests = 10000;

// An account database in memory, with or without 10,000 guests.
class Account
{
public:
    // A fresh UUID names the connection because Qt keys connections by name, and adding a name
    // that is already in use would replace the existing connection.
    explicit Account(bool filled) : m_name(QUuid::createUuid().toString())
    {
        m_db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
        // ":memory:" gives each connection its own empty database, so no guests carry over from
        // one Account to the next.
        m_db.setDatabaseName(u":memory:"_s);
        m_db.open();
        // SQLite collations belong to a connection, so every new Account registers the pinyin one
        // again.
        RegisterPinyinCollation(m_db);
        Schema::Create(m_db);
        if (filled)
            fill();
    }
    ~Account()
    {
        m_db.close();
        // The member handle is dropped before removeDatabase so that the connection has no live
        // references left when Qt removes it.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase db() const { return m_db; }

private:
    void fill()
    {
        // Each string holds twenty characters. i % 20 picks the surname and (i / 20) % 20 picks
        // the given name, and the number suffix keeps every name distinct. For example, i = 45
        // gives surnames.at(5), given.at(2) and "45".
        static const QString surnames = u"王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗"_s;
        static const QString given = u"伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超霞"_s;
        // All 10,000 inserts run inside one transaction and are committed once at the end.
        Transaction transaction(m_db);
        Statement insert(m_db, u"INSERT INTO GUEST (ID, NAME, FLAG, RELATION, COME, PEOPLE, TEL, "
                               u"EMAIL, DESK) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)"_s);
        for (int i = 1; i <= kGuests; ++i) {
            const QString name =
                QString(surnames.at(i % 20)) + given.at((i / 20) % 20) + QString::number(i);
            // Binds go in the order of the column list. For i = 7 they are ID 7, FLAG 2, RELATION
            // 3 and COME 2, then PEOPLE 3 on the next line. DESK is fixed at 0 in the SQL.
            insert.bind(i).bind(name).bind(1 + i % 2).bind(1 + i % 5).bind(1 + i % 3);
            insert.bind(i % 4)
                .bind(u"1380000"_s + QString::number(i))
                .bind(u"g"_s + QString::number(i) + u"@example.cn"_s);
            insert.exec();
        }
        transaction.commit();
    }

    QString m_name;
    QSqlDatabase m_db;
};

QTemporaryDir& folder()
{
    // One directory serves the whole process. It is created on the first call and removed when the
    // static is destroyed at exit, and both import sources and export targets live in it.
    static QTemporaryDir dir;
    return dir;
}

// The 10,000 guests written once in each format, for the import benchmarks.
QString exportedFile(SpreadsheetFormat format)
{
    const QString path =
        folder().filePath(format == SpreadsheetFormat::Xlsx ? u"in.xlsx"_s : u"in.csv"_s);
    // The file is only written when it is missing, so each format is exported once per process and
    // later import benchmarks reuse it. The call happens before the timed loop.
    if (!QFile::exists(path)) {
        Account account(true);
        Spreadsheet::Write(path, GuestSpreadsheet::GuestTable(account.db()), format);
    }
    return path;
}

void exportGuests(benchmark::State& state, SpreadsheetFormat format)
{
    // One filled account feeds every round. Each round rebuilds the table from the database and
    // overwrites the same output file.
    Account account(true);
    const QString path =
        folder().filePath(format == SpreadsheetFormat::Xlsx ? u"out.xlsx"_s : u"out.csv"_s);
    for (auto _ : state)
        Spreadsheet::Write(path, GuestSpreadsheet::GuestTable(account.db()), format);
    state.SetItemsProcessed(state.iterations() * kGuests);
}

void importGuests(benchmark::State& state, SpreadsheetFormat format)
{
    const QString path = exportedFile(format);
    for (auto _ : state) {
        // The empty account is built and torn down with timing paused, so a timed round covers
        // only reading the file, planning and applying.
        state.PauseTiming();
        Account empty(false);
        state.ResumeTiming();
        const GuestImportPlan plan = GuestSpreadsheet::Plan(empty.db(), Spreadsheet::Read(path));
        GuestSpreadsheet::Apply(empty.db(), plan);
        // A plan with any number of additions other than 10,000 marks the run as failed instead of
        // reporting a rate for a partial import.
        if (plan.add.size() != kGuests)
            state.SkipWithError("not every guest was imported");
    }
    state.SetItemsProcessed(state.iterations() * kGuests);
}

void BM_ExportCsv(benchmark::State& state)
{
    exportGuests(state, SpreadsheetFormat::Csv);
}
void BM_ExportXlsx(benchmark::State& state)
{
    exportGuests(state, SpreadsheetFormat::Xlsx);
}
void BM_ImportCsv(benchmark::State& state)
{
    importGuests(state, SpreadsheetFormat::Csv);
}
void BM_ImportXlsx(benchmark::State& state)
{
    importGuests(state, SpreadsheetFormat::Xlsx);
}

// Prepare of the guest window (rows in pinyin order, counters, filter values) and showing it.
void BM_OpenGuestWindow(benchmark::State& state)
{
    Account account(true);
    // The window is built once. Each round repeats Prepare, show and hide on the same widget.
    TFormGuest window(account.db());
    for (auto _ : state) {
        window.Prepare();
        window.show();
        // Processing events lets the paint and layout work queued by show() run inside the timed
        // round. Hiding afterwards makes the next show() take effect again.
        QApplication::processEvents();
        window.hide();
    }
    state.SetItemsProcessed(state.iterations() * kGuests);
}

// Baseline for the window: reading the 10,000 rows in pinyin order and nothing else.
void BM_ReadGuestRows(benchmark::State& state)
{
    Account account(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(GuestStore(account.db()).rows());
    state.SetItemsProcessed(state.iterations() * kGuests);
}

} // namespace

BENCHMARK(BM_ReadGuestRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportXlsx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportXlsx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenGuestWindow)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The offscreen platform lets widgets be created and shown without a display. It has to be set
    // before QApplication is constructed, because the platform is chosen there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
