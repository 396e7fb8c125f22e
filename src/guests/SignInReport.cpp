/*
 * Builds the 签到表 report and fills it from the desk's parties. definition() lays out the page
 * header with the title and column captions, one group that starts a section at each change of
 * SECTION, a detail row of four wrapped fields, and a summary band holding the text it is given.
 * render() reads the parties, puts them in print order, and writes one row per party whose SECTION
 * is the table for arrived parties and a single shared heading for absent ones. It then builds the
 * summary from the desk's counters and lays the report out. preview() renders with the default
 * print date and shows the result.
 */
#include "guests/SignInReport.h"

#include "guests/SignInDesk.h"
#include "report/ReportData.h"
#include "report/ReportLayout.h"
#include "widgets/ReportPreview.h"

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

constexpr double kRuleLeft = 10.848;
constexpr double kRuleLength = 182.298;

struct Column
{
    QString caption;
    QString field;
    double left;
    double width;
};

const QList<Column>& columns()
{
    // The field names here must match the columns of the TableDataSource that render() builds, or
    // the detail cells stay empty.
    static const QList<Column> all = {{u"姓名"_s, u"NAME"_s, 11.642, 62},
                                      {u"到场时间"_s, u"TIME"_s, 76, 40},
                                      {u"人数（到场 / 应到）"_s, u"PEOPLE"_s, 118, 40},
                                      {u"备注"_s, u"NOTE"_s, 160, 33}};
    return all;
}

Band header()
{
    Band band;
    band.heightMm = 39.952;
    band.items = {ReportItem::label(u"签到表"_s, 92, 11.906).withFont(20, true, true),
                  ReportItem::line(kRuleLeft, 35.719, kRuleLength)};
    for (const Column& column : columns())
        band.items << ReportItem::label(column.caption, column.left, 29.633);
    return band;
}

ReportGroup sectionGroup()
{
    ReportGroup group;
    group.field = u"SECTION"_s;
    group.header.heightMm = 10;
    group.header.items = {
        ReportItem::field(u"SECTION"_s, 11.642, 3, kRuleLength).withFont(12, true),
        ReportItem::line(kRuleLeft, 9, kRuleLength, 0.5)};
    group.keepTogether = false;
    return group;
}

Band detail()
{
    Band band;
    band.heightMm = 8;
    for (const Column& column : columns())
        band.items << ReportItem::field(column.field, column.left, 1.5, column.width).wrapped();
    return band;
}

// The parties that came, by table (seated tables in table order, then those without a table),
// then the expected ones who did not come.
QList<const SignInParty*> inPrintOrder(const QList<SignInParty>& parties)
{
    // A party that has not arrived and has 0 expected seats is left off the sheet entirely.
    QList<const SignInParty*> came;
    QList<const SignInParty*> absent;
    for (const SignInParty& party : parties) {
        if (party.arrived())
            came << &party;
        else if (party.expected > 0)
            absent << &party;
    }
    const auto byTable = [](const SignInParty* a, const SignInParty* b) {
        // A desk of 0 is mapped to the largest value, so parties without a table sort after every
        // seated table; within one table, earlier arrivals come first.
        const qint64 left = a->desk == 0 ? std::numeric_limits<qint64>::max() : a->desk;
        const qint64 right = b->desk == 0 ? std::numeric_limits<qint64>::max() : b->desk;
        if (left != right)
            return left < right;
        return a->arrivedAt < b->arrivedAt;
    };
    std::stable_sort(came.begin(), came.end(), byTable);
    // Absent parties all have a null arrival time, so stable_sort keeps them in name order within
    // each table.
    std::stable_sort(absent.begin(), absent.end(), byTable);
    return came + absent;
}

} // namespace

Report SignInReport::definition(const QString& summary)
{
    Report report;
    report.documentName = u"签到表"_s;
    report.pageHeader = header();
    report.groups = {sectionGroup()};
    report.detail = detail();
    Band total;
    total.heightMm = 14;
    total.items = {ReportItem::line(kRuleLeft, 2, kRuleLength),
                   ReportItem::label(summary, 11.642, 4, kRuleLength).wrapped()};
    report.summary = total;
    report.pageFooter = StandardPageFooter(14.817, 5.292, 11.642, 31.75, 179.123, 191.294);
    return report;
}

RenderedReport SignInReport::render(const QSqlDatabase& db, const QDate& printDate)
{
    const QList<SignInParty> parties = SignInDesk(db).parties();
    TableDataSource rows({u"SECTION"_s, u"NAME"_s, u"TIME"_s, u"PEOPLE"_s, u"NOTE"_s});
    int absentParties = 0;
    int absentPeople = 0;
    // The absent totals are counted before any row is written because every absent row carries the
    // same section text, so they form one group: expected seats 2, 1 and 4 give "应到未到（3 家 7 人）".
    for (const SignInParty& party : parties) {
        if (!party.arrived() && party.expected > 0) {
            ++absentParties;
            absentPeople += party.expected;
        }
    }
    for (const SignInParty* party : inPrintOrder(parties)) {
        const QString section =
            party->arrived() ? party->tableText()
                             : u"应到未到（%1 家 %2 人）"_s.arg(absentParties).arg(absentPeople);
        QStringList note;
        if (party->walkIn)
            note << u"临时来宾"_s;
        // An absent party's section no longer names its table, so the note shows it instead.
        if (!party->arrived())
            note << party->tableText();
        if (!party->companions.isEmpty())
            note << u"同行 %1 位"_s.arg(party->companions.size());
        rows.appendRow({section, party->name,
                        party->arrived() ? party->arrivedAt.toString(u"HH:mm"_s) : QString(),
                        u"%1 / %2"_s.arg(party->arrivedPeople).arg(party->expected),
                        note.join(u"，"_s)});
    }
    // The counters come from the same parties list that was printed, so the summary agrees with
    // the rows above it.
    const SignInCounts counts = SignInDesk::countsOf(parties, db);
    QString summary = counts.arrivedText() + u"（"_s + counts.sidesText() + u"）"_s;
    if (counts.walkIns > 0)
        summary += u"，临时来宾 %1 家"_s.arg(counts.walkIns);
    summary += u"；"_s + counts.envelopeText();
    Report report = definition(summary);
    report.printDate = printDate;
    return LayoutReport(report, rows);
}

void SignInReport::preview(const QSqlDatabase& db, QWidget* parent)
{
    ShowReportPreview(render(db), parent);
}
