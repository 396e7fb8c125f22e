/*
 * Extends the temporary account with row builders. The constructor asks TempAccount for
 * account.ini built from the template settings, and the two add functions insert DEFINE and TASK
 * rows through the inherited exec. Amounts are passed as text and stored as Money's raw integer.
 */
#pragma once

#include "TempAccount.h"
#include "store/Money.h"
#include "store/Statement.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

// A small account database with the real schema and the template's categories and settings;
// tests add the entries, tasks and almanac days they need.
class CatalogueFixture : public TempAccount
{
public:
    CatalogueFixture() : TempAccount(QStringLiteral("account.ini"), From::TemplateSettings) {}

    // Content defaults to the name followed by 的说明. DEFAULT_STYLE and CURRENT_STYLE both take
    // currentStyle, and URL is /tip/ plus the id.
    void addEntry(int id, const QString& name, int itemId, int currentStyle,
                  const QString& budget = QStringLiteral("0"), int flag = 2,
                  const QString& content = QString())
    {
        exec(u"INSERT INTO DEFINE (ID, NAME, CONTENT, ITEM_ID, BUDGET, FLAG, DEFAULT_STYLE, "
             u"CURRENT_STYLE, URL, [GO], GO_IMAGE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
             {id, name, content.isEmpty() ? name + QStringLiteral("的说明") : content, itemId,
              QVariant::fromValue(Money::parse(budget)->raw()), flag, currentStyle, currentStyle,
              QStringLiteral("/tip/") + QString::number(id), QString(), 0});
    }

    void addTask(int id, const QString& name, int itemId,
                 const QString& budget = QStringLiteral("0"), int flag = 2,
                 const QString& fact = QStringLiteral("0"))
    {
        // DEFINE_ID is always 0. FLAG defaults to 2; the budget tests use FLAG 1 for a task that
        // is no budget item.
        exec(u"INSERT INTO TASK (ID, NAME, ITEM_ID, BUDGET, FLAG, FACT, DEFINE_ID) "
             u"VALUES (?, ?, ?, ?, ?, ?, 0)",
             {id, name, itemId, QVariant::fromValue(Money::parse(budget)->raw()), flag,
              QVariant::fromValue(Money::parse(fact)->raw())});
    }
};
