/*
 * Keeps guests' replies in SQL tables per account and numbers them through a per-account counter.
 * Each write first takes the next number from reply_marks inside a transaction, then writes the
 * whole reply row keyed by account and token. noteView inserts only when the party has no row,
 * while store overwrites the row and carries over the first view time and the change count. fetch
 * pages through rows above a mark in number order. A separate pair of functions creates once, and
 * reads, the random key kept in portal_keys.
 */
#include "Replies.h"

#include "Invitations.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

using Invitation::Reply;

namespace {

const QString kSlipKey = QStringLiteral("reply_slip");

// An invalid time becomes empty text, and timeOf turns empty text back into an invalid QDateTime,
// so an absent time survives the round trip. Stored times are UTC ISO text.
QString timeText(const QDateTime& time)
{
    return time.isValid() ? time.toUTC().toString(Qt::ISODate) : QString();
}

QDateTime timeOf(const QString& text)
{
    return text.isEmpty() ? QDateTime() : QDateTime::fromString(text, Qt::ISODate).toUTC();
}

bool fail(const QSqlQuery& query, QString* error)
{
    *error = query.lastError().text();
    return false;
}

// The order here fixes the indices replyOf reads (0 to 11) and the bind order in write after
// account. All three must change together.
const char* const kColumns = "token, seq, guest_id, party, answer, people, companions, diet,"
                             " wishes, viewed, replied, changes";

Reply replyOf(const QSqlQuery& query)
{
    Reply reply;
    reply.token = query.value(0).toString();
    reply.seq = query.value(1).toLongLong();
    reply.guestId = query.value(2).toLongLong();
    reply.party = query.value(3).toString();
    // A stored answer outside 0..3 is clamped into range (7 reads as 3) rather than producing an
    // out-of-range enum value.
    reply.answer = Invitation::Answer(std::clamp(query.value(4).toInt(), 0, 3));
    reply.people = query.value(5).toInt();
    const QString companions = query.value(6).toString();
    // Empty text means no companions; splitting it would yield one empty name.
    if (!companions.isEmpty())
        reply.companions = companions.split(QLatin1Char('\n'));
    reply.diet = query.value(7).toString();
    reply.wishes = query.value(8).toString();
    reply.viewed = timeOf(query.value(9).toString());
    reply.replied = timeOf(query.value(10).toString());
    reply.changes = query.value(11).toInt();
    return reply;
}

// Takes the account's next reply number. The counter row stays locked until the caller's
// transaction ends, so numbers are stored in the order they are taken.
bool nextSeq(QSqlDatabase& db, const QString& account, qint64* seq, QString* error)
{
    // The upsert both creates the counter at 1 and increments an existing one, which takes the
    // row's write lock. The SELECT then reads back the value just written. Example: with last = 4,
    // the update sets 5 and seq becomes 5.
    QSqlQuery query(db);
    query.prepare(
        QStringLiteral("INSERT INTO reply_marks (account, last) VALUES (?, 1)"
                       " ON CONFLICT (account) DO UPDATE SET last = reply_marks.last + 1"));
    query.addBindValue(account);
    if (!RunQuery(query))
        return fail(query, error);
    query.prepare(QStringLiteral("SELECT last FROM reply_marks WHERE account = ?"));
    query.addBindValue(account);
    if (!RunQuery(query) || !query.next())
        return fail(query, error);
    *seq = query.value(0).toLongLong();
    return true;
}

// Writes reply whole; an existing row of the party is replaced, or kept when replace is false.
bool write(QSqlDatabase& db, const QString& account, const Reply& reply, bool replace,
           QString* error)
{
    QSqlQuery query(db);
    // The update list leaves out viewed, so replacing a row keeps its stored first-view time. DO
    // NOTHING leaves an existing row whole.
    const QString upsert =
        replace ? QStringLiteral(" ON CONFLICT (account, token) DO UPDATE SET seq = excluded.seq,"
                                 " guest_id = excluded.guest_id, party = excluded.party,"
                                 " answer = excluded.answer, people = excluded.people,"
                                 " companions = excluded.companions, diet = excluded.diet,"
                                 " wishes = excluded.wishes, replied = excluded.replied,"
                                 " changes = excluded.changes")
                : QStringLiteral(" ON CONFLICT (account, token) DO NOTHING");
    // Thirteen placeholders: account plus the twelve columns of kColumns.
    query.prepare(QStringLiteral("INSERT INTO replies (account, %1)"
                                 " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                      .arg(QLatin1String(kColumns)) +
                  upsert);
    for (const QVariant& value :
         {QVariant(account), QVariant(reply.token), QVariant(reply.seq), QVariant(reply.guestId),
          TextValue(reply.party), QVariant(int(reply.answer)), QVariant(reply.people),
          TextValue(reply.companions.join(QLatin1Char('\n'))), TextValue(reply.diet),
          TextValue(reply.wishes), TextValue(timeText(reply.viewed)),
          TextValue(timeText(reply.replied)), QVariant(reply.changes)})
        query.addBindValue(value);
    // fail fills error and returns false, so the result is simply whether RunQuery succeeded.
    return RunQuery(query) || fail(query, error);
}

// Takes the connection explicitly so store can read inside its own transaction. The result is a
// failure on a query error, empty when no row exists, and otherwise the reply.
DbLookup<Reply> findOn(QSqlDatabase db, const QString& account, const QString& token)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT %1 FROM replies WHERE account = ? AND token = ?")
                      .arg(QLatin1String(kColumns)));
    query.addBindValue(account);
    query.addBindValue(token);
    if (!RunQuery(query))
        return DbLookup<Reply>::failure();
    if (!query.next())
        return {};
    return {replyOf(query)};
}

} // namespace

DbLookup<Reply> ReplyStore::find(const QString& account, const QString& token) const
{
    return findOn(m_database.connection(), account, token);
}

bool ReplyStore::noteView(const QString& account, const Reply& party, QString* error) const
{
    QSqlDatabase db = m_database.connection();
    // The number is taken first: a transaction that writes at once never waits to upgrade a
    // read lock on SQLite.
    DbTransaction transaction(db);
    // The copy drops any answer, because a first view records only that the page was opened. When
    // the row already exists the insert does nothing, but the counter has still moved on. Since
    // fetch asks only for numbers above a mark, the unused number is simply skipped.
    Reply seen = party;
    seen.answer = Invitation::Answer::None;
    seen.viewed = QDateTime::currentDateTimeUtc();
    if (!nextSeq(db, account, &seen.seq, error) || !write(db, account, seen, false, error))
        return false;
    if (!transaction.commit()) {
        *error = db.lastError().text();
        return false;
    }
    return true;
}

bool ReplyStore::store(const QString& account, const Reply& reply, Reply* stored,
                       QString* error) const
{
    QSqlDatabase db = m_database.connection();
    DbTransaction transaction(db);
    Reply next = reply;
    // The number is taken before the read, so the counter lock is held first. The read uses the
    // same connection and sees this transaction's state.
    if (!nextSeq(db, account, &next.seq, error))
        return false;
    const DbLookup<Reply> before = findOn(db, account, reply.token);
    if (before.failed) {
        *error = QStringLiteral("the party's reply could not be read");
        return false;
    }
    next.replied = QDateTime::currentDateTimeUtc();
    // A party with no earlier row gets viewed equal to its reply time. changes counts stores: the
    // first store gives 1, the next 2.
    next.viewed = before ? before->viewed : next.replied;
    next.changes = (before ? before->changes : 0) + 1;
    if (!write(db, account, next, true, error))
        return false;
    if (!transaction.commit()) {
        *error = db.lastError().text();
        return false;
    }
    *stored = next;
    return true;
}

DbLookup<Invitation::RepliesBatch> ReplyStore::fetch(const QString& account, qint64 mark,
                                                     int limit) const
{
    QSqlQuery query(m_database.connection());
    query.prepare(QStringLiteral("SELECT %1 FROM replies WHERE account = ? AND seq > ?"
                                 " ORDER BY seq LIMIT ?")
                      .arg(QLatin1String(kColumns)));
    query.addBindValue(account);
    query.addBindValue(mark);
    // One row beyond limit is requested only to learn whether more exist. With limit 50 and 51
    // rows above mark, 50 are returned, more is true, and mark becomes the 50th reply's seq.
    query.addBindValue(limit + 1);
    if (!RunQuery(query))
        return DbLookup<Invitation::RepliesBatch>::failure();
    Invitation::RepliesBatch batch;
    // With no rows the mark stays the caller's, so a later fetch asks the same question again.
    batch.mark = mark;
    while (query.next()) {
        if (int(batch.replies.size()) == limit) {
            batch.more = true;
            break;
        }
        batch.replies.push_back(replyOf(query));
        batch.mark = batch.replies.back().seq;
    }
    return {batch};
}

// When the key row already exists nothing is written, so later calls keep the first key.
bool CreateReplySlipKey(QSqlDatabase db, QString* error)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT 1 FROM portal_keys WHERE name = ?"));
    query.addBindValue(kSlipKey);
    if (!RunQuery(query))
        return fail(query, error);
    if (query.next())
        return true;
    // Eight 32-bit words from the system generator make a 32-byte key, stored as raw bytes.
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    query.prepare(QStringLiteral("INSERT INTO portal_keys (name, value) VALUES (?, ?)"));
    query.addBindValue(kSlipKey);
    query.addBindValue(QByteArray(reinterpret_cast<const char*>(words), sizeof words));
    return RunQuery(query) || fail(query, error);
}

// The result is a failure on a query error, no value when the key was never created, and otherwise
// the stored bytes.
DbLookup<QByteArray> ReadReplySlipKey(const ServerDatabase& database)
{
    QSqlQuery query(database.connection());
    query.prepare(QStringLiteral("SELECT value FROM portal_keys WHERE name = ?"));
    query.addBindValue(kSlipKey);
    if (!RunQuery(query))
        return DbLookup<QByteArray>::failure();
    if (!query.next())
        return {};
    return {query.value(0).toByteArray()};
}
