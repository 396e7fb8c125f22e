/*
 * Acts as a scope guard over the connection's transaction: it is begun in the constructor and
 * rolled back by the destructor unless commit succeeded.
 */
#include "store/Transaction.h"

#include "store/SqlError.h"

#include <QSqlError>

using namespace Qt::StringLiterals;

Transaction::Transaction(const QSqlDatabase& db) : m_db(db)
{
    if (!m_db.transaction())
        throw SqlError(u"Cannot begin a transaction: "_s + m_db.lastError().text());
    m_open = true;
}

Transaction::~Transaction()
{
    if (m_open)
        m_db.rollback();
}

void Transaction::commit()
{
    if (!m_open)
        return;
    if (!m_db.commit()) {
        const QString message = m_db.lastError().text();
        m_db.rollback();
        // Cleared after the rollback so the destructor does not roll back a second time.
        m_open = false;
        throw SqlError(u"Cannot commit: "_s + message);
    }
    m_open = false;
}
