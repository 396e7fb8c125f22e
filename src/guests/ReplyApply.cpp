/*
 * Applies a batch of portal replies to the GUEST rows in one transaction, and keeps the fetch mark
 * and link base in PARAM. Apply builds a Batch, which reads the whole guest list once into
 * GuestIndex and prepares Writer's four update statements once. Each reply finds its party's head
 * row, by token or else by ID and name, and is skipped when the head's REPLY_SEQ is already at or
 * past it. Otherwise it writes the head and each companion row, except rows a later hand edit
 * protects. Head rows are updated in memory as replies land, so later replies in the same batch
 * see the new seq and view time.
 */
#include "guests/ReplyApply.h"

#include "guests/GuestCodes.h"
#include "store/Statement.h"
#include "store/Transaction.h"

#include <QHash>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;
using Invitation::Answer;
using Invitation::Reply;

namespace ReplyApply {

namespace {

// DIET and WISHES hold this many characters; the portal takes no more, and a longer text from
// a changed portal must not make the whole batch fail.
constexpr int kTextWidth = 200;

constexpr int kNotComing = 3; // 有事不能参加

// One GUEST row's fields the replies read. Batch::apply changes seq and viewed of a head in place,
// so a later reply of the same batch compares against what this batch already wrote.
struct GuestState
{
    qint64 id = 0;
    QString name;
    QString edited; // the couple's last hand edit (UTC text), empty when none
    // REPLY_VIEWED as UTC text, empty until the party first opens the page; once set, apply never
    // replaces it.
    QString viewed;
    // REPLY_SEQ, the portal's number of the last applied state; a reply numbered at or below it is
    // skipped.
    qint64 seq = 0;
    // INVITE_SEATS, the row's own allowance; 0 or less defers to the invitation's seats (see
    // allowanceOf).
    int inviteSeats = 0;
};

// The guest list as the replies need it, read once per batch.
class GuestIndex
{
public:
    // m_rows is filled only here, so the pointers that head() and companions() return stay valid
    // for the whole batch. Rows arrive in ID order, so a repeated name indexes its lowest ID; a
    // repeated token indexes its highest, since insert replaces.
    explicit GuestIndex(const QSqlDatabase& db)
    {
        Statement query(db, u"SELECT ID, NAME, INVITE_TOKEN, EDITED, REPLY_VIEWED, REPLY_SEQ, "
                            u"INVITE_SEATS FROM GUEST ORDER BY ID"_s);
        query.exec();
        while (query.next()) {
            GuestState row{query.integer(0), query.text(1),    query.text(3),
                           query.text(4),    query.integer(5), int(query.integer(6))};
            const qsizetype index = m_rows.size();
            const QString token = query.text(2);
            if (!token.isEmpty())
                m_byToken.insert(token, index);
            m_byId.insert(row.id, index);
            // A party is the first row of its name.
            if (!m_byName.contains(row.name))
                m_byName.insert(row.name, index);
            m_rows.append(row);
        }
    }

    // The party's head row: by its token, else (a withdrawn token) by the row's ID while the
    // name still matches.
    GuestState* head(const Reply& reply)
    {
        // A token match wins. Failing that, the ID fallback holds only while the row's name still
        // equals the reply's party, so a renamed row gives nullptr.
        if (!reply.token.isEmpty()) {
            const auto found = m_byToken.constFind(reply.token);
            if (found != m_byToken.cend())
                return &m_rows[*found];
        }
        const auto found = m_byId.constFind(reply.guestId);
        if (found != m_byId.cend() && m_rows[*found].name == reply.party)
            return &m_rows[*found];
        return nullptr;
    }

    // At most one row per suffix, the first row of that full name, listed in the order of
    // CompanionSuffixes; companionAttendance's codes line up with this order.
    QList<GuestState*> companions(const GuestState& head)
    {
        QList<GuestState*> rows;
        for (const QString& suffix : Invitation::CompanionSuffixes()) {
            const auto found = m_byName.constFind(head.name + suffix);
            if (found != m_byName.cend() && m_rows[*found].id != head.id)
                rows.append(&m_rows[*found]);
        }
        return rows;
    }

private:
    QList<GuestState> m_rows;
    QHash<QString, qsizetype> m_byToken;
    QHash<qint64, qsizetype> m_byId;
    QHash<QString, qsizetype> m_byName;
};

// Trims, then keeps the first kTextWidth characters, so a 250-character wish is stored as its
// first 200.
QString bounded(const QString& text)
{
    return text.trimmed().left(kTextWidth);
}

// SEATS of the invitation row with ID 1; 0 when that row is missing, which leaves allowanceOf to
// the row's own or the party's count.
int invitationSeats(const QSqlDatabase& db)
{
    Statement query(db, u"SELECT SEATS FROM INVITATION WHERE ID = 1"_s);
    query.exec();
    return query.next() ? int(query.integer(0)) : 0;
}

// Empty QString when no row has the key.
QString readParam(const QSqlDatabase& db, const QString& key)
{
    Statement row(db, u"SELECT PARAM_VALUE FROM PARAM WHERE PARAM_NAME = ?"_s);
    row.bind(key).exec();
    return row.next() ? row.text(0) : QString();
}

// Updates the key's row and inserts one only when the update touched no row.
void writeParam(const QSqlDatabase& db, const QString& key, const QString& value)
{
    Statement update(db, u"UPDATE PARAM SET PARAM_VALUE = ? WHERE PARAM_NAME = ?"_s);
    update.bind(value).bind(key).exec();
    if (update.rowsAffected() == 0)
        Statement(db, u"INSERT INTO PARAM (PARAM_NAME, PARAM_VALUE) VALUES (?, ?)"_s)
            .bind(key)
            .bind(value)
            .exec();
}

// The statements one batch runs, prepared once.
class Writer
{
public:
    // Each statement is prepared once per batch and re-bound per row. Binds follow placeholder
    // order; bindRecord binds the shared tail and executes.
    explicit Writer(const QSqlDatabase& db)
        : m_answer(
              db, u"UPDATE GUEST SET COME = ?, PEOPLE = COALESCE(?, PEOPLE), DIET = ?, WISHES = ?, "
                  u"REPLY_ANSWER = ?, REPLY_VIEWED = ?, REPLY_TIME = ?, REPLY_SEQ = ? "
                  u"WHERE ID = ?"_s),
          m_record(db, u"UPDATE GUEST SET WISHES = ?, REPLY_ANSWER = ?, REPLY_VIEWED = ?, "
                       u"REPLY_TIME = ?, REPLY_SEQ = ? WHERE ID = ?"_s),
          m_come(db, u"UPDATE GUEST SET COME = ? WHERE ID = ?"_s),
          m_viewed(db, u"UPDATE GUEST SET REPLY_VIEWED = ?, REPLY_SEQ = ? WHERE ID = ?"_s)
    {
    }

    // people: the head's PEOPLE, none to leave it as it is.
    void answer(const GuestState& head, const Reply& reply, int come, std::optional<int> people)
    {
        // Binds COME, PEOPLE, DIET and WISHES; a null PEOPLE lets COALESCE keep the stored count.
        m_answer.bind(come)
            .bind(people ? QVariant(*people) : QVariant())
            .bind(bounded(reply.diet))
            .bind(bounded(reply.wishes));
        bindRecord(m_answer, head, reply);
    }

    // The couple changed the row after the reply: their attendance, people and diet stay.
    void recordOnly(const GuestState& head, const Reply& reply)
    {
        // Only WISHES and the reply record change; COME, PEOPLE and DIET stay as the couple typed
        // them.
        m_record.bind(bounded(reply.wishes));
        bindRecord(m_record, head, reply);
    }

    void come(const GuestState& row, int come) { m_come.bind(come).bind(row.id).exec(); }

    // Stores the in-memory view time and seq, so a view-only reply still advances REPLY_SEQ and is
    // skipped when it comes again.
    void viewed(const GuestState& row)
    {
        m_viewed.bind(row.viewed).bind(row.seq).bind(row.id).exec();
    }

private:
    // Binds REPLY_ANSWER, REPLY_VIEWED, REPLY_TIME, REPLY_SEQ and ID, then executes. Batch::apply
    // has already updated head.viewed and head.seq, so the stored values are this reply's.
    static void bindRecord(Statement& statement, const GuestState& head, const Reply& reply)
    {
        statement.bind(int(reply.answer)).bind(head.viewed).bind(TimeText(reply.replied));
        statement.bind(head.seq).bind(head.id).exec();
    }

    Statement m_answer;
    Statement m_record;
    Statement m_come;
    Statement m_viewed;
};

// Compares texts: TimeText's fixed-width UTC form makes string order follow time order. A row with
// empty EDITED is never protected; an invalid reply time gives an empty text, so any edited row
// keeps its edit.
bool editedAfter(const GuestState& row, const QString& replied)
{
    return !row.edited.isEmpty() && row.edited > replied;
}

// How many of the party may come: the row's own allowance, else the invitation's, else the
// party's listed people.
int allowanceOf(const GuestState& head, int companions, int invitationSeats)
{
    // Example: INVITE_SEATS 0, invitation SEATS 0 and two companion rows give 3.
    if (head.inviteSeats > 0)
        return head.inviteSeats;
    if (invitationSeats > 0)
        return invitationSeats;
    return 1 + companions;
}

class Batch
{
public:
    explicit Batch(const QSqlDatabase& db)
        : m_guests(db), m_writer(db), m_invitationSeats(invitationSeats(db))
    {
    }

    void apply(const Reply& reply, Outcome& outcome)
    {
        GuestState* head = m_guests.head(reply);
        // A reply whose party is gone is listed as an orphan with guestId 0, and only when it
        // carries an answer; a bare view is dropped.
        if (!head) {
            if (reply.answer != Answer::None)
                outcome.replies.append({ReplyLine(reply) + u"（该客人已从名单删除）"_s, 0, true});
            return;
        }
        if (head->seq >= reply.seq)
            return; // this state or a later one came before (the partner's sync brings them too)
        // Raised in memory before any write, so a repeat of the same seq later in this batch is
        // skipped.
        head->seq = reply.seq;
        const bool firstView = head->viewed.isEmpty() && reply.viewed.isValid();
        if (firstView)
            head->viewed = TimeText(reply.viewed);
        // A view without an answer writes only REPLY_VIEWED and REPLY_SEQ; outcome.viewed counts
        // parties seen for the first time.
        if (reply.answer == Answer::None) {
            m_writer.viewed(*head);
            outcome.viewed += firstView ? 1 : 0;
            return;
        }
        outcome.replies.append(answer(*head, reply));
    }

private:
    NewReply answer(GuestState& head, const Reply& reply)
    {
        const QString replied = TimeText(reply.replied);
        const QList<GuestState*> companions = m_guests.companions(head);
        // Example: with no own or invitation seats and two companion rows, the allowance is 3, so
        // a reply of 5 people becomes 3 and a reply of 0 becomes 1.
        const int allowance = allowanceOf(head, int(companions.size()), m_invitationSeats);
        // The portal takes no more than the allowance; a reply past it is cut to it.
        const int people = std::clamp(reply.people, 1, std::max(allowance, 1));
        // Worked out before the edit checks, so the head's PEOPLE subtracts every companion row
        // coded as coming, even one whose own edit is kept.
        const QList<int> companionCodes = companionAttendance(companions, reply, people);
        NewReply line{ReplyLine(reply), head.id};
        if (editedAfter(head, replied)) {
            m_writer.recordOnly(head, reply);
            line.keptEdit = true;
        } else {
            // Example: 3 people with two companion rows coming give the head PEOPLE 1; 4 people
            // with one coming give 3. The max keeps at least 1.
            const auto coming =
                std::count(companionCodes.cbegin(), companionCodes.cend(), GuestCodes::kComing);
            // Not coming or undecided leaves the count the couple had.
            const std::optional<int> headPeople =
                reply.answer == Answer::Coming ? std::optional(std::max(1, people - int(coming)))
                                               : std::nullopt;
            m_writer.answer(head, reply, AttendanceOf(reply.answer), headPeople);
        }
        // Each companion row is written unless its own EDITED is later than the reply; either way
        // the line notes a kept edit.
        for (qsizetype i = 0; i < companions.size(); ++i) {
            if (editedAfter(*companions[i], replied))
                line.keptEdit = true;
            else
                m_writer.come(*companions[i], companionCodes[i]);
        }
        if (line.keptEdit)
            line.text += u"（保留了您后来的修改）"_s;
        return line;
    }

    // Each companion row's attendance: with 出席, those the slip names come and the others do
    // not; a slip naming nobody brings the first ones while the people count leaves room. Any
    // other answer is the party's.
    static QList<int> companionAttendance(const QList<GuestState*>& companions, const Reply& reply,
                                          int people)
    {
        QList<int> codes;
        int coming = 0;
        for (const GuestState* companion : companions) {
            if (reply.answer != Answer::Coming) {
                codes.append(AttendanceOf(reply.answer));
                continue;
            }
            // The head takes one of the people, hence the +1. Example: people 3, no names on the
            // slip, three companion rows: the first two come (1<3, 2<3) and the third does not
            // (3<3 fails).
            const bool comes = reply.companions.isEmpty()
                                   ? coming + 1 < people
                                   : reply.companions.contains(companion->name);
            coming += comes ? 1 : 0;
            codes.append(comes ? GuestCodes::kComing : kNotComing);
        }
        return codes;
    }

    GuestIndex m_guests;
    Writer m_writer;
    int m_invitationSeats;
};

} // namespace

// Batch never reaches the None case, since a reply without an answer takes the view-only path.
int AttendanceOf(Answer answer)
{
    switch (answer) {
    case Answer::Coming:
        return GuestCodes::kComing;
    case Answer::NotComing:
        return kNotComing;
    case Answer::Undecided:
        return GuestCodes::kUndecided;
    case Answer::None:
        break;
    }
    return 0;
}

QString AnswerText(Answer answer, int people)
{
    switch (answer) {
    case Answer::Coming:
        // A count of 0 or less shows as 1.
        return u"出席 %1 人"_s.arg(std::max(people, 1));
    case Answer::NotComing:
        return u"不出席"_s;
    case Answer::Undecided:
        return u"还不确定"_s;
    case Answer::None:
        break;
    }
    return {};
}

QString ReplyLine(const Reply& reply)
{
    QString line = reply.party + u' ' + AnswerText(reply.answer, reply.people);
    const QString diet = reply.diet.trimmed();
    // The diet is shown for every answer except 不出席; here it is trimmed but not cut to kTextWidth
    // as stored.
    if (!diet.isEmpty() && reply.answer != Answer::NotComing)
        line += u"，"_s + diet;
    return line;
}

QString StatusText(const Outcome& outcome)
{
    // Counts answer lines, orphans included; views do not count.
    if (outcome.replies.isEmpty())
        return u"没有新回复"_s;
    return u"收到 %1 条新回复"_s.arg(outcome.replies.size());
}

Outcome Apply(const QSqlDatabase& db, const Invitation::RepliesBatch& batch)
{
    Transaction transaction(db);
    Outcome outcome;
    Batch applying(db);
    for (const Reply& reply : batch.replies)
        applying.apply(reply, outcome);
    outcome.mark = std::max(ReadMark(db), batch.mark);
    writeParam(db, kMarkKey, QString::number(outcome.mark));
    // An empty link base leaves the stored one as it is.
    if (!batch.linkBase.isEmpty())
        writeParam(db, kLinkBaseKey, batch.linkBase);
    transaction.commit();
    return outcome;
}

qint64 ReadMark(const QSqlDatabase& db)
{
    bool isNumber = false;
    // A missing, non-numeric or non-positive value reads as 0, so the next fetch starts from the
    // beginning.
    const qint64 mark = readParam(db, kMarkKey).toLongLong(&isNumber);
    return isNumber && mark > 0 ? mark : 0;
}

QString ReadLinkBase(const QSqlDatabase& db)
{
    return readParam(db, kLinkBaseKey);
}

void MarkEdited(const QSqlDatabase& db, qint64 guestId, const QDateTime& now)
{
    // Stored in TimeText's form so that editedAfter's string comparison with REPLY_TIME holds.
    Statement(db, u"UPDATE GUEST SET EDITED = ? WHERE ID = ?"_s)
        .bind(TimeText(now))
        .bind(guestId)
        .exec();
}

QString TimeText(const QDateTime& time)
{
    // Converted to UTC with a literal Z; an invalid time gives an empty text.
    return time.isValid() ? time.toUTC().toString(u"yyyy-MM-ddTHH:mm:ssZ"_s) : QString();
}

} // namespace ReplyApply
