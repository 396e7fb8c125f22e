#include "DocumentStore.h"

#include "Invitations.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Each row keeps two documents, the newest and the one it replaced; newest says which column
// holds the newest (0: body, 1: previous). A new document overwrites the older column alone,
// so each post writes one document's worth, never both.
const QString kNewest = QStringLiteral("CASE WHEN newest = 1 THEN previous ELSE body END");
const QString kOlder = QStringLiteral("CASE WHEN newest = 1 THEN body ELSE previous END");

QString now()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

} // namespace

DocumentStore::DocumentStore(ServerDatabase& database) : m_database(database) {}

bool DocumentStore::store(const QString& account, const QByteArray& document, QString* error)
{
    QSqlDatabase db = m_database.connection();
    DbTransaction transaction(db);
    // The comparison runs in the database: the stored document never travels for it.
    QSqlQuery current(db);
    current.prepare(
        QStringLiteral("SELECT newest, %1 = :body FROM documents WHERE name = :name").arg(kNewest));
    current.bindValue(QStringLiteral(":body"), document);
    current.bindValue(QStringLiteral(":name"), account);
    if (!RunQuery(current)) {
        *error = current.lastError().text();
        return false;
    }
    QSqlQuery write(db);
    if (!current.next()) {
        write.prepare(QStringLiteral("INSERT INTO documents (name, body, newest, stored)"
                                     " VALUES (:name, :body, 0, :stored)"));
    } else if (current.value(1).toBool()) {
        return true; // the same document again: nothing to write
    } else {
        // The older column takes the new document; the newest one becomes the older.
        write.prepare(current.value(0).toInt() == 1
                          ? QStringLiteral("UPDATE documents SET body = :body, newest = 0,"
                                           " stored = :stored WHERE name = :name")
                          : QStringLiteral("UPDATE documents SET previous = :body, newest = 1,"
                                           " stored = :stored WHERE name = :name"));
    }
    write.bindValue(QStringLiteral(":name"), account);
    write.bindValue(QStringLiteral(":body"), document);
    write.bindValue(QStringLiteral(":stored"), now());
    if (!RunQuery(write)) {
        *error = write.lastError().text();
        return false;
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

DbLookup<QByteArray> DocumentStore::read(const QString& account, const QString& column) const
{
    QSqlQuery query(m_database.connection());
    // The column is one of the two expressions of this file, never a caller's text.
    query.prepare(QStringLiteral("SELECT %1 FROM documents WHERE name = :name").arg(column));
    query.bindValue(QStringLiteral(":name"), account);
    if (!RunQuery(query))
        return DbLookup<QByteArray>::failure();
    if (!query.next() || query.value(0).isNull())
        return {};
    return {query.value(0).toByteArray()};
}

DbLookup<QByteArray> DocumentStore::load(const QString& account) const
{
    return read(account, kNewest);
}

DbLookup<QByteArray> DocumentStore::loadPrevious(const QString& account) const
{
    return read(account, kOlder);
}
