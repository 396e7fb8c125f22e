/*
 * Extends TaskFixture with three tasks, ids 1 to 3, added in the constructor, plus helpers that
 * insert one PERSON row and read back a task's PERSONS text, so preparer tests start from the same
 * tasks.
 */
#pragma once

#include "TaskFixture.h"

// The task fixture with preparers and three tasks.
class PreparerFixture : public TaskFixture
{
public:
    PreparerFixture()
    {
        addTask({1, QStringLiteral("购买婚戒"), 20, 30});
        addTask({2, QStringLiteral("拍婚纱照"), 30, 10});
        addTask({3, QStringLiteral("预订酒店"), 30, 20});
    }

    void addPerson(int id, const QString& name)
    {
        exec(u"INSERT INTO PERSON (ID, NAME) VALUES (?, ?)", {id, name});
    }

    QString persons(int taskId)
    {
        return value(u"SELECT PERSONS FROM TASK WHERE ID = ?", {taskId}).toString();
    }
};
