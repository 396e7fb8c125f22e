#pragma once

#include "tasks/Assignments.h"
#include "tasks/BudgetRules.h"
#include "tasks/BudgetStore.h"
#include "tasks/WeddingStyles.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlDatabase>

// The wizard's plan: the tasks as the wizard shows them, with every change it holds back until
// "完成(&F)" — tasks generated for the chosen style, tasks deleted because they left the style,
// budgets typed on the budget page and assignments made on the assignment page. Nothing is
// written and nothing stays open on the connection until Write, which writes all of it in one
// transaction. No windows here.
//
// The held changes survive going back and forth between the pages: Reload takes the tasks
// from the database again (other windows opened from the wizard write at once) and keeps what
// is held for the tasks that still exist; a task made meanwhile under the id of one that was
// removed is another task and inherits nothing.
class WizardPlan
{
public:
    // One task of the plan. A task the wizard generated and has not written yet has a
    // negative id until Write gives it NextId(TASK).
    struct Task
    {
        qint64 id = 0;
        QString name;
        int flag = 0;
        qint64 itemId = 0;
        Money budget;
        Money fact;
        QString persons;
    };

    // Reads the tasks (ID order) and drops every held change. Raises SqlError.
    void Load(const QSqlDatabase& db);
    // Reads the tasks again and keeps the held changes of tasks that still exist. Raises
    // SqlError.
    void Reload(const QSqlDatabase& db);

    // Generates the tasks of a style from the catalogue (entries in ID order): an entry of the
    // style without a task of its name gets one by the copy rule (a task this plan deleted
    // comes back as it was); an entry outside the style with a task of its name loses that
    // task (the first one). Tasks whose names are in no entry stay.
    void ApplyStyle(const QList<CatalogueEntry>& entries, int style);

    // The tasks shown: stored tasks in ID order, then the generated ones in the order made.
    QList<Task> tasks() const;
    // The budget items (FLAG 2) as the budget grid shows them.
    QList<BudgetRow> budgetRows() const;
    void setBudget(qint64 taskId, Money budget);
    // The rules of the budget items (stored, then held) and what they count.
    QHash<qint64, BudgetRules::Rule> budgetRules() const;
    const BudgetRules::Headcount& headcount() const { return m_headcount; }
    void setRule(const BudgetRules::Rule& rule);

    // Reads the preparers (ID order, the order of every check list) and the stored
    // assignments once; later calls keep the assignments held so far. Raises SqlError.
    void LoadAssignments(const QSqlDatabase& db);
    bool assignmentsLoaded() const { return m_assignmentsLoaded; }
    // Reads the preparers again (after the preparer page changed them) and forgets held
    // assignments of preparers that no longer exist. Raises SqlError.
    void ReloadPreparers(const QSqlDatabase& db);
    const QList<Preparer>& preparers() const { return m_people; }
    // The preparers of a task (each once, in preparer order).
    QList<qint64> preparersOf(qint64 taskId) const;
    // Checking adds the preparer to the task; unchecking removes every assignment of the pair.
    void setAssigned(qint64 taskId, qint64 personId, bool assigned);

    // Whether anything is held back.
    bool hasChanges() const;

    // The stored tasks the plan deletes (they left the chosen style), in ID order.
    QList<qint64> deletedTaskIds() const;
    // Keeps stored tasks the plan was to delete (the person said No to deleting them).
    void keepTasks(const QList<qint64>& ids);

    // Writes every held change in one transaction: deleted tasks with their assignments,
    // generated tasks under fresh ids, budgets and budget rules, assignments with every task's
    // PERSONS. Raises
    // SqlError and then leaves the database as it was and the plan as it is.
    void Write(const QSqlDatabase& db) const;

private:
    static QList<Task> readTasks(const QSqlDatabase& db);
    int liveIndexOf(const QString& name) const;
    Task taskFrom(const CopiedTask& copy) const;
    QString personsText(qint64 taskId) const;
    void forgetTask(qint64 taskId);
    // Drops what the plan holds for a stored task that was removed or replaced meanwhile.
    void forgetStoredTask(const QSqlDatabase& db, qint64 taskId);

    QList<Task> m_stored;           // as the database holds them, ID order
    QSet<qint64> m_deleted;         // stored tasks deleted by the plan
    QList<CopiedTask> m_generated;  // tasks to insert, negative ids
    QHash<qint64, Money> m_budgets; // typed budgets by task id
    QHash<qint64, BudgetRules::Rule> m_storedRules;
    QHash<qint64, BudgetRules::Rule> m_rules; // chosen rules by task id (fixed ones too)
    BudgetRules::Headcount m_headcount;
    qint64 m_nextTemporaryId = -1;

    bool m_assignmentsLoaded = false;
    QList<Preparer> m_people;
    QHash<qint64, QList<qint64>> m_assigned; // task -> preparers (stored, then held)
    QSet<qint64> m_touched;                  // tasks whose assignments changed
};
