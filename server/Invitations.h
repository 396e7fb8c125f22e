#pragma once

#include "DbLookup.h"
#include "ServerDatabase.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

// The guests' invitations of every account, indexed from its latest sync document
// (protocol/Invitation.h has the format): the card the page shows, and each party's token with
// its names and how many may come. A token a newer document no longer carries stays known,
// withdrawn, so its page says so instead of counting as a guess.

// What the page shows of the couple's invitation.
struct InvitationCard
{
    QString groom;
    QString bride;
    QString weddingDate; // "yyyy-MM-dd"
    QString lunar;
    QString weddingTime;
    QString place;
    QString address;
    QString words;
    QString replyBy; // "yyyy-MM-dd", the last day replies are taken
    int seats = 0;   // a party's allowance when its own is 0
};

// One party as the document lists it.
struct InvitedParty
{
    QString token;
    qint64 guestId = 0;
    QString name;
    QStringList companions; // listed companion rows, by name
    int seats = 1;          // how many may come, at least 1
};

// The invitation a document carries: no card without its section.
struct DocumentInvitation
{
    std::optional<InvitationCard> card;
    std::vector<InvitedParty> parties;
};

// Reads the guest and invitation sections of a stored (already checked) document.
DocumentInvitation ReadDocumentInvitation(const QByteArray& document);

// Brings the index of account to document, inside the caller's transaction on db. A token
// another account already holds is left to it.
bool IndexInvitations(QSqlDatabase db, const QString& account, const QByteArray& document,
                      QString* error);

// A party's page as the index has it.
struct PartyPage
{
    QString account;
    InvitedParty party;
    std::optional<InvitationCard> card; // none: the invitation was withdrawn
    bool withdrawn = false;

    bool live() const { return card && !withdrawn; }
};

// The page of token: no value for a token the index never saw.
DbLookup<PartyPage> FindPartyPage(const ServerDatabase& database, const QString& token);

// text as a bound value: an empty text stays an empty text (Qt binds a null QString as NULL,
// which the NOT NULL text columns refuse).
inline QVariant TextValue(const QString& text)
{
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}
