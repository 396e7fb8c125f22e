// The banded layout: pages, page header and footer, groups kept together, sums and counts,
// growing bands, and the amount format.
#include "report/ReportData.h"
#include "report/ReportFormats.h"
#include "report/ReportLayout.h"
#include "store/Money.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Band heights reused in the expected positions below; changing one shifts every computed top and
// the number of lines that fit a page.
constexpr double kDetailMm = 10;
constexpr double kGroupHeaderMm = 10;
constexpr double kGroupFooterMm = 5;
// Portrait Letter 279.4 mm less two margins of 6.35, a 20 mm page header and a 10 mm footer
// leave 236.7 mm: 23 detail lines of 10 mm.
constexpr int kRowsPerPage = 23;

// Builds the base report: a 20 mm page header with one title label 10 mm in and 5 mm down, a 10 mm
// detail band printing the NAME column 5 mm in and 2 mm down, and the standard page footer. Every
// expected coordinate in these tests is the 6.35 mm margin plus these offsets.
Report plainReport()
{
    Report report;
    report.documentName = u"测试报表"_s;
    report.printDate = QDate(2008, 4, 1);
    Band header;
    header.heightMm = 20;
    // The title's 20-point size and bold flag are what itemsArePlacedFromTheMargins reads back
    // from the placed item.
    header.items = {ReportItem::label(u"客人名单"_s, 10, 5).withFont(20, true, true)};
    report.pageHeader = header;
    report.detail.heightMm = kDetailMm;
    report.detail.items = {ReportItem::field(u"NAME"_s, 5, 2, 60)};
    // The footer is 10 mm tall with its texts 3 mm below its top; its last four texts, a date
    // label and value and a page label and number, close every page.
    report.pageFooter = StandardPageFooter(10, 3, 5, 25, 170, 185);
    return report;
}

// A report grouped on CAT, with the amount and count of every group and of the whole report.
Report groupedReport(bool keepTogether)
{
    // Starts from plainReport, so the page header and footer, and with them the 236.7 mm of room
    // per page, stay the same.
    Report report = plainReport();
    ReportGroup group;
    group.field = u"CAT"_s;
    // keepTogether decides whether a group that would cross a page break starts on the next page
    // instead.
    group.keepTogether = keepTogether;
    group.header.heightMm = kGroupHeaderMm;
    group.header.items = {ReportItem::field(u"CAT"_s, 2, 2, 60).withFont(10, true)};
    group.footer.heightMm = kGroupFooterMm;
    // The group footer prints the group's AMOUNT total at 100 mm and its row count at 150 mm.
    group.footer.items = {
        ReportItem::calculated(ItemKind::Sum, 100, 0, 40).withFormat(YuanFormat()),
        ReportItem::calculated(ItemKind::Count, 150, 0, 20)};
    // The Sum item's text names the column it totals; the Count item is left without one.
    group.footer.items[0].text = u"AMOUNT"_s;
    report.groups = {group};
    // The summary band prints once after the last group, with the grand total of AMOUNT.
    Band summary;
    summary.heightMm = 10;
    summary.items = {ReportItem::label(u"合计："_s, 80, 2),
                     ReportItem::calculated(ItemKind::Sum, 100, 2, 40).withFormat(YuanFormat())};
    summary.items[1].text = u"AMOUNT"_s;
    report.summary = summary;
    return report;
}

// rows per category, in order; each row's amount is given in ten-thousandths.
TableDataSource groupedRows(const QList<QPair<QString, int>>& groups, qint64 amount = 10000)
{
    // Every row gets the category, a name such as A-3 that the tests look up, and the same amount;
    // 10000 ten-thousandths is one yuan.
    TableDataSource data({u"CAT"_s, u"NAME"_s, u"AMOUNT"_s});
    for (const auto& [category, count] : groups) {
        for (int i = 0; i < count; ++i)
            data.appendRow({category, u"%1-%2"_s.arg(category).arg(i + 1), amount});
    }
    return data;
}

TableDataSource namedRows(int count)
{
    // Names are numbered from one, so the last row's name ends in count.
    TableDataSource data({u"NAME"_s});
    for (int i = 0; i < count; ++i)
        data.appendRow({u"嘉宾%1"_s.arg(i + 1)});
    return data;
}

// The page (0-based) whose texts include text, or -1.
int pageOf(const RenderedReport& rendered, const QString& text)
{
    // Scans pages in order and returns the first hit, so a text printed on several pages reports
    // its earliest page.
    for (int page = 0; page < rendered.pages.size(); ++page) {
        if (rendered.pages.at(page).find(text))
            return page;
    }
    return -1;
}

} // namespace

// Each private slot is a Qt Test case; a slot ending in _data fills the table its namesake reads
// with QFETCH, one run per row.
class TestReportLayout : public QObject
{
    Q_OBJECT

private slots:
    void pagesCarryHeaderAndFooter_data();
    void pagesCarryHeaderAndFooter();
    void itemsArePlacedFromTheMargins();
    void landscapeSwapsThePaper();
    void groupThatWouldBeSplitMovesToNextPage_data();
    void groupThatWouldBeSplitMovesToNextPage();
    void groupTallerThanAPageStaysInPlace();
    void groupFootersAndSummaryAddExactly();
    void wrappedTextGrowsItsBand();
    void namePlatesPrintTwoToAPage_data();
    void namePlatesPrintTwoToAPage();
    void pictureIsStretchedIntoItsBox();
    void yuanText_data();
    void yuanText();
};

void TestReportLayout::pagesCarryHeaderAndFooter_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pages");
    // An empty source still produces one page, so the page header and footer always print.
    QTest::newRow("no rows still print one page") << 0 << 1;
    QTest::newRow("one row") << 1 << 1;
    QTest::newRow("a full page") << kRowsPerPage << 1;
    // 23 rows fill 230 of the 236.7 mm; the 24th would need 240, so it opens a second page.
    QTest::newRow("one row more") << kRowsPerPage + 1 << 2;
    QTest::newRow("three pages") << 3 * kRowsPerPage << 3;
}

void TestReportLayout::pagesCarryHeaderAndFooter()
{
    QFETCH(int, rows);
    QFETCH(int, pages);
    const RenderedReport rendered = LayoutReport(plainReport(), namedRows(rows));
    QCOMPARE(rendered.pages.size(), pages);
    for (int page = 0; page < pages; ++page) {
        const QStringList texts = rendered.pages.at(page).texts();
        // Each page starts with the header's title and ends with the four footer texts, whose page
        // number counts from one.
        QCOMPARE(texts.first(), u"客人名单"_s);
        QCOMPARE(texts.mid(texts.size() - 4),
                 QStringList(
                     {u"打印日期："_s, u"2008-04-01"_s, u"页数："_s, QString::number(page + 1)}));
    }
    // With no rows there are no names to look up, so only the page count and the header and footer
    // are checked.
    if (rows > 0) {
        QCOMPARE(pageOf(rendered, u"嘉宾1"_s), 0);
        QCOMPARE(pageOf(rendered, u"嘉宾%1"_s.arg(rows)), pages - 1);
    }
}

void TestReportLayout::itemsArePlacedFromTheMargins()
{
    const RenderedReport rendered = LayoutReport(plainReport(), namedRows(2));
    const ReportPage& page = rendered.pages.first();
    // 16.35 is the 6.35 mm margin plus the title's 10 mm offset, 11.35 the margin plus its 5 mm.
    QCOMPARE(page.find(u"客人名单"_s)->mm.topLeft(), QPointF(16.35, 11.35));
    // The first detail band starts under the 20 mm header, the second 10 mm lower.
    QCOMPARE(page.find(u"嘉宾1"_s)->mm.topLeft(), QPointF(11.35, 6.35 + 20 + 2));
    QCOMPARE(page.find(u"嘉宾2"_s)->mm.top(), 6.35 + 20 + kDetailMm + 2);
    // The footer sits on the bottom margin: 279.4 - 6.35 - 10 + 3.
    QVERIFY(qAbs(page.find(u"页数："_s)->mm.top() - 266.05) < 1e-9);
    QCOMPARE(page.find(u"客人名单"_s)->font.pointSize, 20.0);
    QVERIFY(page.find(u"客人名单"_s)->font.bold);
}

void TestReportLayout::landscapeSwapsThePaper()
{
    Report report = plainReport();
    report.orientation = QPageLayout::Landscape;
    const RenderedReport rendered = LayoutReport(report, namedRows(20));
    // Landscape swaps Letter's sides to 279.4 by 215.9 mm; comparing rounded tenths of a
    // millimetre keeps floating error out of the check.
    QVERIFY(rendered.isLandscape());
    QCOMPARE(qRound(rendered.paperMm().width() * 10), 2794);
    QCOMPARE(qRound(rendered.paperMm().height() * 10), 2159);
    // 215.9 - 12.7 - 30 leaves 173.2 mm: 17 lines on the first page.
    QCOMPARE(rendered.pages.size(), 2);
    QCOMPARE(pageOf(rendered, u"嘉宾17"_s), 0);
    QCOMPARE(pageOf(rendered, u"嘉宾18"_s), 1);
}

void TestReportLayout::groupThatWouldBeSplitMovesToNextPage_data()
{
    QTest::addColumn<bool>("keepTogether");
    QTest::addColumn<int>("pageOfSecondHeader");
    QTest::addColumn<int>("pageOfItsLastRow");
    // Group A takes 10 + 150 + 5 = 165 mm of 236.7; group B needs 115 mm and 71.7 are left.
    QTest::newRow("kept together") << true << 1 << 1;
    // When splitting is allowed, B's header and six rows take 70 of the 71.7 mm left, so B-7 to
    // B-10 and the group footer continue on the second page.
    QTest::newRow("allowed to split") << false << 0 << 1;
}

void TestReportLayout::groupThatWouldBeSplitMovesToNextPage()
{
    QFETCH(bool, keepTogether);
    QFETCH(int, pageOfSecondHeader);
    QFETCH(int, pageOfItsLastRow);
    const RenderedReport rendered =
        LayoutReport(groupedReport(keepTogether), groupedRows({{u"A"_s, 15}, {u"B"_s, 10}}));
    QCOMPARE(rendered.pages.size(), 2);
    QCOMPARE(pageOf(rendered, u"A"_s), 0);
    QCOMPARE(pageOf(rendered, u"A-15"_s), 0);
    QCOMPARE(pageOf(rendered, u"B"_s), pageOfSecondHeader);
    QCOMPARE(pageOf(rendered, u"B-10"_s), pageOfItsLastRow);
    // Index 0 of the second page is the title, so indices 1 and 2 are the moved group's header and
    // its first row.
    if (keepTogether) {
        // The moved group starts right under the page header.
        QCOMPARE(rendered.pages.at(1).texts().mid(1, 2), QStringList({u"B"_s, u"B-1"_s}));
    }
}

void TestReportLayout::groupTallerThanAPageStaysInPlace()
{
    // Group B (10 + 300 + 5 mm) fits no page, so moving it would only leave a gap.
    const RenderedReport rendered =
        LayoutReport(groupedReport(true), groupedRows({{u"A"_s, 2}, {u"B"_s, 30}}));
    // A uses 35 mm, so B's header and 19 rows fill 200 of the 201.7 mm left on the first page; the
    // other 11 rows, B's footer and the summary make the second page.
    QCOMPARE(pageOf(rendered, u"B"_s), 0);
    QCOMPARE(pageOf(rendered, u"B-1"_s), 0);
    QCOMPARE(rendered.pages.size(), 2);
}

void TestReportLayout::groupFootersAndSummaryAddExactly()
{
    TableDataSource data({u"CAT"_s, u"NAME"_s, u"AMOUNT"_s});
    // Ten-thousandths again: 1000 + 2000 is 3000, printed as ￥0.30 in the first group's footer.
    data.appendRow({u"酒店"_s, u"订酒席"_s, qint64(1000)}); // 0.1 yuan
    data.appendRow({u"酒店"_s, u"订房间"_s, qint64(2000)}); // 0.2 yuan
    // -200000 is -20 yuan; with 1234.5 parsed from text the second group totals 1214.50, and the
    // grand total adds the first group's 0.30 to reach 1214.80.
    data.appendRow({u"婚车"_s, u"租车"_s, qint64(-200000)});
    data.appendRow({u"婚车"_s, u"装饰"_s, u"1234.5"_s}); // amounts may also come as text
    const RenderedReport rendered = LayoutReport(groupedReport(true), data);
    QCOMPARE(rendered.pages.size(), 1);
    const QStringList texts = rendered.pages.first().texts();
    // Drops the title at index 0 and the four footer texts, leaving per group its header, the
    // names, the sum and the count, then the summary label and total.
    const QStringList body = texts.mid(1, texts.size() - 5);
    QCOMPARE(body, QStringList({u"酒店"_s, u"订酒席"_s, u"订房间"_s, u"￥0.30"_s, u"2"_s, u"婚车"_s,
                                u"租车"_s, u"装饰"_s, u"￥1,214.50"_s, u"2"_s, u"合计："_s,
                                u"￥1,214.80"_s}));
}

void TestReportLayout::wrappedTextGrowsItsBand()
{
    Report report = plainReport();
    // A 20 mm wide field marked to wrap, so the long name needs several lines.
    report.detail.items = {ReportItem::field(u"NAME"_s, 5, 2, 20).wrapped()};
    TableDataSource data({u"NAME"_s});
    data.appendRow({u"一个很长很长很长很长很长很长很长很长很长的名字"_s});
    data.appendRow({u"短"_s});
    const RenderedReport rendered = LayoutReport(report, data);
    const ReportPage& page = rendered.pages.first();
    const PlacedItem* longName = page.find(u"一个很长很长很长很长很长很长很长很长很长的名字"_s);
    QVERIFY(longName->wordWrap);
    // The grown band ends where the wrapped item ends; the next row's item, 2 mm into its band,
    // therefore starts 2 mm below it.
    QVERIFY2(longName->mm.height() > kDetailMm, "the wrapped text needs several lines");
    // The next line starts under the grown band, not 10 mm lower.
    QCOMPARE(page.find(u"短"_s)->mm.top(), longName->mm.bottom() + 2);
}

void TestReportLayout::namePlatesPrintTwoToAPage_data()
{
    QTest::addColumn<int>("guests");
    QTest::addColumn<int>("pages");
    // Two 109.273 mm bands take 218.546 of the 266.7 mm between the margins, while a third would
    // need 327.819, so each further pair opens a page.
    QTest::newRow("one") << 1 << 1;
    QTest::newRow("two") << 2 << 1;
    QTest::newRow("three") << 3 << 2;
    QTest::newRow("four") << 4 << 2;
}

// A report without page header or footer whose tall detail band fits twice on a page.
void TestReportLayout::namePlatesPrintTwoToAPage()
{
    QFETCH(int, guests);
    QFETCH(int, pages);
    Report plates;
    plates.detail.heightMm = 109.273;
    ReportItem name = ReportItem::field(u"NAME"_s, 82.026, 66.411, 0, 28.956);
    name.font = ReportFont{72, true, false, true, QString()};
    plates.detail.items = {name};
    const RenderedReport rendered = LayoutReport(plates, namedRows(guests));
    QCOMPARE(rendered.pages.size(), pages);
    QCOMPARE(rendered.pages.first().texts().first(), u"嘉宾1"_s);
    // Without a page header the first plate starts at the 6.35 mm margin, so the second name sits
    // one band plus its 66.411 mm offset lower.
    if (guests > 1)
        QCOMPARE(rendered.pages.first().find(u"嘉宾2"_s)->mm.top(), 6.35 + 109.273 + 66.411);
}

void TestReportLayout::pictureIsStretchedIntoItsBox()
{
    // A 300 by 100 pixel one-bit image, whose 3:1 shape differs from the box it is given.
    QImage canvas(300, 100, QImage::Format_Mono);
    canvas.fill(1);
    Report chart;
    chart.orientation = QPageLayout::Landscape;
    chart.detail.heightMm = 191.294;
    chart.detail.items = {ReportItem::image(canvas, QRectF(4.763, 1.323, 254.794, 187.061))};
    TableDataSource oneRow({u"X"_s});
    // One empty row makes the detail band, and with it the picture, print exactly once.
    oneRow.appendRow({});
    const RenderedReport rendered = LayoutReport(chart, oneRow);
    QCOMPARE(rendered.pages.size(), 1);
    const QList<PlacedItem>& items = rendered.pages.first().items;
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first().kind, PlacedItem::Picture);
    // The box keeps its size and only moves by the margins; keepAspect being false and the
    // unchanged pixel size show the image is stretched to fill it.
    QCOMPARE(items.first().mm, QRectF(6.35 + 4.763, 6.35 + 1.323, 254.794, 187.061));
    QVERIFY(!items.first().keepAspect);
    QCOMPARE(items.first().picture.size(), QSize(300, 100));
}

void TestReportLayout::yuanText_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("text");
    // YuanText puts ￥ before the sign, groups thousands with commas and rounds to two places with
    // halves away from zero; an amount that rounds to zero prints without a minus.
    QTest::newRow("zero") << u"0"_s << u"￥0.00"_s;
    QTest::newRow("grouped thousands") << u"1234567.8"_s << u"￥1,234,567.80"_s;
    QTest::newRow("negative after the sign") << u"-20"_s << u"￥-20.00"_s;
    QTest::newRow("half a cent rounds away from zero") << u"0.005"_s << u"￥0.01"_s;
    QTest::newRow("negative half a cent") << u"-0.005"_s << u"￥-0.01"_s;
    QTest::newRow("rounds to nothing without a minus") << u"-0.004"_s << u"￥0.00"_s;
}

void TestReportLayout::yuanText()
{
    QFETCH(QString, amount);
    QFETCH(QString, text);
    // Money::parse is dereferenced directly, so every amount in the table must parse.
    QCOMPARE(YuanText(*Money::parse(amount)), text);
}

QTEST_MAIN(TestReportLayout)
#include "tst_reportlayout.moc"
