// The plan window's seating proposal on the plan, table sizes, locks and the plan check.
#include "guests/DeskItems.h"
#include "guests/TFormDesk.h"
#include "widgets/ActionGuard.h"
#include "widgets/Dialogs.h"
#include "widgets/ReportPreview.h"

#include <QLabel>
#include <QSpinBox>

using namespace Qt::StringLiterals;

namespace {
// Upper bound for a size typed into SizeUrlClick; the warning quotes it.
constexpr int kMostTableSize = 99;
} // namespace

void TFormDesk::refreshSeatCounts()
{
    // During a proposal the session is not reloaded, so the counts follow the plan read at
    // AutoSeatClick. Tables missing from the result keep their counts, and ids without an item are
    // skipped.
    if (!m_session.isProposing())
        m_session.reload();
    const QHash<qint64, TableSeats> seats = m_session.tableSeats();
    for (auto it = seats.cbegin(); it != seats.cend(); ++it) {
        if (DeskTableItem* item = m_tables.value(it.key())) {
            item->setSeatCount(it->taken, it->size);
            item->setLockedNames(it->locked);
        }
    }
}

void TFormDesk::SizeUrlClick(qint64 id)
{
    // A blank answer cancels quietly; a non-number or a size outside 1–99 warns. With 8 seated, an
    // answer of 6 is refused. The running proposal is dropped before the new size is stored.
    RunGuarded([&] {
        const std::optional<TableSizing> sizing = m_session.tableSizing(id);
        if (!sizing)
            return;
        const QString answer =
            AskText(u"设置本桌人数"_s, u"本桌坐几个人？"_s, QString::number(sizing->size));
        if (answer.trimmed().isEmpty())
            return;
        bool isNumber = false;
        const int size = answer.trimmed().toInt(&isNumber);
        if (!isNumber || size < 1 || size > kMostTableSize) {
            ShowWarning(u"请输入 1 到 %1 之间的人数"_s.arg(kMostTableSize));
            return;
        }
        // The guests seated here keep their seats: the table cannot shrink beneath them.
        if (size < sizing->taken) {
            ShowWarning(u"本桌已经坐了 %1 人，人数不能少于 %1"_s.arg(sizing->taken));
            return;
        }
        DropProposal();
        m_session.setTableSize(id, *sizing, size);
        refreshSeatCounts();
    });
}

void TFormDesk::showProposal()
{
    // Each table shows the guests who stay, then in red those the proposal brings.
    const PlanSession::ProposedNames names = m_session.proposedNames();
    for (DeskTableItem* table : std::as_const(m_tables)) {
        table->setGuestText(GuestText(names.staying.value(table->id())));
        table->setProposedNames(names.coming.value(table->id()));
    }
    updateSceneRect();
    RunGuarded([this] { refreshSeatCounts(); });
}

QList<PlanFinding> TFormDesk::CheckPlanNow()
{
    QList<PlanFinding> findings;
    // A failed check gives an empty list, the same as a check without findings.
    RunGuarded([&] { findings = m_session.check(); });
    return findings;
}

void TFormDesk::PrintPlanCheck()
{
    const QList<PlanFinding> findings = CheckPlanNow();
    RunGuarded([&] { ShowReportPreview(RenderPlanCheck(findings), this); });
}
