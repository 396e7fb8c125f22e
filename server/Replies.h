#pragma once

#include "DbLookup.h"
#include "ServerDatabase.h"
#include "protocol/Invitation.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

// The guests' replies, kept apart from the documents so that no upload, deleted guest row,
// restart or other server of the database loses one. Each account numbers its replies 1, 2,
// 3 … under a lock on its counter row, so a number is taken only after every earlier one was
// stored: the program's fetch of "everything above my mark" never passes one over.
class ReplyStore
{
public:
    explicit ReplyStore(const ServerDatabase& database) : m_database(database) {}

    // The party's reply (answer None when only seen), or no value when the page was never
    // opened.
    DbLookup<Invitation::Reply> find(const QString& account, const QString& token) const;

    // Notes the first opening of the page; nothing when it was opened before.
    bool noteView(const QString& account, const Invitation::Reply& party, QString* error) const;

    // Stores reply as the party's latest answer: it takes the next number, the time now and
    // one more change; the stored reply comes back in stored.
    bool store(const QString& account, const Invitation::Reply& reply, Invitation::Reply* stored,
               QString* error) const;

    // The replies of account numbered above mark, at most limit of them, in order.
    DbLookup<Invitation::RepliesBatch> fetch(const QString& account, qint64 mark,
                                             int limit = Invitation::kRepliesPerFetch) const;

private:
    const ServerDatabase& m_database;
};

// The key the reply slips' form tokens are signed with, made once per database so that every
// server of a cluster takes the slips of the others (a schema step calls it).
bool CreateReplySlipKey(QSqlDatabase db, QString* error);
DbLookup<QByteArray> ReadReplySlipKey(const ServerDatabase& database);
