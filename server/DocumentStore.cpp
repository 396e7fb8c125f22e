#include "DocumentStore.h"

#include "Invitations.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

DocumentStore::DocumentStore(ServerDatabase& database) : m_database(database) {}

bool DocumentStore::store(const QString& account, const QByteArray& document, QString* error)
{
    QSqlDatabase db = m_database.connection();
    DbTransaction transaction(db);
    QSqlQuery keep(db);
    keep.prepare(
        QStringLiteral("UPDATE documents SET previous = body, body = :body, stored = :stored"
                       " WHERE name = :name"));
    keep.bindValue(QStringLiteral(":body"), document);
    keep.bindValue(QStringLiteral(":stored"),
                   QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    keep.bindValue(QStringLiteral(":name"), account);
    if (!RunQuery(keep)) {
        *error = keep.lastError().text();
        return false;
    }
    if (keep.numRowsAffected() == 0) {
        QSqlQuery first(db);
        first.prepare(QStringLiteral("INSERT INTO documents (name, body, stored)"
                                     " VALUES (:name, :body, :stored)"));
        first.bindValue(QStringLiteral(":name"), account);
        first.bindValue(QStringLiteral(":body"), document);
        first.bindValue(QStringLiteral(":stored"),
                        QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
        if (!RunQuery(first)) {
            *error = first.lastError().text();
            return false;
        }
    }
    // The invitations follow the latest document in the same transaction.
    if (!IndexInvitations(db, account, document, error))
        return false;
    if (!transaction.commit()) {
        *error = db.lastError().text();
        return false;
    }
    return true;
}

DbLookup<QByteArray> DocumentStore::read(const QString& account, const char* column) const
{
    QSqlQuery query(m_database.connection());
    // The column is one of the two names written in this file, never a caller's text.
    query.prepare(
        QStringLiteral("SELECT %1 FROM documents WHERE name = :name").arg(QLatin1String(column)));
    query.bindValue(QStringLiteral(":name"), account);
    if (!RunQuery(query))
        return DbLookup<QByteArray>::failure();
    if (!query.next() || query.value(0).isNull())
        return {};
    return {query.value(0).toByteArray()};
}

DbLookup<QByteArray> DocumentStore::load(const QString& account) const
{
    return read(account, "body");
}

DbLookup<QByteArray> DocumentStore::loadPrevious(const QString& account) const
{
    return read(account, "previous");
}
