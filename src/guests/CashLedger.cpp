/*
 * Reads and writes the CASH table of cash gifts through Statement, binding every value by
 * position, so each chain of bind calls must follow its placeholders in order. Reads share one
 * column list (kSelect) and one row reader; writes turn a side or relation of 0 into SQL NULL
 * through code(). New ids come from NextId, or from the caller through the second addGift.
 */
#include "guests/CashLedger.h"

#include "store/DataModule.h"
#include "store/Statement.h"

using namespace Qt::StringLiterals;

namespace {

// Columns are read by name, so any query naming ID, NAME, FLAG, RELATION and CASH fits; FLAG and
// RELATION are narrowed to int.
CashRow readRow(const Statement& query)
{
    CashRow row;
    row.id = query.integer(u"ID"_s);
    row.fields.name = query.text(u"NAME"_s);
    row.fields.flag = int(query.integer(u"FLAG"_s));
    row.fields.relation = int(query.integer(u"RELATION"_s));
    row.fields.amount = query.money(u"CASH"_s);
    return row;
}

// A side or relation not chosen stays empty in the ledger.
QVariant code(int value)
{
    // For example code(0) binds NULL and code(2) binds 2.
    return value != 0 ? QVariant(value) : QVariant();
}

// The one column list for rows() and row(), whose names readRow expects.
const QString kSelect = u"SELECT ID, NAME, [FLAG], [RELATION], CASH FROM CASH"_s;

} // namespace

int CashLedger::countOtherGifts(const QString& name, std::optional<qint64> editedId) const
{
    // The name is bound: a giver called O'Brien neither breaks the check nor changes it.
    QString sql = u"SELECT COUNT(*) FROM CASH WHERE NAME = ?"_s;
    // With an id, the row being edited is left out: re-saving a gift under its own name counts 0,
    // not 1.
    if (editedId)
        sql += u" AND ID <> ?"_s;
    Statement count(m_db, sql);
    count.bind(name);
    // Bound after the name, matching the second placeholder.
    if (editedId)
        count.bind(*editedId);
    count.exec();
    // 0 when no row comes back.
    return count.next() ? int(count.integer(0)) : 0;
}

qint64 CashLedger::addGift(const CashFields& gift)
{
    // Both ways of adding share the one INSERT of the id-taking overload.
    const qint64 id = NextId(m_db, u"CASH"_s);
    addGift(id, gift);
    return id;
}

void CashLedger::addGift(qint64 id, const CashFields& gift)
{
    Statement(m_db, u"INSERT INTO CASH (ID, NAME, [FLAG], [RELATION], CASH) "
                    u"VALUES (?, ?, ?, ?, ?)"_s)
        .bind(id)
        .bind(gift.name)
        .bind(code(gift.flag))
        .bind(code(gift.relation))
        .bind(gift.amount)
        .exec();
}

void CashLedger::updateGift(qint64 id, const CashFields& gift)
{
    // Four SET values first, then the id for WHERE ID = ?.
    Statement(m_db, u"UPDATE CASH SET NAME = ?, [FLAG] = ?, [RELATION] = ?, CASH = ? "
                    u"WHERE ID = ?"_s)
        .bind(gift.name)
        .bind(code(gift.flag))
        .bind(code(gift.relation))
        .bind(gift.amount)
        .bind(id)
        .exec();
}

void CashLedger::deleteGift(qint64 id)
{
    // An id that is not in the ledger deletes nothing.
    Statement(m_db, u"DELETE FROM CASH WHERE ID = ?"_s).bind(id).exec();
}

Money CashLedger::total() const
{
    // Amounts are whole ten-thousandths, so the engine's SUM is exact.
    Statement sum(m_db, u"SELECT SUM(CASH) FROM CASH"_s);
    sum.exec();
    // Money() when no row comes back.
    return sum.next() ? sum.money(0) : Money();
}

QList<CashRow> CashLedger::rows() const
{
    // Pinyin order of the names; ID breaks ties, so equal names keep a fixed order.
    Statement query(m_db, kSelect + u" ORDER BY NAME COLLATE PINYIN, ID"_s);
    query.exec();
    QList<CashRow> rows;
    while (query.next())
        rows.append(readRow(query));
    return rows;
}

std::optional<CashRow> CashLedger::row(qint64 id) const
{
    Statement query(m_db, kSelect + u" WHERE ID = ?"_s);
    query.bind(id).exec();
    // An unknown id gives no row.
    if (!query.next())
        return std::nullopt;
    return readRow(query);
}

QString CashLedger::duplicateQuestion(const QString& name)
{
    return u"已经存在"_s + name + u"的红包，是否还要继续?"_s;
}
