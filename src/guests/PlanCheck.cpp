/*
 * Checks a seating plan for problems and lays the findings out as a printable report. CheckPlan
 * builds an Index of tables and guests by id, then runs five checks that each append to one list.
 * Their call order, together with the ascending std::map iteration inside each check, gives the
 * findings in PlanFindingKind order and then by table or guest id. Tables with id 0 are not
 * indexed, and a guest whose desk is not an indexed table counts as unseated.
 */
#include "guests/PlanCheck.h"

#include "report/ReportData.h"
#include "report/ReportLayout.h"

#include <algorithm>
#include <map>
#include <set>

using namespace Qt::StringLiterals;

namespace {

struct Index
{
    std::map<qint64, const PlanTable*> tables;
    QHash<qint64, const Guest*> guests;

    // A desk that names no indexed table reads as 0, so a stale desk id counts as no table.
    qint64 deskOf(const Guest& guest) const { return tables.contains(guest.desk) ? guest.desk : 0; }
    QString tableName(qint64 desk) const
    {
        const auto found = tables.find(desk);
        return found == tables.end() ? QString() : found->second->name.trimmed();
    }
    // A table by its name, or by its number when it has none.
    QString tableLabel(qint64 desk) const
    {
        const QString name = tableName(desk);
        // Example: desk 4 with a blank name gives 第 4 号桌子; a named table gives its trimmed name in
        // quotes.
        return name.isEmpty() ? u"第 %1 号桌子"_s.arg(desk) : u"“%1”"_s.arg(name);
    }
};

void checkSizes(const SeatingPlan& plan, const Index& index, QList<PlanFinding>& findings)
{
    const QHash<qint64, int> seated = SeatsByTable(plan);
    for (const auto& [desk, table] : index.tables) {
        const int size = TableSize(plan, *table);
        // A table nobody sits at is missing from seated and reads as 0 taken.
        const int taken = seated.value(desk);
        if (taken > size)
            findings.append({PlanFindingKind::OverSize,
                             u"%1坐了 %2 人，超过本桌的 %3 人"_s.arg(index.tableLabel(desk))
                                 .arg(taken)
                                 .arg(size)});
    }
}

void checkParties(const SeatingPlan& plan, const Index& index, QList<PlanFinding>& findings)
{
    // A guest missing from hosts is his own host, so he and the companions mapped to him share one
    // key.
    const QHash<qint64, qint64> hosts = PartyHosts(plan.guests);
    std::map<qint64, std::set<qint64>> tablesOf;
    for (const Guest& guest : plan.guests) {
        // Guests who may not sit are left out, so a companion who cannot come does not make the
        // party count as split.
        if (!guest.maySit())
            continue;
        if (const qint64 desk = index.deskOf(guest); desk != 0)
            tablesOf[hosts.value(guest.id, guest.id)].insert(desk);
    }
    for (const auto& [host, desks] : tablesOf) {
        // Example: host 5 at desk 2 and a companion at desk 3 give the set {2, 3} and one finding;
        // a set with one desk means the party sits together.
        if (desks.size() < 2)
            continue;
        QStringList labels;
        for (qint64 desk : desks)
            labels << index.tableLabel(desk);
        findings.append({PlanFindingKind::SplitParty,
                         u"“%1”和同来的客人分坐在 %2"_s.arg(index.guests.value(host)->name,
                                                            labels.join(u"、"_s))});
    }
}

void checkRules(const SeatingPlan& plan, const Index& index, QList<PlanFinding>& findings)
{
    QList<SeatingRules::Rule> broken;
    // ScorePlan is called only to fill broken; sorting by rule id gives the findings a fixed
    // order.
    ScorePlan(plan, {}, &broken);
    std::sort(broken.begin(), broken.end(), [](auto& a, auto& b) { return a.id < b.id; });
    for (const SeatingRules::Rule& rule : std::as_const(broken)) {
        findings.append({PlanFindingKind::RuleBroken,
                         u"没有做到：%1 %2 %3"_s.arg(index.guests.value(rule.guest)->name,
                                                     SeatingRules::KindText(rule.kind),
                                                     index.guests.value(rule.other)->name)});
    }
}

void checkAttendance(const SeatingPlan& plan, const Index& index, QList<PlanFinding>& findings)
{
    QList<PlanFinding> notComing;
    // Going through a map keyed by id lists both kinds of finding in guest id order.
    std::map<qint64, const Guest*> byId;
    for (const Guest& guest : plan.guests)
        byId.emplace(guest.id, &guest);
    for (const auto& [id, guest] : byId) {
        const qint64 desk = index.deskOf(*guest);
        if (guest->come == Attendance::Coming && desk == 0)
            findings.append(
                {PlanFindingKind::ComingUnseated, u"“%1”赴约，还没有安排座位"_s.arg(guest->name)});
        if (!guest->maySit() && desk != 0)
            notComing.append(
                {PlanFindingKind::SeatedNotComing,
                 u"“%1”有事不能参加，却安排在%2"_s.arg(guest->name, index.tableLabel(desk))});
    }
    // SeatedNotComing findings are held back and appended after every ComingUnseated one, which
    // keeps the kinds in enum order.
    findings += notComing;
}

void checkNames(const Index& index, QList<PlanFinding>& findings)
{
    std::map<QString, QList<qint64>> byName;
    for (const auto& [desk, table] : index.tables) {
        // Names are trimmed first, so a blank name is a NoName finding, and names that differ only
        // in surrounding blanks count as the same name.
        const QString name = table->name.trimmed();
        if (name.isEmpty())
            findings.append({PlanFindingKind::NoName, u"第 %1 号桌子没有名字"_s.arg(desk)});
        else
            byName[name] << desk;
    }
    for (const auto& [name, desks] : byName) {
        // Example: three tables whose trimmed name is the same give a single finding that begins 3
        // 张桌子.
        if (desks.size() > 1)
            findings.append(
                {PlanFindingKind::SameName, u"%1 张桌子都叫“%2”"_s.arg(desks.size()).arg(name)});
    }
}

} // namespace

QList<PlanFinding> CheckPlan(const SeatingPlan& plan)
{
    Index index;
    for (const PlanTable& table : plan.tables) {
        // Id 0 is kept out of the index, so a guest with desk 0 is never seated at it.
        if (table.id != 0)
            index.tables.emplace(table.id, &table);
    }
    for (const Guest& guest : plan.guests)
        index.guests.insert(guest.id, &guest);
    QList<PlanFinding> findings;
    checkSizes(plan, index, findings);
    checkParties(plan, index, findings);
    checkRules(plan, index, findings);
    checkAttendance(plan, index, findings);
    checkNames(index, findings);
    return findings;
}

RenderedReport RenderPlanCheck(const QList<PlanFinding>& findings, const QDate& printDate)
{
    Report report;
    report.documentName = u"座位检查"_s;
    report.printDate = printDate;
    Band header;
    header.heightMm = 30;
    header.items = {ReportItem::label(u"座位安排检查"_s, 75, 10).withFont(20, true),
                    ReportItem::line(10.8, 26, 182.3)};
    report.pageHeader = header;
    report.detail.heightMm = 9;
    report.detail.items = {ReportItem::field(u"TEXT"_s, 11.6, 2, 180).wrapped()};
    report.pageFooter = StandardPageFooter(20.108, 3.175, 11.906, 32.015, 179.388, 191.559);
    TableDataSource rows(QStringList{u"TEXT"_s});
    for (const PlanFinding& finding : findings)
        rows.appendRow({finding.text});
    // An empty list still prints one line, kPlanCheckAllGood, instead of a page with no rows.
    if (findings.isEmpty())
        rows.appendRow({kPlanCheckAllGood});
    return LayoutReport(report, rows);
}
