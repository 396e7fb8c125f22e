/*
 * Reads a document's XML export, made of tab elements whose rows carry base64, GBK-encoded column
 * text, into an invitation card and a list of invited parties, and indexes them per account in
 * invitation_cards and invitation_parties. IndexInvitations replaces the account's card, marks all
 * of its parties withdrawn, then stores each party the document still lists, updating tokens it
 * already holds and inserting tokens no other account holds. A party dropped from the document
 * therefore stays withdrawn, and a token held by another account is logged and skipped.
 * FindPartyPage reads one party back by token, together with its account's card, and the first
 * failing statement stops indexing with its error text.
 */
#include "Invitations.h"

#include "ServerLog.h"
#include "base/Gbk.h"
#include "protocol/Invitation.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

// The most a party may bring, whatever the document says.
constexpr int kMostSeats = 50;

// One row of the guest tab; a missing or non-numeric invite_seats reads as 0.
struct GuestRow
{
    qint64 id = 0;
    QString name;
    QString token;
    int seats = 0;
};

using Row = QHash<QString, QString>; // lower-case column element -> decoded text

// Each child element of a row is a column, keyed by the element's name as written; its text is
// base64-decoded, then GBK-decoded, any nested elements are skipped, and a repeated column
// replaces the earlier one.
Row readRow(QXmlStreamReader& xml)
{
    Row row;
    while (xml.readNextStartElement()) {
        const QString column = xml.name().toString();
        const QByteArray encoded =
            xml.readElementText(QXmlStreamReader::SkipChildElements).toLatin1();
        row.insert(column, Gbk::decode(QByteArray::fromBase64(encoded)));
    }
    return row;
}

// Only "row" elements are read; any other child is skipped whole.
std::vector<Row> readRows(QXmlStreamReader& xml)
{
    std::vector<Row> rows;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("row"))
            rows.push_back(readRow(xml));
        else
            xml.skipCurrentElement();
    }
    return rows;
}

// A missing column gives an empty text, and seats is clamped to 0..50, so "80" gives 50 and "abc"
// gives 0.
InvitationCard cardOf(const Row& row)
{
    InvitationCard card;
    card.groom = row.value(QStringLiteral("groom"));
    card.bride = row.value(QStringLiteral("bride"));
    card.weddingDate = row.value(QStringLiteral("wedding_date"));
    card.lunar = row.value(QStringLiteral("lunar"));
    card.weddingTime = row.value(QStringLiteral("wedding_time"));
    card.place = row.value(QStringLiteral("place"));
    card.address = row.value(QStringLiteral("address"));
    card.words = row.value(QStringLiteral("words"));
    card.replyBy = row.value(QStringLiteral("reply_by"));
    card.seats = std::clamp(row.value(QStringLiteral("seats")).toInt(), 0, kMostSeats);
    return card;
}

// The parties of the guest rows: every row with a token heads one; a companion row belongs
// to the first row (by ID) of the name before its suffix, as the guest list counts parties.
std::vector<InvitedParty> partiesOf(std::vector<GuestRow> guests, int cardSeats)
{
    // Sorting by ID makes "first of a name" mean the lowest ID, and the parties come out in ID
    // order.
    std::sort(guests.begin(), guests.end(),
              [](const GuestRow& a, const GuestRow& b) { return a.id < b.id; });
    // With two rows named 王伟, IDs 3 and 7, companions of 王伟 join the party of row 3.
    QHash<QString, qint64> firstByName;
    for (const GuestRow& guest : guests) {
        if (!firstByName.contains(guest.name))
            firstByName.insert(guest.name, guest.id);
    }
    QHash<qint64, QStringList> companions;
    for (const GuestRow& guest : guests) {
        for (const QString& suffix : Invitation::CompanionSuffixes()) {
            // Only the first matching suffix counts, and the name must be longer than the suffix,
            // so a row that is only a suffix is never a companion. A row whose stem names no guest
            // joins no one, but it still heads a party if it has a token.
            if (guest.name.size() <= suffix.size() || !guest.name.endsWith(suffix))
                continue;
            const auto host = firstByName.constFind(guest.name.chopped(suffix.size()));
            if (host != firstByName.constEnd())
                companions[*host].append(guest.name);
            break;
        }
    }
    std::vector<InvitedParty> parties;
    QSet<QString> tokens;
    for (const GuestRow& guest : guests) {
        // A malformed token, or one already taken by an earlier ID, heads no party.
        if (!Invitation::IsWellFormedToken(guest.token) || tokens.contains(guest.token))
            continue;
        tokens.insert(guest.token);
        InvitedParty party;
        party.token = guest.token;
        party.guestId = guest.id;
        party.name = guest.name;
        party.companions = companions.value(guest.id);
        const int listed = 1 + int(party.companions.size());
        // The row's own seats win, then the card's, then the listed count: with 0, 0 and two
        // companions, the party gets 3 seats, which is then clamped to 1..50.
        party.seats = guest.seats > 0 ? guest.seats : cardSeats > 0 ? cardSeats : listed;
        party.seats = std::clamp(party.seats, 1, kMostSeats);
        parties.push_back(std::move(party));
    }
    return parties;
}

// Copies the query's error text and returns false, so a caller can write return fail(...).
bool fail(QSqlQuery& query, QString* error)
{
    *error = query.lastError().text();
    return false;
}

bool storeCard(QSqlDatabase& db, const QString& account, const std::optional<InvitationCard>& card,
               QString* error)
{
    QSqlQuery query(db);
    // The old card is deleted first, so a document without a card leaves the account with none.
    query.prepare(QStringLiteral("DELETE FROM invitation_cards WHERE account = ?"));
    query.addBindValue(account);
    if (!RunQuery(query))
        return fail(query, error);
    if (!card)
        return true;
    query.prepare(QStringLiteral(
        "INSERT INTO invitation_cards (account, groom, bride, wedding_date, lunar, wedding_time,"
        " place, address, words, reply_by, seats) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (const QVariant& value :
         {QVariant(account), TextValue(card->groom), TextValue(card->bride),
          TextValue(card->weddingDate), TextValue(card->lunar), TextValue(card->weddingTime),
          TextValue(card->place), TextValue(card->address), TextValue(card->words),
          TextValue(card->replyBy), QVariant(card->seats)})
        query.addBindValue(value);
    // fail runs only when RunQuery returns false.
    return RunQuery(query) || fail(query, error);
}

// The tokens the index holds for account.
bool tokensOf(QSqlDatabase& db, const QString& account, QSet<QString>* tokens, QString* error)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT token FROM invitation_parties WHERE account = ?"));
    query.addBindValue(account);
    if (!RunQuery(query))
        return fail(query, error);
    while (query.next())
        tokens->insert(query.value(0).toString());
    return true;
}

// Whether a token the account does not hold yet is free (no other account holds it).
bool tokenIsFree(QSqlDatabase& db, const QString& token, bool* free, QString* error)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT 1 FROM invitation_parties WHERE token = ?"));
    query.addBindValue(token);
    if (!RunQuery(query))
        return fail(query, error);
    *free = !query.next();
    return true;
}

bool storeParty(QSqlDatabase& db, const QString& account, const InvitedParty& party, bool known,
                QString* error)
{
    QSqlQuery query(db);
    // Both statements bind the same six values in the same order, ending with token and account,
    // and either way withdrawn is reset to 0.
    query.prepare(known ? QStringLiteral("UPDATE invitation_parties SET guest_id = ?, party = ?,"
                                         " companions = ?, seats = ?, withdrawn = 0"
                                         " WHERE token = ? AND account = ?")
                        : QStringLiteral("INSERT INTO invitation_parties (guest_id, party,"
                                         " companions, seats, withdrawn, token, account)"
                                         " VALUES (?, ?, ?, ?, 0, ?, ?)"));
    query.addBindValue(party.guestId);
    query.addBindValue(TextValue(party.name));
    // Companions are stored joined by "\n", and FindPartyPage splits them back apart.
    query.addBindValue(TextValue(party.companions.join(QLatin1Char('\n'))));
    query.addBindValue(party.seats);
    query.addBindValue(party.token);
    query.addBindValue(account);
    return RunQuery(query) || fail(query, error);
}

} // namespace

DocumentInvitation ReadDocumentInvitation(const QByteArray& document)
{
    DocumentInvitation found;
    std::vector<GuestRow> guests;
    QXmlStreamReader xml(document);
    // The first element is taken as the root whatever its name; a document that is empty or not
    // XML gives no card and no parties.
    if (!xml.readNextStartElement())
        return found;
    while (xml.readNextStartElement()) {
        const QStringView name = xml.attributes().value(QLatin1String("name"));
        // Of the tab elements, only those named "guest" and "invitation" are read; every other
        // element is skipped.
        if (xml.name() != QLatin1String("tab")) {
            xml.skipCurrentElement();
        } else if (name == QLatin1String("guest")) {
            // Names are trimmed so that partiesOf matches companions regardless of surrounding
            // blanks, and a non-numeric ID reads as 0.
            for (const Row& row : readRows(xml))
                guests.push_back({row.value(QStringLiteral("id")).toLongLong(),
                                  row.value(QStringLiteral("name")).trimmed(),
                                  row.value(QStringLiteral("invite_token")),
                                  row.value(QStringLiteral("invite_seats")).toInt()});
        } else if (name == QLatin1String("invitation")) {
            const std::vector<Row> rows = readRows(xml);
            // Only the first row of the invitation tab becomes the card.
            if (!rows.empty())
                found.card = cardOf(rows.front());
        } else {
            xml.skipCurrentElement();
        }
    }
    found.parties = partiesOf(std::move(guests), found.card ? found.card->seats : 0);
    return found;
}

bool IndexInvitations(QSqlDatabase db, const QString& account, const QByteArray& document,
                      QString* error)
{
    const DocumentInvitation invitation = ReadDocumentInvitation(document);
    QSet<QString> held;
    // The card is replaced before the held tokens are read, and either failure stops indexing.
    if (!storeCard(db, account, invitation.card, error) || !tokensOf(db, account, &held, error))
        return false;
    QSqlQuery withdraw(db);
    // Every party of the account is marked withdrawn first; storeParty clears the mark for each
    // party the document still lists.
    withdraw.prepare(
        QStringLiteral("UPDATE invitation_parties SET withdrawn = 1 WHERE account = ?"));
    withdraw.addBindValue(account);
    if (!RunQuery(withdraw))
        return fail(withdraw, error);
    for (const InvitedParty& party : invitation.parties) {
        const bool known = held.contains(party.token);
        bool free = true;
        // Only a token this account does not hold yet needs the check against other accounts.
        if (!known && !tokenIsFree(db, party.token, &free, error))
            return false;
        if (!free) {
            LogRefused(QStringLiteral("invitation token %1… of \"%2\" is another account's; "
                                      "not indexed")
                           .arg(party.token.left(4), account));
            continue;
        }
        if (!storeParty(db, account, party, known, error))
            return false;
    }
    return true;
}

DbLookup<PartyPage> FindPartyPage(const ServerDatabase& database, const QString& token)
{
    QSqlQuery query(database.connection());
    query.prepare(QStringLiteral(
        "SELECT p.account, p.guest_id, p.party, p.companions, p.seats, p.withdrawn,"
        " c.account, c.groom, c.bride, c.wedding_date, c.lunar, c.wedding_time, c.place,"
        " c.address, c.words, c.reply_by, c.seats"
        " FROM invitation_parties p LEFT JOIN invitation_cards c ON c.account = p.account"
        " WHERE p.token = ?"));
    query.addBindValue(token);
    // A failed query is a failure, while an unknown token is an empty lookup, which findPage turns
    // into a guess.
    if (!RunQuery(query))
        return DbLookup<PartyPage>::failure();
    if (!query.next())
        return {};
    PartyPage page;
    page.account = query.value(0).toString();
    page.party.token = token;
    page.party.guestId = query.value(1).toLongLong();
    page.party.name = query.value(2).toString();
    const QString companions = query.value(3).toString();
    // Without this check, splitting an empty text would yield one companion with an empty name.
    if (!companions.isEmpty())
        page.party.companions = companions.split(QLatin1Char('\n'));
    page.party.seats = query.value(4).toInt();
    page.withdrawn = query.value(5).toInt() != 0;
    // With the LEFT JOIN, an account without a card gives NULL card columns, and page.card stays
    // unset.
    if (!query.value(6).isNull()) {
        InvitationCard card;
        card.groom = query.value(7).toString();
        card.bride = query.value(8).toString();
        card.weddingDate = query.value(9).toString();
        card.lunar = query.value(10).toString();
        card.weddingTime = query.value(11).toString();
        card.place = query.value(12).toString();
        card.address = query.value(13).toString();
        card.words = query.value(14).toString();
        card.replyBy = query.value(15).toString();
        card.seats = query.value(16).toInt();
        page.card = card;
    }
    return {page};
}
