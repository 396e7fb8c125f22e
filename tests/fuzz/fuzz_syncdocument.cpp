// Feeds arbitrary text to ReadSyncDocument on an account database that holds a row in every
// table. The read is all or nothing: when it fails, every table must be exactly as it was and no
// transaction may be left open. When it succeeds, what the writer then makes of the database
// must read back without error and write out the same again.
#include "store/Schema.h"
#include "store/Statement.h"
#include "sync/SyncDocument.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>

using namespace Qt::StringLiterals;

namespace {

const QString kConnection = u"fuzz-sync"_s;

QSqlDatabase database()
{
    return QSqlDatabase::database(kConnection, false);
}

// One row in every table, so a read that deleted or replaced rows it should not have shows. The
// numbers the document carries are set: a NULL one is written empty and read back as 0, so it
// would not survive the round trip below (a known, intended change, not a fault), and a task's
// GO_IMAGE is the one its DEFINE_ID gives (catalogue task 3 is done by a window).
const QStringList kBaseRows = {
    u"INSERT INTO TASK (ID, NAME, DEFINE_ID, GO_IMAGE, BUDGET, BEGIN_DATE) "
    u"VALUES (1, '旧任务', 3, 1, 15005000, '2027-05-01')"_s,
    u"INSERT INTO DEFINE (ID, NAME, CURRENT_STYLE) VALUES (3, '目录', 7)"_s,
    u"INSERT INTO ITEM (ID, NAME) VALUES (1, '婚礼')"_s,
    u"INSERT INTO PARAM (PARAM_NAME, PARAM_VALUE) VALUES ('USER', 'me')"_s,
    u"INSERT INTO PERSON (ID, NAME, STATUS) VALUES (1, '旧帮手', 1)"_s,
    u"INSERT INTO DISPATCH (ID, TASK_ID, PERSON_ID) VALUES (1, 1, 1)"_s,
    u"INSERT INTO GUEST (ID, NAME, TEL) VALUES (1, '旧客人', NULL)"_s,
    u"INSERT INTO CASH (ID, NAME, FLAG, RELATION, CASH) VALUES (1, '旧礼金', 2, 3, 2000000)"_s,
    u"INSERT INTO DESK (ID, NAME, [LEFT], [TOP]) VALUES (0, '90', 416, 32)"_s,
    u"INSERT INTO DAYS (GONGLI, YI) VALUES ('2027-05-01', '嫁娶')"_s,
};

[[noreturn]] void fail(const char* what, const QString& detail)
{
    std::fprintf(stderr, "fuzz_syncdocument: %s\n%s\n", what, qPrintable(detail));
    std::abort();
}

// Puts the database back to the base rows after a read that changed it.
void resetTables(const QSqlDatabase& db)
{
    Statement(db, u"BEGIN"_s).exec();
    for (const Schema::Table& table : Schema::Tables())
        Statement(db, u"DELETE FROM "_s + table.name).exec();
    for (const QString& insert : kBaseRows)
        Statement(db, insert).exec();
    Statement(db, u"COMMIT"_s).exec();
}

// Every row of every table with the type of each value: NULL, 0 and "" all differ here. The
// base rows keep it a few hundred characters, so the full text is the fingerprint.
QString snapshot(const QSqlDatabase& db)
{
    QString text;
    for (const Schema::Table& table : Schema::Tables()) {
        QSqlQuery query(u"SELECT * FROM "_s + table.name, db);
        text += table.name + u":\n"_s;
        while (query.next()) {
            for (int i = 0; i < query.record().count(); ++i) {
                const QVariant value = query.value(i);
                text += value.isNull()
                            ? u"<null>"_s
                            : QString::fromLatin1(value.typeName()) + u"="_s + value.toString();
                text += u"|"_s;
            }
            text += u"\n"_s;
        }
    }
    return text;
}

bool transactionLeftOpen(QSqlDatabase db)
{
    if (!db.transaction())
        return true;
    db.rollback();
    return false;
}

// After a successful read: the writer's document of the result must read back unchanged.
void checkRoundTrip(const QSqlDatabase& db)
{
    const QString written = HashedSyncDocument(BuildSyncBody(db));
    try {
        ReadSyncDocument(db, written);
    } catch (const std::exception& error) {
        fail("the writer's own document does not read back",
             QString::fromUtf8(error.what()) + u"\n"_s + written);
    }
    const QString rewritten = HashedSyncDocument(BuildSyncBody(db));
    if (rewritten != written)
        fail("reading the writer's document changed it", written + u"\n--- became\n"_s + rewritten);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, kConnection);
    db.setDatabaseName(u":memory:"_s);
    if (!db.open())
        fail("cannot open the in-memory database", db.lastError().text());
    Schema::Create(db);
    resetTables(db);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QSqlDatabase db = database();
    const QString document =
        QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString before = snapshot(db);
    try {
        ReadSyncDocument(db, document);
    } catch (const std::exception&) {
        const QString after = snapshot(db);
        if (after != before)
            fail("a failed read changed the tables", before + u"--- became\n"_s + after);
        if (transactionLeftOpen(db))
            fail("a failed read left its transaction open", document);
        return 0;
    }
    checkRoundTrip(db);
    if (snapshot(db) != before)
        resetTables(db);
    return 0;
}
