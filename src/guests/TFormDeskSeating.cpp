// The plan window's seating proposal on the plan, table sizes, locks and the plan check.
#include "guests/DeskItems.h"
#include "guests/TFormDesk.h"
#include "widgets/ActionGuard.h"
#include "widgets/Dialogs.h"
#include "widgets/ReportPreview.h"

#include <QLabel>
#include <QSpinBox>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
constexpr int kMostTableSize = 99;
// The rules the proposal cannot keep, named in the panel up to this many.
constexpr qsizetype kMostRulesShown = 6;
} // namespace

void TFormDesk::refreshSeatCounts()
{
    const SeatingPlan plan = ReadSeatingPlan(m_store.database());
    const QHash<qint64, qint64> proposed = m_proposing ? m_proposal.desks : QHash<qint64, qint64>();
    const QHash<qint64, int> taken = SeatsByTable(plan, proposed);
    QHash<qint64, QStringList> locked;
    for (const PlanGuest& guest : plan.guests) {
        if (guest.locked && proposed.value(guest.id, guest.desk) == guest.desk)
            locked[guest.desk] << guest.name;
    }
    for (const PlanTable& table : plan.tables) {
        if (DeskTableItem* item = m_tables.value(table.id)) {
            item->setSeatCount(taken.value(table.id), TableSize(plan, table));
            item->setLockedNames(locked.value(table.id));
        }
    }
}

void TFormDesk::SizeUrlClick(qint64 id)
{
    RunGuarded([&] {
        const SeatingPlan plan = ReadSeatingPlan(m_store.database());
        const auto table = std::find_if(plan.tables.begin(), plan.tables.end(),
                                        [&](const PlanTable& t) { return t.id == id; });
        if (table == plan.tables.end())
            return;
        const QString answer = AskText(u"设置本桌人数"_s, u"本桌坐几个人？"_s,
                                       QString::number(TableSize(plan, *table)));
        if (answer.trimmed().isEmpty())
            return;
        bool isNumber = false;
        const int size = answer.trimmed().toInt(&isNumber);
        if (!isNumber || size < 1 || size > kMostTableSize) {
            ShowWarning(u"请输入 1 到 %1 之间的人数"_s.arg(kMostTableSize));
            return;
        }
        // The guests seated here keep their seats: the table cannot shrink beneath them.
        const int taken = SeatsByTable(plan).value(id);
        if (size < taken) {
            ShowWarning(u"本桌已经坐了 %1 人，人数不能少于 %1"_s.arg(taken));
            return;
        }
        DropProposal();
        // The plan's capacity is no size of the table's own: the table follows the capacity.
        SeatingRules::SetTableSize(m_store.database(), id, size == plan.capacity ? 0 : size);
        refreshSeatCounts();
    });
}

void TFormDesk::showProposal(const SeatingPlan& plan)
{
    // Each table shows the guests who stay, then in red those the proposal brings; guests
    // rows are listed in id order, as the plan lists them.
    std::vector<const PlanGuest*> byId;
    for (const PlanGuest& guest : plan.guests)
        byId.push_back(&guest);
    std::sort(byId.begin(), byId.end(), [](auto* a, auto* b) { return a->id < b->id; });
    QHash<qint64, QStringList> staying;
    QHash<qint64, QStringList> coming;
    for (const PlanGuest* guest : byId) {
        const qint64 was = m_tables.contains(guest->desk) ? guest->desk : 0;
        const qint64 now = m_proposal.desks.value(guest->id, was);
        if (now != 0)
            (now == was ? staying : coming)[now] << guest->name;
    }
    for (DeskTableItem* table : std::as_const(m_tables)) {
        table->setGuestText(GuestText(staying.value(table->id())));
        table->setProposedNames(coming.value(table->id()));
    }
    updateSceneRect();
    RunGuarded([this] { refreshSeatCounts(); });
}

QString TFormDesk::proposalText(const SeatingPlan& plan) const
{
    QHash<qint64, QString> names;
    for (const PlanGuest& guest : plan.guests)
        names.insert(guest.id, guest.name);
    QString text =
        u"红色的名字是为 %1 位客人建议的座位，点击“确定”保存。"_s.arg(m_proposal.changes.size());
    text +=
        u"\n建议：%1\n原来：%2"_s.arg(ScoreText(m_proposal.score), ScoreText(m_proposal.before));
    if (const QString empty = EmptyTablesText(plan, m_proposal.desks); !empty.isEmpty())
        text += u"\n"_s + empty + u"。"_s;
    if (m_proposal.score.waitingSeats > 0)
        text += u"\n还有 %1 位客人没有空位，请添加桌子或增加每桌人数。"_s.arg(
            m_proposal.score.waitingSeats);
    if (m_proposal.broken.isEmpty())
        return text + u"\n所有座位规则都做到了。"_s;
    text += u"\n没有做到的规则："_s;
    for (qsizetype i = 0; i < m_proposal.broken.size() && i < kMostRulesShown; ++i) {
        const SeatingRules::Rule& rule = m_proposal.broken.at(i);
        text += u"\n  %1 %2 %3"_s.arg(names.value(rule.guest), SeatingRules::KindText(rule.kind),
                                      names.value(rule.other));
    }
    if (m_proposal.broken.size() > kMostRulesShown)
        text += u"\n  等 %1 条"_s.arg(m_proposal.broken.size());
    return text;
}

void TFormDesk::writeProposal()
{
    WriteSeatingChanges(m_store.database(), m_proposal.changes, m_capacity->value());
}

QList<PlanFinding> TFormDesk::CheckPlanNow()
{
    QList<PlanFinding> findings;
    RunGuarded([&] { findings = CheckPlan(ReadSeatingPlan(m_store.database())); });
    return findings;
}

void TFormDesk::PrintPlanCheck()
{
    const QList<PlanFinding> findings = CheckPlanNow();
    RunGuarded([&] { ShowReportPreview(RenderPlanCheck(findings), this); });
}
