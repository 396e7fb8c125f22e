// The guests' online replies landing in a plan of 2,000 guests: a full fetch of 500 replies
// applied in its one transaction, on an account file as the program keeps it.
#include "guests/ReplyApply.h"
#include "store/Collation.h"
#include "store/Schema.h"
#include "store/Statement.h"
#include "store/Transaction.h"

#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// The guests form 500 blocks of four rows. The 500 replies hit one guest per block.
constexpr int kGuests = 2000;
constexpr int kReplies = 500;

QString tokenOf(int guest)
{
    // Zero-pads the id to 32 digits, so guest 5 gets 31 zeros followed by "5". fill and replies
    // both call this, which makes each reply's token match the stored one.
    return u"%1"_s.arg(guest, 32, 10, QLatin1Char('0'));
}

// Every fourth guest heads a party with a spouse and a child as rows of their own.
void fill(const QSqlDatabase& db)
{
    Transaction transaction(db);
    Statement insert(db, u"INSERT INTO GUEST (ID, NAME, COME, INVITE_TOKEN) VALUES (?, ?, 2, ?)"_s);
    // Each block starts at id = 1, 5, 9, and so on. The head and the single guest (id and id + 3)
    // get tokens, while the spouse and child rows get an empty one.
    for (int id = 1; id <= kGuests; id += 4) {
        const QString name = u"客人"_s + QString::number(id);
        insert.bind(id).bind(name).bind(tokenOf(id)).exec();
        insert.bind(id + 1).bind(name + u"的爱人"_s).bind(QString()).exec();
        insert.bind(id + 2).bind(name + u"的小孩"_s).bind(QString()).exec();
        insert.bind(id + 3).bind(u"单身"_s + QString::number(id)).bind(tokenOf(id + 3)).exec();
    }
    transaction.commit();
}

Invitation::RepliesBatch replies()
{
    Invitation::RepliesBatch batch;
    const QDateTime replied(QDate(2026, 12, 1), QTime(10, 0), QTimeZone::utc());
    for (int i = 0; i < kReplies; ++i) {
        Invitation::Reply reply;
        reply.seq = i + 1;
        // Even i points at a block's head (1 + 4i) and odd i at its single guest (4 + 4i). For
        // example, i = 3 gives 16. Every reply therefore targets a different guest with a token.
        const int guest = 1 + 4 * i + (i % 2 ? 3 : 0);
        reply.token = tokenOf(guest);
        reply.guestId = guest;
        // The name follows fill's naming. For i = 3 it is 单身 plus 13, and fill names guest 16
        // after its block's first id, which is 13.
        reply.party = (i % 2 ? u"单身"_s : u"客人"_s) + QString::number(4 * i + 1);
        // Answers cycle through 1, 2 and 3 as i rises.
        reply.answer = Invitation::Answer(1 + i % 3);
        // Only when i % 3 == 0 is a count given, and then it is 1 + 0 = 1. All other replies carry
        // 0.
        reply.people = i % 3 == 0 ? 1 + i % 3 : 0;
        reply.diet = i % 5 ? QString() : u"素食"_s;
        reply.wishes = u"百年好合，早生贵子"_s;
        reply.viewed = replied.addSecs(-600);
        reply.replied = replied;
        reply.changes = 1;
        batch.replies.push_back(reply);
    }
    batch.mark = kReplies;
    batch.linkBase = u"https://hunli.example/i/"_s;
    return batch;
}

void BM_ApplyReplies(benchmark::State& state)
{
    // The account is a real file in a temporary directory, not an in-memory database. The
    // directory outlives the inner block, so removeDatabase runs before the file goes away.
    QTemporaryDir folder;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"bench"_s);
        db.setDatabaseName(folder.filePath(u"account.db"_s));
        db.open();
        RegisterPinyinCollation(db);
        Schema::Create(db);
        fill(db);
        // The batch is built once. Each round applies the same 500 replies after the reset below.
        const Invitation::RepliesBatch batch = replies();
        for (auto _ : state) {
            state.PauseTiming();
            // Each round finds the replies new again.
            Statement(db, u"UPDATE GUEST SET REPLY_SEQ = 0, REPLY_VIEWED = ''"_s).exec();
            state.ResumeTiming();
            const ReplyApply::Outcome outcome = ReplyApply::Apply(db, batch);
            // Fewer or more than 500 applied replies stop the run with an error instead of a rate.
            if (outcome.replies.size() != kReplies)
                state.SkipWithError("not every reply landed");
        }
        // Items are iterations × 500, so the report shows replies per second.
        state.SetItemsProcessed(state.iterations() * kReplies);
        db.close();
    }
    QSqlDatabase::removeDatabase(u"bench"_s);
}
BENCHMARK(BM_ApplyReplies)->Unit(benchmark::kMillisecond);

} // namespace
