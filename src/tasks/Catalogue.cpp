/*
 * Keeps the DEFINE catalogue and the TASK list in step when an entry is checked, unchecked or
 * added, and finds which tasks already carry work before they are deleted. Lookups go by name: the
 * first entry in the order WeddingStyles::ReadCatalogue returns, and the first task by lowest ID.
 * The calls that change data open a Transaction and commit only at their end, so an SqlError
 * thrown midway skips the commit. New IDs come from NextId, and new tasks from
 * WeddingStyles::CopyToTask.
 */
#include "tasks/Catalogue.h"

#include "store/DataModule.h"
#include "store/Money.h"
#include "store/Statement.h"
#include "store/Transaction.h"
#include "tasks/Assignments.h"
#include "tasks/WeddingStyles.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The first entry of a name, or an entry with ID 0 when there is none.
CatalogueEntry firstEntryNamed(const QSqlDatabase& db, const QString& name)
{
    // Scans the whole catalogue in the order ReadCatalogue gives and stops at the first exact
    // match.
    for (const CatalogueEntry& entry : WeddingStyles::ReadCatalogue(db)) {
        if (entry.name == name)
            return entry;
    }
    return {};
}

// The ID of the first task of a name; 0 for none.
qint64 firstTaskNamed(const QSqlDatabase& db, const QString& name)
{
    Statement s(db, u"SELECT ID FROM TASK WHERE NAME = ? ORDER BY ID LIMIT 1"_s);
    s.bind(name).exec();
    return s.next() ? s.integer(0) : 0;
}

void setCurrentStyle(const QSqlDatabase& db, qint64 entryId, int style)
{
    Statement(db, u"UPDATE DEFINE SET CURRENT_STYLE = ? WHERE ID = ?"_s)
        .bind(style)
        .bind(entryId)
        .exec();
}

} // namespace

namespace Catalogue {

bool NameExists(const QSqlDatabase& db, const QString& name)
{
    Statement s(db, u"SELECT COUNT(*) FROM DEFINE WHERE NAME = ?"_s);
    s.bind(name).exec();
    return s.next() && s.integer(0) > 0;
}

bool TaskNamed(const QSqlDatabase& db, const QString& name)
{
    Statement s(db, u"SELECT COUNT(*) FROM TASK WHERE NAME = ?"_s);
    s.bind(name).exec();
    return s.next() && s.integer(0) > 0;
}

void SetChosen(const QSqlDatabase& db, const QString& name, bool checked)
{
    Transaction transaction(db);
    const CatalogueEntry entry = firstEntryNamed(db, name);
    // An entry missing from the catalogue leaves the styles alone; the task side below still runs.
    if (entry.id != 0)
        setCurrentStyle(db, entry.id, checked ? WeddingStyles::AllStyles : 0);
    const qint64 taskId = firstTaskNamed(db, name);
    // A task is made only when checking, when no task carries the name yet and when the entry
    // exists, so checking twice does not make a second task.
    if (checked && taskId == 0 && entry.id != 0) {
        WeddingStyles::InsertTask(db, WeddingStyles::CopyToTask(entry, NextId(db, u"TASK"_s)));
    } else if (!checked && taskId != 0) {
        // Its assignments go with it: a task made later under the same ID starts without any.
        Assignments::DeleteTask(db, taskId);
    }
    transaction.commit();
}

qint64 FirstTaskNamed(const QSqlDatabase& db, const QString& name)
{
    return firstTaskNamed(db, name);
}

QList<WorkedTask> WorkedOn(const QSqlDatabase& db, const QList<qint64>& ids)
{
    QList<WorkedTask> worked;
    Statement task(db, u"SELECT ID, NAME, FACT, BEGIN_DATE, END_DATE, STATUS, REMARK, "
                       u"(SELECT COUNT(*) FROM DISPATCH WHERE TASK_ID = TASK.ID) "
                       u"FROM TASK WHERE ID = ?"_s);
    // Sorting a copy puts the result in ID order whatever order the caller passed; the one
    // prepared statement is rebound for each ID.
    QList<qint64> ordered = ids;
    std::sort(ordered.begin(), ordered.end());
    for (qint64 id : std::as_const(ordered)) {
        task.bind(id).exec();
        // An ID with no task row is skipped rather than reported.
        if (!task.next())
            continue;
        WorkedTask entry{task.integer(0), task.text(1), {}};
        if (task.money(2) != Money())
            entry.work << u"实际花费"_s;
        if (!task.text(3).isEmpty() || !task.text(4).isEmpty())
            entry.work << u"日期"_s;
        if (task.integer(5) == 1)
            entry.work << u"已完成"_s;
        // Trimmed, so a remark made only of blanks does not count as work.
        if (!task.text(6).trimmed().isEmpty())
            entry.work << u"备注"_s;
        // Column 7 is the subquery's count of DISPATCH rows for this task.
        if (task.integer(7) > 0)
            entry.work << u"分工"_s;
        if (!entry.work.isEmpty())
            worked << entry;
    }
    return worked;
}

QString DeleteWorkedQuestion(const QList<WorkedTask>& tasks)
{
    QStringList lines;
    for (const WorkedTask& task : tasks)
        lines << u"  "_s + task.name + u"（"_s + task.work.join(u"、"_s) + u"）"_s;
    return u"以下事项已经填写了内容，删除后这些内容将一并删除：\n"_s + lines.join(u"\n"_s) +
           u"\n\n是否删除这些事项？选“否”则保留它们。"_s;
}

qint64 AddEntryWithTask(const QSqlDatabase& db, const NewEntry& added)
{
    Transaction transaction(db);
    CatalogueEntry entry;
    // The entry's ID is taken first and the task's only after the entry is inserted, both inside
    // the transaction.
    entry.id = NextId(db, u"DEFINE"_s);
    entry.name = added.name;
    entry.content = added.content;
    entry.itemId = added.itemId;
    entry.flag = added.flag;
    entry.defaultStyle = 0;
    // CURRENT_STYLE AllStyles with DEFAULT_STYLE 0 puts the entry in every style now but in none
    // by default.
    entry.currentStyle = WeddingStyles::AllStyles;
    Statement(db,
              u"INSERT INTO DEFINE (ID, NAME, CONTENT, ITEM_ID, BUDGET, FLAG, DEFAULT_STYLE, "
              "CURRENT_STYLE, URL, [GO], GO_IMAGE) VALUES (?, ?, ?, ?, 0, ?, ?, ?, '', '', 0)"_s)
        .bind(entry.id)
        .bind(entry.name)
        .bind(entry.content)
        .bind(entry.itemId)
        .bind(entry.flag)
        .bind(entry.defaultStyle)
        .bind(entry.currentStyle)
        .exec();
    const qint64 taskId = NextId(db, u"TASK"_s);
    // The task is copied from the in-memory entry just written, not reread from DEFINE.
    WeddingStyles::InsertTask(db, WeddingStyles::CopyToTask(entry, taskId));
    transaction.commit();
    return taskId;
}

} // namespace Catalogue
