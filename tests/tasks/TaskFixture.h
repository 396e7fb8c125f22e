#pragma once

#include "TempAccount.h"
#include "store/Money.h"
#include "store/Statement.h"

#include <QSqlDatabase>
#include <QString>

// A small account database: the real schema, the five categories and a few tasks.
struct NewTask
{
    int id;
    QString name;
    int itemId;
    int defineId;
    QString budget = QStringLiteral("0");
    QString fact = QStringLiteral("0");
    int status = 0;
    QString go = QString();
    int goImage = 0;
};

class TaskFixture
{
public:
    explicit TaskFixture(const QString& file = QString())
        : m_account(file.isEmpty() ? QStringLiteral("tasks.ini") : file), m_db(m_account.db())
    {
        const char16_t* items[] = {u"婚俗礼仪", u"婚礼用品采购", u"婚礼预定", u"婚礼筹备", u"其他"};
        const int itemIds[] = {10, 20, 30, 40, 90};
        for (int i = 0; i < 5; ++i)
            exec(u"INSERT INTO ITEM (ID, NAME) VALUES (?, ?)",
                 {itemIds[i], QStringView(items[i]).toString()});
        exec(u"INSERT INTO PARAM VALUES ('DISPLAY_GUIDE', '1')");
        exec(u"INSERT INTO PARAM VALUES ('MARRY_DATE', '')");
    }
    QSqlDatabase db() const { return m_db; }
    QString file() const { return m_account.file(); }

    void exec(const char16_t* sql, const QVariantList& values = {})
    {
        Statement s(m_db, QStringView(sql).toString());
        for (const QVariant& value : values)
            s.bind(value);
        s.exec();
    }

    void addTask(const NewTask& t)
    {
        Statement(m_db, QStringLiteral("INSERT INTO TASK (ID, NAME, ITEM_ID, DEFINE_ID, BUDGET, "
                                       "FACT, STATUS, GO, GO_IMAGE) VALUES (?,?,?,?,?,?,?,?,?)"))
            .bind(t.id)
            .bind(t.name)
            .bind(t.itemId)
            .bind(t.defineId)
            .bind(*Money::parse(t.budget))
            .bind(*Money::parse(t.fact))
            .bind(t.status)
            .bind(t.go)
            .bind(t.goImage)
            .exec();
        Statement(m_db, QStringLiteral("INSERT INTO DEFINE (ID, NAME, ITEM_ID, CURRENT_STYLE) "
                                       "VALUES (?, ?, ?, 7)"))
            .bind(t.defineId)
            .bind(t.name)
            .bind(t.itemId)
            .exec();
    }

    QVariant value(const char16_t* sql, const QVariantList& values = {})
    {
        Statement s(m_db, QStringView(sql).toString());
        for (const QVariant& v : values)
            s.bind(v);
        s.exec();
        return s.next() ? s.value(0) : QVariant();
    }

private:
    TempAccount m_account;
    QSqlDatabase m_db;
};
