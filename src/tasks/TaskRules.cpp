/*
 * Holds the task list's window-free decisions: mapping a task's GO text to an action and building
 * the countdown label for the wedding date.
 */
#include "tasks/TaskRules.h"

using namespace Qt::StringLiterals;

TaskAction ResolveTaskAction(const QString& go)
{
    if (go.isEmpty())
        return TaskAction::None;
    struct Link
    {
        QString go;
        TaskAction action;
    };
    static const Link links[] = {
        {u"do://FormSelectDate"_s, TaskAction::SelectDate},
        {u"do://FormDesk"_s, TaskAction::Desk},
        {u"do://FormCash"_s, TaskAction::Cash},
        {u"do://FormBudget"_s, TaskAction::Budget},
        {u"do://FormGuest"_s, TaskAction::Guest},
        {u"do://FormDispatch"_s, TaskAction::Dispatch},
    };
    for (const Link& link : links) {
        if (go.compare(link.go, Qt::CaseSensitive) == 0)
            return link.action;
    }
    return TaskAction::Portal;
}

QString CountdownText(const QString& marryDate, const QDate& today)
{
    if (marryDate.isEmpty())
        return {};
    const QDate wedding = QDate::fromString(marryDate, u"yyyy-MM-dd"_s);
    if (!wedding.isValid())
        return {};
    // On the wedding day itself the count is 0 days; once the date has passed, only the date is
    // shown.
    if (wedding >= today)
        return u"至新婚日期"_s + marryDate + u" 还有"_s + QString::number(today.daysTo(wedding)) +
               u"天"_s;
    return u"新婚日期："_s + marryDate;
}
