// Merging two partners' sync documents for a large wedding: 2,000 tasks, 5,000 guests and
// 5,000 cash gifts, a tenth of the rows changed on each side (different rows), and a few rows
// added on both sides under the same ids.
#include "store/Backups.h"
#include "store/Schema.h"
#include "store/Statement.h"
#include "store/Transaction.h"
#include "sync/SyncBase.h"
#include "sync/SyncDocument.h"
#include "sync/SyncMerge.h"
#include "sync/SyncMergeFlow.h"

#include <QFile>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <filesystem>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kTasks = 2000;
constexpr int kGuests = 5000;
constexpr int kGifts = 5000;

QSqlDatabase openDatabase(const QString& file, const QString& name)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
    db.setDatabaseName(file);
    db.open();
    Schema::Create(db);
    return db;
}

void fill(const QSqlDatabase& db)
{
    Transaction transaction(db);
    Statement task(db, u"INSERT INTO TASK (ID, NAME, CONTENT, ITEM_ID, FLAG, STATUS, PERSONS, "
                       u"BEGIN_DATE, END_DATE, BUDGET, FACT, REMARK, DEFINE_ID) "
                       u"VALUES (?, ?, ?, 10, 2, ?, '', ?, ?, ?, ?, ?, ?)"_s);
    for (int i = 1; i <= kTasks; ++i) {
        task.bind(i)
            .bind(u"婚礼事项%1"_s.arg(i))
            .bind(u"提前与酒店确认宴会厅、菜单和桌数，并预留足够的备用桌。"_s.repeated(2))
            .bind(i % 2)
            .bind(u"2027-0%1-1%2"_s.arg(1 + i % 9).arg(i % 10))
            .bind(u"2027-0%1-2%2 18:30:00"_s.arg(1 + i % 9).arg(i % 9))
            .bind(qint64(i) * 123450)
            .bind(qint64(i) * 100000)
            .bind(u"备注"_s)
            .bind(i % 60)
            .exec();
    }
    Statement guest(db,
                    u"INSERT INTO GUEST (ID, NAME, FLAG, RELATION, COME, PEOPLE, TEL, EMAIL, "
                    u"DESK) VALUES (?, ?, 1, 2, 1, 2, '13800138000', 'guest@example.com', ?)"_s);
    for (int i = 1; i <= kGuests; ++i)
        guest.bind(i).bind(u"宾客%1"_s.arg(i)).bind(i % 50).exec();
    Statement gift(db,
                   u"INSERT INTO CASH (ID, NAME, FLAG, RELATION, CASH) VALUES (?, ?, 2, 5, ?)"_s);
    for (int i = 1; i <= kGifts; ++i)
        gift.bind(i).bind(u"送礼人%1"_s.arg(i)).bind(qint64(200 + i % 800) * 10000).exec();
    transaction.commit();
}

// One partner's session: a tenth of the rows of each table changed (those whose id leaves
// `offset` modulo 10), and ten guests added after the last id.
void changeTenth(const QSqlDatabase& db, int offset, const QString& who)
{
    Transaction transaction(db);
    Statement(db, u"UPDATE TASK SET REMARK = ?, STATUS = 1 - STATUS WHERE ID % 10 = ?"_s)
        .bind(who)
        .bind(offset)
        .exec();
    Statement(db, u"UPDATE GUEST SET TEL = ?, COME = 2 WHERE ID % 10 = ?"_s)
        .bind(who)
        .bind(offset)
        .exec();
    Statement(db, u"UPDATE CASH SET CASH = CASH + 100000 WHERE ID % 10 = ?"_s).bind(offset).exec();
    Statement add(db, u"INSERT INTO GUEST (ID, NAME) VALUES (?, ?)"_s);
    for (int i = 1; i <= 10; ++i)
        add.bind(kGuests + i).bind(who + QString::number(i)).exec();
    transaction.commit();
}

struct Fixture
{
    QTemporaryDir dir;
    QString base;
    QString local;
    QString portal;

    Fixture()
    {
        QSqlDatabase here = openDatabase(dir.filePath(u"local.ini"_s), u"local"_s);
        QSqlDatabase there = openDatabase(dir.filePath(u"portal.ini"_s), u"portal"_s);
        fill(here);
        fill(there);
        base = HashedSyncDocument(BuildSyncBody(here));
        changeTenth(here, 3, u"本地"_s);
        changeTenth(there, 7, u"远端"_s);
        local = HashedSyncDocument(BuildSyncBody(here));
        portal = HashedSyncDocument(BuildSyncBody(there));
    }
};

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

// The whole merge as the flows run it: three documents read, merged, the merged body written.
void MergeDocuments(benchmark::State& state)
{
    Fixture& f = fixture();
    int conflicts = 0;
    for (auto _ : state) {
        const SyncMerge::Result result = SyncMerge::Merge(
            SyncMerge::Parse(f.base), SyncMerge::Parse(f.local), SyncMerge::Parse(f.portal));
        benchmark::DoNotOptimize(SyncMerge::Body(result.merged));
        conflicts = int(result.conflicts.size());
    }
    state.counters["bytes"] = double(f.portal.size());
    state.counters["conflicts"] = conflicts;
}
BENCHMARK(MergeDocuments)->Unit(benchmark::kMillisecond);

void MergeOnly(benchmark::State& state)
{
    Fixture& f = fixture();
    const auto base = SyncMerge::Parse(f.base);
    const auto local = SyncMerge::Parse(f.local);
    const auto portal = SyncMerge::Parse(f.portal);
    for (auto _ : state)
        benchmark::DoNotOptimize(SyncMerge::Merge(base, local, portal));
}
BENCHMARK(MergeOnly)->Unit(benchmark::kMillisecond);

// Landing the merge locally, as the flows do before they post: the carried tables replaced
// in one transaction and the body built again from them (rolled back here).
void LandMerged(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString merged = HashedSyncDocument(
        SyncMerge::Body(SyncMerge::Merge(SyncMerge::Parse(f.base), SyncMerge::Parse(f.local),
                                         SyncMerge::Parse(f.portal))
                            .merged));
    const QSqlDatabase db = QSqlDatabase::database(u"local"_s);
    for (auto _ : state) {
        Transaction transaction(db);
        ReplaceSyncTables(db, merged, nullptr, true);
        benchmark::DoNotOptimize(BuildSyncBody(db));
    }
}
BENCHMARK(LandMerged)->Unit(benchmark::kMillisecond);

// The merge and its landing together, as a close that finds the partner's copy runs them: the
// local document read from the tables, the three merged, the changed rows landed and the body
// to post written from the landed document (rolled back here). Goal: 0.3 s.
void MergeAndLand(benchmark::State& state)
{
    Fixture& f = fixture();
    const QSqlDatabase db = QSqlDatabase::database(u"local"_s);
    const SyncBase base{SyncDigest(f.base), f.base};
    for (auto _ : state) {
        Transaction transaction(db);
        benchmark::DoNotOptimize(LandMerge(db, f.portal, base));
    }
}
BENCHMARK(MergeAndLand)->Unit(benchmark::kMillisecond);

// The same with every carried table rewritten from the merged document, as merges landed
// before they landed only what changed: the baseline of MergeAndLand.
void MergeAndReplaceTables(benchmark::State& state)
{
    Fixture& f = fixture();
    const QSqlDatabase db = QSqlDatabase::database(u"local"_s);
    for (auto _ : state) {
        const QString local = HashedSyncDocument(BuildSyncBody(db));
        const SyncMerge::Result result = SyncMerge::Merge(
            SyncMerge::Parse(f.base), SyncMerge::Parse(local), SyncMerge::Parse(f.portal));
        Transaction transaction(db);
        ReplaceSyncTables(db, HashedSyncDocument(SyncMerge::Body(result.merged)), nullptr, true);
        benchmark::DoNotOptimize(BuildSyncBody(db));
    }
}
BENCHMARK(MergeAndReplaceTables)->Unit(benchmark::kMillisecond);

// The backup taken before a merge, of the whole account file. Goal: 50 ms.
void BackupAccountFile(benchmark::State& state)
{
    fixture();
    const QSqlDatabase db = QSqlDatabase::database(u"local"_s);
    for (auto _ : state)
        benchmark::DoNotOptimize(Backups::Take(db, Backups::Reason::Merge));
    state.counters["bytes"] = double(QFile(db.databaseName()).size());
}
BENCHMARK(BackupAccountFile)->Unit(benchmark::kMillisecond);

// The baseline: the account file copied as `cp` copies it.
void CopyAccountFile(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString source = QSqlDatabase::database(u"local"_s).databaseName();
    const QString target = f.dir.filePath(u"copy.ini"_s);
    for (auto _ : state) {
        std::filesystem::copy_file(source.toStdString(), target.toStdString(),
                                   std::filesystem::copy_options::overwrite_existing);
    }
}
BENCHMARK(CopyAccountFile)->Unit(benchmark::kMillisecond);

} // namespace
