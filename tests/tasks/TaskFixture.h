/*
 * Gives task tests a temporary account and one call, addTask, that writes a task and its catalogue
 * entry together. The TASK row and the DEFINE row share the define id, name and item id, so every
 * task a test adds has a definition to sort and filter by. NewTask's defaults cover the columns
 * most tests leave alone: zero amounts, status 0 and no action.
 */
#pragma once

#include "TempAccount.h"
#include "store/Money.h"
#include "store/Statement.h"

#include <QSqlDatabase>
#include <QString>

// A small account database: the real schema, the template's categories and settings, and the
// tasks a test adds.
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

class TaskFixture : public TempAccount
{
public:
    explicit TaskFixture(const QString& file = QString())
        : TempAccount(file.isEmpty() ? QStringLiteral("tasks.ini") : file, From::TemplateSettings)
    {
    }

    void addTask(const NewTask& t)
    {
        // Budget and fact are text that must parse as money, as "7999.5" and "-12.25" do, because
        // the parse result is dereferenced and bound directly.
        Statement(db(), QStringLiteral("INSERT INTO TASK (ID, NAME, ITEM_ID, DEFINE_ID, BUDGET, "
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
        // Every definition gets CURRENT_STYLE 7. The delete test expects this value to stay on the
        // other entries and to drop to 0 on the entry of the task it deletes.
        Statement(db(), QStringLiteral("INSERT INTO DEFINE (ID, NAME, ITEM_ID, CURRENT_STYLE) "
                                       "VALUES (?, ?, ?, 7)"))
            .bind(t.defineId)
            .bind(t.name)
            .bind(t.itemId)
            .exec();
    }
};
