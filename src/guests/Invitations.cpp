/*
 * Derives each party's invitation link and reply status from GUEST rows, and writes tokens and
 * send times back. A companion row is recognised only by its name: it is another row's name plus
 * one of Invitation::CompanionSuffixes. ReplyStates, Parties and MakeAllTokens each read the whole
 * table before deciding, so the order of the rows does not change which ones count as companions.
 * ReplyStateText and ReplyStateTime turn a ReplyState into the two cells of the reply column, and
 * LinksTable turns the output of Parties into an export sheet.
 */
#include "guests/Invitations.h"

#include "guests/GuestCodes.h"
#include "guests/ReplyApply.h"
#include "protocol/Invitation.h"
#include "store/Statement.h"
#include "store/Transaction.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace Invitations {

namespace {

QString localTime(const QString& utcText)
{
    const QDateTime time = QDateTime::fromString(utcText, Qt::ISODate);
    // An empty or unparsable text gives an empty result, which is how a missing time shows as
    // blank.
    return time.isValid() ? time.toLocalTime().toString(u"MM-dd HH:mm"_s) : QString();
}

// Companion rows belong to the first row of the name before their suffix.
bool isCompanion(const QString& name, const QSet<QString>& names)
{
    for (const QString& suffix : Invitation::CompanionSuffixes()) {
        // The head is looked up among all names, so a companion is found whichever side of its
        // head it sorts on.
        if (name.endsWith(suffix) && names.contains(name.chopped(suffix.size())))
            return true;
    }
    return false;
}

} // namespace

QString ReplyStateText(const ReplyState& state)
{
    switch (Invitation::Answer(state.answer)) {
    case Invitation::Answer::Coming:
        // A coming answer shows at least one person: people 0 reads as 出席 1 人.
        return u"出席 %1 人"_s.arg(std::max(state.people, 1));
    case Invitation::Answer::NotComing:
        return u"不出席"_s;
    case Invitation::Answer::Undecided:
        return u"待定"_s;
    case Invitation::Answer::None:
        break;
    }
    // Without an answer the furthest step wins: viewed before sent before nothing.
    if (!state.viewed.isEmpty())
        return u"已查看"_s;
    return state.sent.isEmpty() ? u"未发送"_s : u"已发送"_s;
}

QHash<qint64, ReplyState> ReplyStates(const QSqlDatabase& db)
{
    Statement query(db, u"SELECT ID, NAME, REPLY_ANSWER, PEOPLE, REPLY_VIEWED, REPLY_TIME, "
                        u"INVITE_SENT, COME FROM GUEST"_s);
    query.exec();
    struct Row
    {
        qint64 id;
        QString name;
        ReplyState state;
        bool coming;
    };
    QList<Row> rows;
    QHash<QString, qsizetype> firstOfName;
    // Rows are kept in memory so that a companion can add to a head that comes earlier or later in
    // the result.
    while (query.next()) {
        rows.append(
            {query.integer(0), query.text(1),
             ReplyState{int(query.integer(2)), GuestCodes::SeatsOfRow(int(query.integer(3))),
                        query.text(4), query.text(5), query.text(6)},
             query.integer(7) == GuestCodes::kComing});
        // Only the first row of a name becomes the head; later rows with the same name never
        // receive companions' counts.
        if (!firstOfName.contains(rows.last().name))
            firstOfName.insert(rows.last().name, rows.size() - 1);
    }
    QSet<qsizetype> companions;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        for (const QString& suffix : Invitation::CompanionSuffixes()) {
            const QString& name = rows[i].name;
            if (!name.endsWith(suffix))
                continue;
            // Example: head X whose SeatsOfRow gives 2 and one coming row named X plus a suffix
            // ends with people 3.
            const auto head = firstOfName.constFind(name.chopped(suffix.size()));
            if (head == firstOfName.cend())
                continue;
            companions.insert(i);
            // A coming companion row is one more of the party's people.
            if (rows[i].coming)
                ++rows[*head].state.people;
        }
    }
    QHash<qint64, ReplyState> states;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Companion rows are left out, so callers find no state for them and show nothing.
        if (!companions.contains(i))
            states.insert(rows[i].id, rows[i].state);
    }
    return states;
}

QString ReplyStateTime(const ReplyState& state)
{
    // Any nonzero answer uses the reply time, and shows blank when that time is empty.
    if (state.answer != 0)
        return localTime(state.replied);
    return localTime(state.viewed.isEmpty() ? state.sent : state.viewed);
}

QString LinkOf(const QString& linkBase, const QString& token)
{
    // Without a token or without a base there is no link; LinksTable skips the resulting empty
    // text.
    return token.isEmpty() || linkBase.isEmpty() ? QString() : linkBase + token;
}

QString ChatText(const QString& party, const QString& link)
{
    return u"%1，您好！诚邀您参加我们的婚礼，请打开电子请柬并回复是否出席：%2"_s.arg(party, link);
}

QList<PartyLink> Parties(const QSqlDatabase& db, const QString& linkBase)
{
    Statement query(db, u"SELECT ID, NAME, TEL, INVITE_TOKEN FROM GUEST "
                        u"ORDER BY NAME COLLATE PINYIN, ID"_s);
    query.exec();
    QList<PartyLink> rows;
    QSet<QString> names;
    // The set of names is filled from every row before any filtering, because a head may sort
    // after its companion.
    while (query.next()) {
        rows.append(
            {query.integer(0), query.text(1), query.text(2), LinkOf(linkBase, query.text(3))});
        names.insert(query.text(1));
    }
    QList<PartyLink> parties;
    for (const PartyLink& row : rows) {
        if (!isCompanion(row.name, names))
            parties.append(row);
    }
    return parties;
}

int MakeAllTokens(const QSqlDatabase& db)
{
    Transaction transaction(db);
    Statement query(db, u"SELECT ID, NAME, INVITE_TOKEN FROM GUEST"_s);
    query.exec();
    QSet<QString> names;
    QList<std::pair<qint64, QString>> missing;
    while (query.next()) {
        names.insert(query.text(1));
        if (query.text(2).isEmpty())
            missing.append({query.integer(0), query.text(1)});
    }
    Statement give(db, u"UPDATE GUEST SET INVITE_TOKEN = ? WHERE ID = ?"_s);
    int made = 0;
    // Companions are skipped only once every name is known, so they never get a token.
    for (const auto& [id, name] : missing) {
        if (isCompanion(name, names))
            continue;
        give.bind(Invitation::NewToken()).bind(id).exec();
        ++made;
    }
    // Commit comes after the last update, so an exception from any exec means it never runs.
    transaction.commit();
    return made;
}

QString RenewToken(const QSqlDatabase& db, qint64 guestId)
{
    const QString token = Invitation::NewToken();
    // The new link has not gone out yet.
    Statement(db, u"UPDATE GUEST SET INVITE_TOKEN = ?, INVITE_SENT = '' WHERE ID = ?"_s)
        .bind(token)
        .bind(guestId)
        .exec();
    return token;
}

void MarkSent(const QSqlDatabase& db, const QList<qint64>& guestIds, const QDateTime& now)
{
    Transaction transaction(db);
    Statement mark(db, u"UPDATE GUEST SET INVITE_SENT = ? WHERE ID = ?"_s);
    for (const qint64 id : guestIds)
        mark.bind(ReplyApply::TimeText(now)).bind(id).exec();
    transaction.commit();
}

SpreadsheetTable LinksTable(const QList<PartyLink>& parties)
{
    SpreadsheetTable table{u"链接"_s, {{u"姓名"_s, u"电话"_s, u"链接"_s}}};
    for (const PartyLink& party : parties) {
        if (!party.link.isEmpty())
            table.rows.append({party.name, party.tel, party.link});
    }
    return table;
}

} // namespace Invitations
