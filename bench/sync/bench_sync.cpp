// The sync document for a large wedding: 2,000 tasks, 5,000 guests and 5,000 cash gifts.
#include "store/Schema.h"
#include "store/Statement.h"
#include "store/Transaction.h"
#include "sync/SyncDocument.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kTasks = 2000;
constexpr int kGuests = 5000;
constexpr int kGifts = 5000;

// Each call adds a connection under its own name and creates the schema in the file.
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
    // All three tables are filled inside one transaction that is committed once.
    Transaction transaction(db);
    Statement task(db, u"INSERT INTO TASK (ID, NAME, CONTENT, ITEM_ID, FLAG, STATUS, PERSONS, "
                       u"BEGIN_DATE, END_DATE, BUDGET, FACT, REMARK, DEFINE_ID) "
                       u"VALUES (?, ?, ?, 10, 2, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
    // The month digit is 1+i%9 (01..09). The begin day is 1 followed by i%10 (10..19), and the end
    // day is 2 followed by i%9 (20..28), so each end falls after its begin in the same month.
    // BUDGET and FACT grow linearly: i=3 gives 370350 and 300000. DEFINE_ID cycles through 0..59.
    for (int i = 1; i <= kTasks; ++i) {
        task.bind(i)
            .bind(u"婚礼事项%1"_s.arg(i))
            .bind(u"提前与酒店确认宴会厅、菜单和桌数，并预留足够的备用桌。"_s.repeated(2))
            .bind(i % 2)
            .bind(u"张三; 李四"_s)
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
    // Every guest has the same fixed columns apart from ID, NAME and DESK; DESK is i%50.
    for (int i = 1; i <= kGuests; ++i)
        guest.bind(i).bind(u"宾客%1"_s.arg(i)).bind(i % 50).exec();
    Statement gift(db,
                   u"INSERT INTO CASH (ID, NAME, FLAG, RELATION, CASH) VALUES (?, ?, 2, 5, ?)"_s);
    // CASH ranges over (200..999)*10000. For example, i=1 gives 2010000 and i=800 gives 2000000.
    for (int i = 1; i <= kGifts; ++i)
        gift.bind(i).bind(u"送礼人%1"_s.arg(i)).bind(qint64(200 + i % 800) * 10000).exec();
    transaction.commit();
}

// Members initialise in declaration order, and the order matters. dir must come first so that its
// filePath exists when source and target open their files.
struct Fixture
{
    QTemporaryDir dir;
    QSqlDatabase source = openDatabase(dir.filePath(u"source.ini"_s), u"source"_s);
    QSqlDatabase target = openDatabase(dir.filePath(u"target.ini"_s), u"target"_s);
    // The body is built once, after fill, and serves the digest and read benchmarks and the size
    // counter.
    QString body;

    Fixture()
    {
        fill(source);
        body = BuildSyncBody(source);
    }
};

Fixture& fixture()
{
    // The fixture is built on first use. Each benchmark calls fixture() before its timed loop, so
    // the fill is never timed.
    static Fixture instance;
    return instance;
}

void BuildBody(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildSyncBody(f.source));
    // The counter takes the QString length of the body, as size() counts it.
    state.counters["bytes"] = double(f.body.size());
}
BENCHMARK(BuildBody)->Unit(benchmark::kMillisecond);

void DigestHashedForm(benchmark::State& state)
{
    Fixture& f = fixture();
    // Both the hashing of the body and its digest are inside the timed loop.
    for (auto _ : state)
        benchmark::DoNotOptimize(SyncDigest(HashedSyncDocument(f.body)));
}
BENCHMARK(DigestHashedForm)->Unit(benchmark::kMillisecond);

void ReadBack(benchmark::State& state)
{
    Fixture& f = fixture();
    // The hashed form is made once outside the loop, so only the read into target is timed. The
    // same target receives the document on every iteration.
    const QString document = HashedSyncDocument(f.body);
    for (auto _ : state)
        ReadSyncDocument(f.target, document);
}
BENCHMARK(ReadBack)->Unit(benchmark::kMillisecond);

// The tables the document carries that hold rows here.
const QStringList kFilledTables = {u"TASK"_s, u"GUEST"_s, u"CASH"_s};

// Baseline of BuildBody + DigestHashedForm: the same rows read with one plain SELECT per table,
// every value fetched. The body is to take at most 3 times this.
void BaselinePlainSelect(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        qint64 values = 0;
        for (const QString& table : kFilledTables) {
            QSqlQuery query(f.source);
            query.setForwardOnly(true);
            query.exec(u"SELECT * FROM "_s + table);
            while (query.next()) {
                // Counting non-null values forces every value to be fetched.
                for (int column = 0; column < query.record().count(); ++column)
                    values += query.value(column).isNull() ? 0 : 1;
            }
        }
        benchmark::DoNotOptimize(values);
    }
}
BENCHMARK(BaselinePlainSelect)->Unit(benchmark::kMillisecond);

// Baseline of ReadBack: the same rows inserted with prepared statements in one transaction
// (the tables emptied first, as the reader does). The read is to take at most 3 times this.
void BaselinePreparedInsert(benchmark::State& state)
{
    Fixture& f = fixture();
    // All source rows are copied into memory before the timed loop, so the loop measures only
    // writing.
    QList<QList<QVariantList>> rows; // per table, per row, its values
    QStringList inserts;
    for (const QString& table : kFilledTables) {
        QSqlQuery query(f.source);
        query.setForwardOnly(true);
        query.exec(u"SELECT * FROM "_s + table);
        const int columns = query.record().count();
        QStringList marks;
        for (int column = 0; column < columns; ++column)
            marks << u"?"_s;
        // The INSERT names no columns, so it relies on SELECT * returning the columns in table
        // order. inserts[t] and rows[t] follow the order of kFilledTables.
        inserts << u"INSERT INTO "_s + table + u" VALUES ("_s + marks.join(u',') + u")"_s;
        QList<QVariantList> tableRows;
        while (query.next()) {
            QVariantList values;
            for (int column = 0; column < columns; ++column)
                values << query.value(column);
            tableRows << values;
        }
        rows << tableRows;
    }
    for (auto _ : state) {
        Transaction transaction(f.target);
        for (int t = 0; t < kFilledTables.size(); ++t) {
            // The table is emptied first so that each iteration inserts the same IDs without
            // clashing with the previous one.
            QSqlQuery(f.target).exec(u"DELETE FROM "_s + kFilledTables[t]);
            QSqlQuery insert(f.target);
            insert.prepare(inserts[t]);
            for (const QVariantList& values : rows[t]) {
                for (int column = 0; column < values.size(); ++column)
                    insert.bindValue(column, values[column]);
                insert.exec();
            }
        }
        // Each iteration commits once, covering all three tables.
        transaction.commit();
    }
}
BENCHMARK(BaselinePreparedInsert)->Unit(benchmark::kMillisecond);

} // namespace
