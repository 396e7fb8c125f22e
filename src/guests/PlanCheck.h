#pragma once

#include "guests/SeatingSolver.h"
#include "report/PageModel.h"

#include <QDate>
#include <QList>
#include <QString>

// The check of a seating plan before it goes to the hotel: what a couple would want to fix.
enum class PlanFindingKind
{
    OverSize,        // a table seats more than its size
    SplitParty,      // a guest and his companions sit at different tables
    RuleBroken,      // a rule between guests is not kept
    ComingUnseated,  // a guest who comes (赴约) has no table
    SeatedNotComing, // a guest who cannot come has a table
    NoName,          // a table without a name
    SameName,        // tables that share one name
};

struct PlanFinding
{
    PlanFindingKind kind;
    QString text;
};

// The findings in the order of the kinds above; inside a kind by table or guest id.
QList<PlanFinding> CheckPlan(const SeatingPlan& plan);

// The text a check without findings shows.
inline const QString kPlanCheckAllGood = QStringLiteral("没有发现问题，可以交给酒店了。");

// The printable check: a title, one line per finding (or kPlanCheckAllGood).
RenderedReport RenderPlanCheck(const QList<PlanFinding>& findings,
                               const QDate& printDate = QDate());
