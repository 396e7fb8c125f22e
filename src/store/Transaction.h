#pragma once

#include <QSqlDatabase>

// Groups several changes into one transaction: commit() makes them permanent; leaving the scope
// without commit() (an exception included) rolls them all back. Transactions do not nest: one
// guard per connection at a time.
//
//     Transaction transaction(db);
//     ... statements ...
//     transaction.commit();
class Transaction
{
public:
    // Begins the transaction; raises SqlError when the engine refuses.
    explicit Transaction(const QSqlDatabase& db);
    ~Transaction();

    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Raises SqlError when the commit fails; the changes are then rolled back.
    void commit();

private:
    QSqlDatabase m_db;
    bool m_open = false;
};
