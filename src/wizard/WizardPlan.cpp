/*
 * Holds the wizard's edits to the task table in memory until Write applies them in one
 * transaction. Load or Reload take snapshots of the stored tasks, budget rules and headcount. On
 * top of the snapshots sit deleted stored ids, generated tasks with temporary ids, budget and rule
 * overrides, and per-task preparer lists loaded on demand. tasks() merges these layers into the
 * live list the pages show, while ApplyStyle, setBudget, setRule and setAssigned change only the
 * held layers. Reload refreshes the snapshots and drops held changes that no longer match a stored
 * task.
 */
#include "wizard/WizardPlan.h"

#include "store/DataModule.h"
#include "store/PersonNames.h"
#include "store/Statement.h"
#include "store/Transaction.h"

#include <algorithm>

using namespace Qt::StringLiterals;

// Tasks come back in id order, with budget and fact read as Money.
QList<WizardPlan::Task> WizardPlan::readTasks(const QSqlDatabase& db)
{
    QList<Task> tasks;
    Statement s(db,
                u"SELECT ID, NAME, FLAG, ITEM_ID, BUDGET, FACT, PERSONS FROM TASK ORDER BY ID"_s);
    for (s.exec(); s.next();) {
        Task task;
        task.id = s.integer(0);
        task.name = s.text(1);
        task.flag = int(s.integer(2));
        task.itemId = s.integer(3);
        task.budget = s.money(4);
        task.fact = s.money(5);
        task.persons = s.text(6);
        tasks.append(task);
    }
    return tasks;
}

// Everything is read before the plan is reset, so a read that throws leaves the current plan as it
// was.
void WizardPlan::Load(const QSqlDatabase& db)
{
    QList<Task> stored = readTasks(db);
    QHash<qint64, BudgetRules::Rule> rules = BudgetRules::ReadRules(db);
    const BudgetRules::Headcount count = BudgetRules::ReadHeadcount(db);
    *this = WizardPlan();
    m_stored = std::move(stored);
    m_storedRules = std::move(rules);
    m_headcount = count;
}

void WizardPlan::Reload(const QSqlDatabase& db)
{
    // The old snapshot is indexed by id so each task's name and category can be compared after the
    // fresh read.
    QHash<qint64, Task> known;
    for (const Task& task : std::as_const(m_stored))
        known.insert(task.id, task);
    m_stored = readTasks(db);
    m_storedRules = BudgetRules::ReadRules(db);
    m_headcount = BudgetRules::ReadHeadcount(db);
    QSet<qint64> storedIds;
    for (const Task& task : std::as_const(m_stored))
        storedIds.insert(task.id);
    // Held changes of tasks another window removed meanwhile have nothing left to change; a
    // task made meanwhile under the id of a removed one (another name or category) is another
    // task and inherits none of them.
    for (auto it = known.cbegin(); it != known.cend(); ++it) {
        const auto now = std::find_if(m_stored.cbegin(), m_stored.cend(),
                                      [&](const Task& task) { return task.id == it.key(); });
        // For example, if stored task 7 named A was removed and a new task 7 named B appeared, the
        // names differ. Task 7's held budget, rule and preparers are then dropped and its
        // preparers re-read.
        if (now == m_stored.cend() || now->name != it->name || now->itemId != it->itemId)
            forgetStoredTask(db, it.key());
    }
    // Deletions are kept only for ids that are still stored.
    m_deleted.intersect(storedIds);
    // A task another window added meanwhile under the name of one the plan generated takes its
    // place, so finishing never makes the task twice.
    QSet<QString> storedNames;
    for (const Task& task : std::as_const(m_stored))
        storedNames.insert(task.name);
    // For example, if the plan generated task -1 named X and another window stored a task named X,
    // the held changes of -1 are forgotten and the stored X is used instead.
    for (const CopiedTask& generated : std::as_const(m_generated)) {
        if (storedNames.contains(generated.name))
            forgetTask(generated.id);
    }
    m_generated.removeIf(
        [&storedNames](const CopiedTask& t) { return storedNames.contains(t.name); });
    // Budgets held for positive ids that are no longer stored are dropped; the negative ids of
    // generated tasks are kept.
    for (auto it = m_budgets.begin(); it != m_budgets.end();) {
        if (it.key() > 0 && !storedIds.contains(it.key()))
            it = m_budgets.erase(it);
        else
            ++it;
    }
    m_rules.removeIf([&storedIds](const auto& held) {
        return held.key() > 0 && !storedIds.contains(held.key());
    });
}

// Returns the index in tasks() of the first live task with that exact name, or -1 when there is
// none.
int WizardPlan::liveIndexOf(const QString& name) const
{
    const QList<Task> live = tasks();
    for (int i = 0; i < live.size(); ++i) {
        if (live.at(i).name == name)
            return i;
    }
    return -1;
}

// Entries are matched to live tasks by name alone, never by id.
void WizardPlan::ApplyStyle(const QList<CatalogueEntry>& entries, int style)
{
    for (const CatalogueEntry& entry : entries) {
        const bool inStyle = WeddingStyles::Includes(entry.currentStyle, style);
        const int live = liveIndexOf(entry.name);
        // When an in-style entry is missing from the live list, a deleted stored task with its
        // name is undeleted. Otherwise the entry is copied as a new task under m_nextTemporaryId,
        // which then counts down so no two copies share an id.
        if (inStyle && live < 0) {
            // A stored task this plan deleted comes back with its budget and preparers.
            auto deleted = std::find_if(m_stored.cbegin(), m_stored.cend(), [&](const Task& t) {
                return t.name == entry.name && m_deleted.contains(t.id);
            });
            if (deleted != m_stored.cend())
                m_deleted.remove(deleted->id);
            else
                m_generated.append(WeddingStyles::CopyToTask(entry, m_nextTemporaryId--));
        } else if (!inStyle && live >= 0) {
            const qint64 id = tasks().at(live).id;
            if (id < 0) {
                m_generated.removeIf([id](const CopiedTask& t) { return t.id == id; });
                forgetTask(id);
            } else {
                m_deleted.insert(id);
            }
        }
    }
}

// Drops the held budget, rule, preparers and touched mark for the id, but leaves the deletion set
// unchanged.
void WizardPlan::forgetTask(qint64 taskId)
{
    m_budgets.remove(taskId);
    m_rules.remove(taskId);
    m_assigned.remove(taskId);
    m_touched.remove(taskId);
}

// Also undeletes the id; once assignments are loaded, that id's preparer list is refilled from
// DISPATCH.
void WizardPlan::forgetStoredTask(const QSqlDatabase& db, qint64 taskId)
{
    forgetTask(taskId);
    m_deleted.remove(taskId);
    if (!m_assignmentsLoaded)
        return;
    // What the database holds for the task under this id now.
    Statement s(db, u"SELECT PERSON_ID FROM DISPATCH WHERE TASK_ID = ? ORDER BY ID"_s);
    for (s.bind(taskId).exec(); s.next();)
        m_assigned[taskId].append(s.integer(0));
}

// A generated task carries no fact or persons, so those keep their defaults.
WizardPlan::Task WizardPlan::taskFrom(const CopiedTask& copy) const
{
    Task task;
    task.id = copy.id;
    task.name = copy.name;
    task.flag = copy.flag;
    task.itemId = copy.itemId;
    task.budget = copy.budget;
    return task;
}

// Stored tasks that are not deleted come first, then generated ones in creation order. Held
// budgets override stored ones, and once assignments are loaded the persons text is rebuilt from
// the held preparers.
QList<WizardPlan::Task> WizardPlan::tasks() const
{
    QList<Task> live;
    for (const Task& task : m_stored) {
        if (!m_deleted.contains(task.id))
            live.append(task);
    }
    for (const CopiedTask& copy : m_generated)
        live.append(taskFrom(copy));
    for (Task& task : live) {
        task.budget = m_budgets.value(task.id, task.budget);
        if (m_assignmentsLoaded)
            task.persons = personsText(task.id);
    }
    return live;
}

QList<BudgetRow> WizardPlan::budgetRows() const
{
    QList<BudgetRow> rows;
    for (const Task& task : tasks()) {
        // Only tasks with flag 2 get a budget row.
        if (task.flag == 2)
            rows.append({task.id, task.itemId, task.name, task.budget, task.fact});
    }
    return rows;
}

void WizardPlan::setBudget(qint64 taskId, Money budget)
{
    m_budgets.insert(taskId, budget);
}

// Held rules override stored ones per task, except that a held Fixed rule removes the task's
// stored rule instead of replacing it.
QHash<qint64, BudgetRules::Rule> WizardPlan::budgetRules() const
{
    QHash<qint64, BudgetRules::Rule> rules = m_storedRules;
    for (const BudgetRules::Rule& rule : m_rules) {
        if (rule.kind == BudgetRules::Kind::Fixed)
            rules.remove(rule.taskId);
        else
            rules.insert(rule.taskId, rule);
    }
    return rules;
}

void WizardPlan::setRule(const BudgetRules::Rule& rule)
{
    m_rules.insert(rule.taskId, rule);
}

// The first call reads every assignment; later calls only refresh the preparers and keep the held
// edits.
void WizardPlan::LoadAssignments(const QSqlDatabase& db)
{
    if (m_assignmentsLoaded)
        return ReloadPreparers(db);
    QHash<qint64, QList<qint64>> assigned;
    Statement s(db, u"SELECT TASK_ID, PERSON_ID FROM DISPATCH ORDER BY ID"_s);
    for (s.exec(); s.next();)
        assigned[s.integer(0)].append(s.integer(1));
    ReloadPreparers(db);
    m_assigned = std::move(assigned);
    m_assignmentsLoaded = true;
}

void WizardPlan::ReloadPreparers(const QSqlDatabase& db)
{
    QList<Preparer> people;
    Statement s(db, u"SELECT ID, NAME, MOBILE, EMAIL FROM PERSON ORDER BY ID"_s);
    for (s.exec(); s.next();)
        people.append({s.integer(0), s.text(1), s.text(2), s.text(3)});
    m_people = std::move(people);
    QSet<qint64> ids;
    for (const Preparer& person : std::as_const(m_people))
        ids.insert(person.id);
    // Assignments to people who are no longer stored are removed from every held list.
    for (auto& persons : m_assigned)
        persons.removeIf([&ids](qint64 id) { return !ids.contains(id); });
}

// Returns the task's preparers in PERSON id order, skipping ids that are not among the loaded
// people.
QList<qint64> WizardPlan::preparersOf(qint64 taskId) const
{
    const QList<qint64> assigned = m_assigned.value(taskId);
    QList<qint64> ordered;
    for (const Preparer& person : m_people) {
        if (assigned.contains(person.id))
            ordered.append(person.id);
    }
    return ordered;
}

QString WizardPlan::personsText(qint64 taskId) const
{
    const QList<qint64> ids = preparersOf(taskId);
    QStringList names;
    for (const Preparer& person : m_people) {
        if (ids.contains(person.id))
            names.append(person.name);
    }
    // The names follow the same PERSON id order and are joined by JoinPersonNames.
    return JoinPersonNames(names);
}

// Adding someone already assigned changes nothing, but the task is marked touched either way, so
// Write rewrites its preparers.
void WizardPlan::setAssigned(qint64 taskId, qint64 personId, bool assigned)
{
    QList<qint64>& persons = m_assigned[taskId];
    if (assigned) {
        if (!persons.contains(personId))
            persons.append(personId);
    } else {
        persons.removeAll(personId);
    }
    m_touched.insert(taskId);
}

// Loading assignments alone counts as no change; only touched tasks do.
bool WizardPlan::hasChanges() const
{
    return !m_deleted.isEmpty() || !m_generated.isEmpty() || !m_budgets.isEmpty() ||
           !m_rules.isEmpty() || !m_touched.isEmpty();
}

// Sorted so callers get the ids in ascending order.
QList<qint64> WizardPlan::deletedTaskIds() const
{
    QList<qint64> ids(m_deleted.cbegin(), m_deleted.cend());
    std::sort(ids.begin(), ids.end());
    return ids;
}

void WizardPlan::keepTasks(const QList<qint64>& ids)
{
    for (qint64 id : ids)
        m_deleted.remove(id);
}

// Order matters here. Deletions go first, then generated tasks get real ids, so the budgets, rules
// and preparers held under negative ids can be mapped through realId.
void WizardPlan::Write(const QSqlDatabase& db) const
{
    Transaction transaction(db);
    for (qint64 id : m_deleted)
        Assignments::DeleteTask(db, id);

    QHash<qint64, qint64> realIds; // generated task -> its new id
    for (const CopiedTask& generated : m_generated) {
        CopiedTask task = generated;
        // Each generated task takes the next TASK id from NextId, and the map records the
        // temporary id against the new one, for example -1 to 42.
        task.id = NextId(db, u"TASK"_s);
        realIds.insert(generated.id, task.id);
        WeddingStyles::InsertTask(db, task);
    }
    const auto realId = [&realIds](qint64 id) { return id < 0 ? realIds.value(id) : id; };

    Statement budget(db, u"UPDATE TASK SET BUDGET = ? WHERE ID = ?"_s);
    for (auto it = m_budgets.cbegin(); it != m_budgets.cend(); ++it) {
        // Budgets held for deleted tasks are skipped.
        if (!m_deleted.contains(it.key()))
            budget.bind(it.value()).bind(realId(it.key())).exec();
    }
    for (BudgetRules::Rule rule : m_rules) {
        if (m_deleted.contains(rule.taskId))
            continue;
        rule.taskId = realId(rule.taskId);
        BudgetRules::StoreRule(db, rule);
    }

    if (m_assignmentsLoaded) {
        for (qint64 taskId : m_touched) {
            if (!m_deleted.contains(taskId))
                Assignments::SetPreparers(db, realId(taskId), preparersOf(taskId));
        }
        // Every task's PERSONS follows its assignments, also those the wizard did not touch.
        Assignments::RebuildPersons(db);
    }
    // Nothing is committed unless every step above ran to this point.
    transaction.commit();
}
