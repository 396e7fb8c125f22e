#pragma once

#include "TempAccount.h"
#include "store/Money.h"
#include "store/Statement.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

// A small account database with the real schema and the five categories; tests add the
// entries, tasks and almanac days they need.
class CatalogueFixture
{
public:
    CatalogueFixture() : m_account(QStringLiteral("account.ini")), m_db(m_account.db())
    {
        const char16_t* items[] = {u"婚俗礼仪", u"婚礼用品采购", u"婚礼预定", u"婚礼筹备",
                                   u"其它事项"};
        const int itemIds[] = {10, 20, 30, 40, 90};
        for (int i = 0; i < 5; ++i)
            exec(u"INSERT INTO ITEM (ID, NAME) VALUES (?, ?)",
                 {itemIds[i], QStringView(items[i]).toString()});
        exec(u"INSERT INTO PARAM VALUES ('MARRY_DATE', '')");
    }
    QSqlDatabase db() const { return m_db; }

    void exec(const char16_t* sql, const QVariantList& values = {})
    {
        Statement s(m_db, QStringView(sql).toString());
        for (const QVariant& value : values)
            s.bind(value);
        s.exec();
    }

    QVariant value(const char16_t* sql, const QVariantList& values = {})
    {
        Statement s(m_db, QStringView(sql).toString());
        for (const QVariant& v : values)
            s.bind(v);
        s.exec();
        return s.next() ? s.value(0) : QVariant();
    }
    int count(const char16_t* sql, const QVariantList& values = {})
    {
        return value(sql, values).toInt();
    }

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
        exec(u"INSERT INTO TASK (ID, NAME, ITEM_ID, BUDGET, FLAG, FACT, DEFINE_ID) "
             u"VALUES (?, ?, ?, ?, ?, ?, 0)",
             {id, name, itemId, QVariant::fromValue(Money::parse(budget)->raw()), flag,
              QVariant::fromValue(Money::parse(fact)->raw())});
    }

private:
    TempAccount m_account;
    QSqlDatabase m_db;
};
