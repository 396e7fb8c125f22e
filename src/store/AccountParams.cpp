/*
 * Reads and writes key/value text in PARAM through Statement, and runs start-up steps on the TASK
 * and DEFINE tables. Reads take only the first row a key yields. setValue updates first and
 * inserts only when no row matched, updateValue never inserts, and addIfMissing inserts in one
 * statement guarded by NOT EXISTS.
 */
#include "store/AccountParams.h"

#include "store/SqlError.h"
#include "store/Statement.h"

using namespace Qt::StringLiterals;

namespace {

const QString kSelect = u"SELECT PARAM_VALUE FROM PARAM WHERE PARAM_NAME = ?"_s;

} // namespace

std::optional<QString> AccountParams::text(const QString& key) const
{
    Statement row(m_db, kSelect);
    row.bind(key).exec();
    if (!row.next())
        return std::nullopt;
    return row.text(0);
}

std::optional<qint64> AccountParams::integer(const QString& key) const
{
    Statement row(m_db, kSelect);
    row.bind(key).exec();
    if (!row.next())
        return std::nullopt;
    return row.integer(0);
}

void AccountParams::setValue(const QString& key, const QString& value) const
{
    Statement update(m_db, u"UPDATE PARAM SET PARAM_VALUE = ? WHERE PARAM_NAME = ?"_s);
    update.bind(value).bind(key).exec();
    // No row matched the key, so the key is new to the account and its row is added.
    if (update.rowsAffected() == 0) {
        Statement(m_db, u"INSERT INTO PARAM (PARAM_NAME, PARAM_VALUE) VALUES (?, ?)"_s)
            .bind(key)
            .bind(value)
            .exec();
    }
}

void AccountParams::updateValue(const QString& key, const QString& value) const
{
    Statement(m_db, u"UPDATE PARAM SET PARAM_VALUE = ? WHERE PARAM_NAME = ?"_s)
        .bind(value)
        .bind(key)
        .exec();
}

void AccountParams::addIfMissing(const QString& key, const QString& value) const
{
    // The key is bound twice, once as the new row's name and once in the existence check, so a key
    // already present keeps its value.
    Statement(m_db, u"INSERT INTO PARAM (PARAM_NAME, PARAM_VALUE) SELECT ?, ? WHERE NOT EXISTS "
                    "(SELECT 1 FROM PARAM WHERE PARAM_NAME = ?)"_s)
        .bind(key)
        .bind(value)
        .bind(key)
        .exec();
}

void AccountParams::dropRetiredTasks() const
{
    const QString retired = u"确定婚礼预算"_s;
    Statement(m_db, u"DELETE FROM TASK WHERE NAME = ?"_s).bind(retired).exec();
    Statement(m_db, u"DELETE FROM DEFINE WHERE NAME = ?"_s).bind(retired).exec();
}

bool AccountParams::wizardWanted() const
{
    std::optional<qint64> displayGuide;
    // Any SqlError while reading the setting, such as a value that is not a number, means no
    // wizard; the task query below is not guarded, so its SqlError reaches the caller.
    try {
        displayGuide = integer(DisplayGuide);
    } catch (const SqlError&) {
        return false;
    }
    // A missing setting also compares unequal to 1 and ends here.
    if (displayGuide != 1)
        return false;
    Statement touched(m_db, u"SELECT COUNT(*) FROM TASK WHERE STATUS <> 0 OR IFNULL(PERSONS, '') "
                            "<> '' OR IFNULL(BEGIN_DATE, '') <> '' OR IFNULL(END_DATE, '') <> '' "
                            "OR BUDGET <> 0 OR FACT <> 0 OR IFNULL(REMARK, '') <> ''"_s);
    touched.exec();
    return touched.next() && touched.integer(0) == 0;
}

bool AccountParams::blueSkin() const
{
    const std::optional<QString> isMan = text(IsMan);
    // The value is trimmed first, so " 0" still means the red skin; an account without the key
    // also gets the red one.
    return isMan && isMan->trimmed() != u"0"_s;
}
