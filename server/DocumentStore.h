#pragma once

#include "ServerDatabase.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The stored sync documents, one per member, in the server's database. Storing a new document
// and keeping the one it replaces happen in one transaction, so a reader sees either the old or
// the new document whole. The row is updated in place, and only the column the new document
// goes to: on PostgreSQL the unchanged document's stored chunks are shared by the new row
// version, and autovacuum makes the replaced ones room for the next post.
class DocumentStore
{
public:
    explicit DocumentStore(ServerDatabase& database);

    bool store(const QString& account, const QByteArray& document, QString* error);
    DbLookup<QByteArray> load(const QString& account) const;
    DbLookup<QByteArray> loadPrevious(const QString& account) const;

private:
    DbLookup<QByteArray> read(const QString& account, const QString& column) const;

    ServerDatabase& m_database;
};
