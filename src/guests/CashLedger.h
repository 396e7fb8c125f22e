#pragma once

#include "store/Money.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

// One gift as the ledger writes it; side and relation are 0 when not chosen.
struct CashFields
{
    QString name;
    int flag = 0;
    int relation = 0;
    Money amount;
};

struct CashRow
{
    qint64 id = 0;
    CashFields fields;
};

// The cash-gift ledger in the store. Failures raise SqlError with the engine's message.
class CashLedger
{
public:
    explicit CashLedger(QSqlDatabase db) : m_db(std::move(db)) {}

    // Gifts under exactly this name (as typed) other than the row being edited.
    int countOtherGifts(const QString& name, std::optional<qint64> editedId) const;

    qint64 addGift(const CashFields& gift);
    // The same row under an id the caller chose (the sign-in desk's ids, which never collide
    // with another machine's).
    void addGift(qint64 id, const CashFields& gift);
    void updateGift(qint64 id, const CashFields& gift);
    void deleteGift(qint64 id);

    // The exact sum of every gift (0 for an empty ledger).
    Money total() const;
    QList<CashRow> rows() const;
    std::optional<CashRow> row(qint64 id) const;

    // "已经存在" + name + "的红包，是否还要继续?"
    static QString duplicateQuestion(const QString& name);
    // The total in the general decimal form: no grouping, no trailing zeros ("300.5", "0").
    static QString totalText(Money total) { return total.toText(); }

private:
    QSqlDatabase m_db;
};
