/*
 * Holds a seating plan read from the store and an optional proposal from ImproveSeating, and turns
 * them into what the seating window shows. propose computes a proposal on a copy of the plan;
 * acceptProposal writes the proposal's changes and drops it; reload and dropProposal discard it.
 * m_proposing tells the display methods whether to overlay the proposed desks. tableSizing and
 * check read the plan afresh from the store instead of using the one held here.
 */
#include "guests/PlanSession.h"

#include <QSet>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
// The rules the proposal cannot keep, named in the panel up to this many.
constexpr qsizetype kMostRulesShown = 6;
} // namespace

void PlanSession::reload()
{
    // The proposal is dropped first, because its desks were computed against the plan about to be
    // replaced.
    dropProposal();
    m_plan = m_store.readPlan();
}

void PlanSession::propose(int capacity)
{
    // The plan keeps the capacity it was read with: the tables show their sizes by it until
    // the proposal is taken.
    SeatingPlan plan = m_plan;
    plan.capacity = capacity;
    m_proposal = ImproveSeating(plan);
    m_proposalCapacity = capacity;
    m_proposing = true;
}

bool PlanSession::proposalChangesNothing() const
{
    // A proposal with no moves still matters while guests wait for seats, so both values must be
    // zero.
    return m_proposal.changes.isEmpty() && m_proposal.score.waitingSeats == 0;
}

void PlanSession::dropProposal()
{
    m_proposing = false;
    m_proposal = {};
}

void PlanSession::acceptProposal()
{
    // Without a proposal nothing is written.
    if (!m_proposing)
        return;
    // The capacity the proposal was made with, not the plan's, is written together with the
    // changes.
    m_store.writeChanges(m_proposal.changes, m_proposalCapacity);
    dropProposal();
}

QHash<qint64, TableSeats> PlanSession::tableSeats() const
{
    // Outside a proposal the empty map leaves every guest at his stored desk.
    const QHash<qint64, qint64> proposed = m_proposing ? m_proposal.desks : QHash<qint64, qint64>();
    const QHash<qint64, int> taken = SeatsByTable(m_plan, proposed);
    QHash<qint64, QStringList> locked;
    for (const Guest& guest : m_plan.guests) {
        // A locked guest is listed under his table only when the proposal does not move him.
        if (guest.locked && proposed.value(guest.id, guest.desk) == guest.desk)
            locked[guest.desk] << guest.name;
    }
    QHash<qint64, TableSeats> seats;
    for (const PlanTable& table : m_plan.tables)
        seats.insert(table.id,
                     {taken.value(table.id), TableSize(m_plan, table), locked.value(table.id)});
    return seats;
}

PlanSession::ProposedNames PlanSession::proposedNames() const
{
    std::vector<const Guest*> byId;
    for (const Guest& guest : m_plan.guests)
        byId.push_back(&guest);
    std::sort(byId.begin(), byId.end(), [](auto* a, auto* b) { return a->id < b->id; });
    QSet<qint64> tables;
    for (const PlanTable& table : m_plan.tables)
        tables.insert(table.id);
    ProposedNames names;
    for (const Guest* guest : byId) {
        // A desk that is not one of the plan's tables counts as unseated, 0.
        const qint64 was = tables.contains(guest->desk) ? guest->desk : 0;
        const qint64 now = m_proposal.desks.value(guest->id, was);
        // Example: a guest at desk 3 proposed for desk 5 goes under 5 in coming, one left at 3
        // goes under 3 in staying, and an unseated guest is listed nowhere.
        if (now != 0)
            (now == was ? names.staying : names.coming)[now] << guest->name;
    }
    return names;
}

QString PlanSession::proposalText() const
{
    QHash<qint64, QString> names;
    for (const Guest& guest : m_plan.guests)
        names.insert(guest.id, guest.name);
    QString text =
        u"红色的名字是为 %1 位客人建议的座位，点击“确定”保存。"_s.arg(m_proposal.changes.size());
    text +=
        u"\n建议：%1\n原来：%2"_s.arg(ScoreText(m_proposal.score), ScoreText(m_proposal.before));
    if (const QString empty = EmptyTablesText(m_plan, m_proposal.desks); !empty.isEmpty())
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

std::optional<TableSizing> PlanSession::tableSizing(qint64 id) const
{
    const SeatingPlan plan = m_store.readPlan();
    const auto table = std::find_if(plan.tables.begin(), plan.tables.end(),
                                    [&](const PlanTable& t) { return t.id == id; });
    if (table == plan.tables.end())
        return std::nullopt;
    return TableSizing{TableSize(plan, *table), SeatsByTable(plan).value(id), plan.capacity};
}

void PlanSession::setTableSize(qint64 id, const TableSizing& sizing, int size)
{
    // A size equal to the plan's capacity is written as 0 rather than as the number.
    m_store.setTableSize(id, size == sizing.capacity ? 0 : size);
}

QList<PlanFinding> PlanSession::check() const
{
    return CheckPlan(m_store.readPlan());
}
