// The guest list, the ledger and the name plates as printed: their texts and order, the code
// texts of the printouts, the ledger's total, plates two to a page in the Kai face, and the
// PDFs they write.
#include "GuestFixture.h"
#include "PdfText.h"
#include "guests/GuestReports.h"
#include "report/ReportPainter.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Fixed print date, so the footer text compared in the guest list does not depend on the day the
// run happens.
const QDate kPrintDate(2008, 4, 1);

// Gathers the texts of every page in page order, so a caller can count or search all printed
// strings of a report at once.
QStringList allTexts(const RenderedReport& report)
{
    QStringList texts;
    for (const ReportPage& page : report.pages)
        texts += page.texts();
    return texts;
}

// The texts printed on the line of the item showing text (within 3 mm up or down), left to
// right.
QStringList lineOf(const ReportPage& page, const QString& text)
{
    // Without the anchor there is no line to read, so the empty list fails the caller's comparison
    // instead of dereferencing a null pointer.
    const PlacedItem* anchor = page.find(text);
    if (!anchor)
        return {};
    QList<const PlacedItem*> line;
    for (const PlacedItem& item : page.items) {
        // Only text items count. The anchor itself passes the 3 mm test with a difference of zero,
        // so it is always part of its own line.
        if (item.kind == PlacedItem::Text && qAbs(item.mm.top() - anchor->mm.top()) < 3)
            line.append(&item);
    }
    // Sorting by left edge turns placement order into reading order, which is what the expected
    // lists spell out.
    std::sort(line.begin(), line.end(),
              [](const PlacedItem* a, const PlacedItem* b) { return a->mm.left() < b->mm.left(); });
    QStringList texts;
    for (const PlacedItem* item : line) {
        // Empty cells are dropped, so a column that prints nothing leaves no gap: 李四's line in the
        // guest list is just his name and 其他.
        if (!item->text.isEmpty())
            texts.append(item->text);
    }
    return texts;
}

// Writes the report as a PDF under the fixture's path and returns its extracted text. A failed
// write gives an empty string, which makes every later contains() check fail and show an empty
// dump.
QString pdfOf(const GuestFixture& fixture, const RenderedReport& report, const QString& name)
{
    const QString path = fixture.path(name);
    if (!WriteReportPdf(report, path))
        return QString();
    return PdfText(path);
}

} // namespace

class TestGuestReports : public QObject
{
    Q_OBJECT

private slots:
    void guestListPrintsCodesAsTexts();
    void ledgerPrintsSidesAndTheTotal();
    void platePages_data();
    void platePages();
    void platesUseTheKaiFaceAndFitLongNames();
    void pdfsHoldTheTexts();
};

void TestGuestReports::guestListPrintsCodesAsTexts()
{
    GuestFixture fixture;
    // 王五 is added first yet must print second, since the list orders by pinyin.
    fixture.addGuest(u"王五"_s, 1, 3, 1, u"139"_s, u"w@x.cn"_s);
    fixture.addGuest(u"李四"_s, 2, 0, 7);
    const RenderedReport report = GuestListReport::render(fixture.db(), kPrintDate);
    // Two guests fit on one page, so the footer's page count checked below is 1.
    QCOMPARE(report.pages.size(), 1);
    const ReportPage& page = report.pages.first();
    for (const QString& caption :
         {u"客人名单"_s, u"姓名"_s, u"关系"_s, u"是否参加"_s, u"电话"_s, u"Email"_s})
        QVERIFY2(page.find(caption), qPrintable(caption));
    // Pinyin order: 李四 above 王五; 王五's line shows his codes as texts, 李四's empty relation
    // prints 其他 and his unknown attendance nothing.
    QVERIFY(page.find(u"李四"_s)->mm.top() < page.find(u"王五"_s)->mm.top());
    // Relation 3 prints as 同学 and attendance 1 as 赴约. The side code 1 leaves no text on this line.
    QCOMPARE(lineOf(page, u"王五"_s),
             (QStringList{u"王五"_s, u"同学"_s, u"赴约"_s, u"139"_s, u"w@x.cn"_s}));
    QCOMPARE(lineOf(page, u"李四"_s), (QStringList{u"李四"_s, u"其他"_s}));
    for (const QString& text : {u"打印日期："_s, u"2008-04-01"_s, u"页数："_s, u"1"_s})
        QVERIFY2(page.find(text), qPrintable(text));
}

void TestGuestReports::ledgerPrintsSidesAndTheTotal()
{
    GuestFixture fixture;
    // Side 1 and relation 5 must print as 新郎 and 朋友.
    fixture.addGift(u"李四"_s, u"200"_s, 1, 5);
    fixture.addGift(u"王五"_s, u"100.5"_s, 9, 3);
    const RenderedReport report = CashLedgerReport::render(fixture.db(), kPrintDate);
    const ReportPage& page = report.pages.first();
    for (const QString& caption : {u"客人红包"_s, u"姓名"_s, u"所属"_s, u"关系"_s, u"红包金额"_s})
        QVERIFY2(page.find(caption), qPrintable(caption));
    // Side 9 prints nothing: 王五's line holds his name, relation and amount only.
    QCOMPARE(lineOf(page, u"李四"_s),
             (QStringList{u"李四"_s, u"新郎"_s, u"朋友"_s, u"￥200.00"_s}));
    // Amounts print with a yuan sign and two decimals: 100.5 becomes ￥100.50.
    QCOMPARE(lineOf(page, u"王五"_s), (QStringList{u"王五"_s, u"同学"_s, u"￥100.50"_s}));
    // The total prints without sign or padding: 200 + 100.5 gives 300.5.
    QCOMPARE(lineOf(page, u"红包金额合计："_s), (QStringList{u"红包金额合计："_s, u"300.5"_s}));
    // The total and the amounts share one right edge.
    QCOMPARE(page.find(u"300.5"_s)->mm.right(), page.find(u"￥200.00"_s)->mm.right());
}

void TestGuestReports::platePages_data()
{
    QTest::addColumn<int>("guests");
    QTest::addColumn<int>("pages");
    // Two plates go on a page, so the page count rounds up: (n + 1) / 2 gives 1, 1, 2 and 2 for 1
    // to 4 guests.
    for (int n = 1; n <= 4; ++n)
        QTest::addRow("%d guests", n) << n << (n + 1) / 2;
}

void TestGuestReports::platePages()
{
    QFETCH(int, guests);
    QFETCH(int, pages);
    GuestFixture fixture;
    QList<qint64> ids;
    for (int i = 0; i < guests; ++i)
        ids.append(fixture.addGuest(u"客人"_s + QString::number(i)));
    // A guest outside ids, to check that only the chosen ids get plates.
    fixture.addGuest(u"未选"_s);
    QCOMPARE(NamePlateReport::pageCount(guests), pages);
    QCOMPARE(NamePlateReport::announcement(guests),
             u"共生成"_s + QString::number(pages) + u"页，每页打印2个名牌，点击确定开始预览!"_s);
    const RenderedReport report = NamePlateReport::render(fixture.db(), ids);
    QCOMPARE(report.pages.size(), pages);
    QVERIFY(!allTexts(report).contains(u"未选"_s));
    // One text per plate and nothing else on the pages: each plate prints just its guest's name.
    QCOMPARE(allTexts(report).size(), guests);
}

void TestGuestReports::platesUseTheKaiFaceAndFitLongNames()
{
    // The face depends on the fonts installed. Without it the family checks below would compare
    // against an empty name.
    if (NamePlateReport::kaiFamily().isEmpty())
        QSKIP("no Kai face installed (fonts-arphic-ukai)");
    GuestFixture fixture;
    const qint64 shortName = fixture.addGuest(u"张三"_s);
    // A name long enough that the plate must shrink it below the 72 points the short name gets.
    const qint64 longName = fixture.addGuest(u"欧阳娜娜的爱人的朋友的小孩"_s);
    const RenderedReport report = NamePlateReport::render(fixture.db(), {shortName, longName});
    const ReportPage& page = report.pages.first();
    const PlacedItem* zhang = page.find(u"张三"_s);
    const PlacedItem* ouyang = page.find(u"欧阳娜娜的爱人的朋友的小孩"_s);
    QVERIFY(zhang && ouyang);
    QCOMPARE(zhang->font.family, NamePlateReport::kaiFamily());
    QVERIFY(zhang->font.bold);
    QCOMPARE(zhang->font.pointSize, 72.0);
    QVERIFY(ouyang->font.pointSize < 72.0);
    QVERIFY(zhang->alignment & Qt::AlignHCenter);
}

void TestGuestReports::pdfsHoldTheTexts()
{
    if (!HavePdfTools())
        QSKIP("pdftotext and pdffonts (poppler-utils) are not installed");
    GuestFixture fixture;
    // Relation 5 and attendance 2 must show as 朋友 and 待定 in the list PDF.
    const qint64 id = fixture.addGuest(u"张三"_s, 1, 5, 2, u"13800138000"_s);
    fixture.addGift(u"李四"_s, u"200"_s, 2, 2);
    // Two gifts from the same person: the ledger must sum them to 300.5.
    fixture.addGift(u"李四"_s, u"100.5"_s, 2, 2);

    const QString list =
        pdfOf(fixture, GuestListReport::render(fixture.db(), kPrintDate), u"list.pdf"_s);
    for (const QString& text :
         {u"客人名单"_s, u"张三"_s, u"朋友"_s, u"待定"_s, u"13800138000"_s, u"打印日期："_s})
        QVERIFY2(list.contains(text), qPrintable(text + u" missing in:\n"_s + list));

    const QString ledger =
        pdfOf(fixture, CashLedgerReport::render(fixture.db(), kPrintDate), u"ledger.pdf"_s);
    for (const QString& text :
         {u"客人红包"_s, u"李四"_s, u"新娘"_s, u"亲戚"_s, u"红包金额合计："_s, u"300.5"_s})
        QVERIFY2(ledger.contains(text), qPrintable(text + u" missing in:\n"_s + ledger));

    const QString platesPath = fixture.path(u"plates.pdf"_s);
    // The plates PDF is written directly, so a failed write fails here outright rather than
    // showing up as a missing text.
    QVERIFY(WriteReportPdf(NamePlateReport::render(fixture.db(), {id}), platesPath));
    QVERIFY(PdfText(platesPath).contains(u"张三"_s));
    // The font check runs only when a Kai face is installed; otherwise only the plate's text is
    // checked.
    if (!NamePlateReport::kaiFamily().isEmpty())
        QVERIFY2(PdfFonts(platesPath).contains(u"UKai"_s) ||
                     PdfFonts(platesPath).contains(u"Kai"_s),
                 qPrintable(PdfFonts(platesPath)));
}

QTEST_MAIN(TestGuestReports)
#include "tst_guestreports.moc"
