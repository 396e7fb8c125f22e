// The seating printouts: both seating lists "嘉宾坐席安排表" (their rows, order and texts, read
// back from the PDF) and the seating chart (its rectangle, its picture and its page).
#include "PdfText.h"
#include "SeatingFixture.h"
#include "guests/DeskItems.h"
#include "guests/SeatingReports.h"
#include "guests/TFormDesk.h"
#include "report/ReportPainter.h"

#include <QApplication>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Every render gets this fixed print date, so the footer is the same on each run and listsToPdf
// can look for it in the extracted text.
const QDate kPrintDate(2008, 4, 1);

// The detail lines of a rendered list: each row's texts joined by "|", in print order.
QStringList detailLines(const RenderedReport& report)
{
    // Lines of all pages are appended in page order, so a list that runs over several pages reads
    // as one sequence.
    QStringList lines;
    for (const ReportPage& page : report.pages) {
        QList<const PlacedItem*> items;
        for (const PlacedItem& item : page.items) {
            // Below the page header and above the footer.
            if (item.kind == PlacedItem::Text && item.mm.top() > 46 && item.mm.top() < 250)
                items << &item;
        }
        // Items with equal tops end in no fixed order here, as std::sort is not stable; the later
        // sort by left within each row gives each line a fixed field order.
        std::sort(items.begin(), items.end(), [](const PlacedItem* a, const PlacedItem* b) {
            return a->mm.top() < b->mm.top();
        });
        // The fields of one line stand within 2 mm of each other.
        QList<QList<const PlacedItem*>> rows;
        for (const PlacedItem* item : items) {
            // The distance is measured from the row's first item, not its last: tops 50.0, 51.5
            // and 52.5 make one row, while 50.0, 51.5 and 53.0 split at 53.0, as 53.0 − 50.0 = 3
            // exceeds 2.
            if (rows.isEmpty() || item->mm.top() - rows.last().first()->mm.top() > 2)
                rows.append(QList<const PlacedItem*>());
            rows.last().append(item);
        }
        for (auto& row : rows) {
            // Left to right is column order, so each joined line lists its fields in the same
            // order as captionsLeftToRight returns the captions.
            std::sort(row.begin(), row.end(), [](const PlacedItem* a, const PlacedItem* b) {
                return a->mm.left() < b->mm.left();
            });
            QStringList texts;
            for (const PlacedItem* item : row)
                texts << item->text;
            lines << texts.join(u'|');
        }
    }
    return lines;
}

// The column captions of the first page's header, left to right, under the title.
QStringList captionsLeftToRight(const RenderedReport& report)
{
    // The band from 30 to 46 mm ends where detailLines' band begins, so no text is taken as both
    // caption and detail; a text whose top is exactly 46 mm falls in neither.
    QList<const PlacedItem*> captions;
    for (const PlacedItem& item : report.pages.first().items) {
        if (item.kind == PlacedItem::Text && item.mm.top() > 30 && item.mm.top() < 46)
            captions << &item;
    }
    std::sort(captions.begin(), captions.end(),
              [](const PlacedItem* a, const PlacedItem* b) { return a->mm.left() < b->mm.left(); });
    QStringList texts;
    for (const PlacedItem* item : captions)
        texts << item->text;
    return texts;
}

// Puts guests 1 to 3 at table 1, two of them with the same name and phone, guest 5 at table 2,
// guest 4 at desk 0 and guest 6 at desk 8, which has no row; table 0 exists too, and listByTable
// expects no line for it.
void seatTheTwins(SeatingFixture& f)
{
    // Table 0 has the same id an unseated guest's desk holds, so the list tests also check that
    // guests with desk 0 print as unseated rather than under this table.
    f.desk(0, u"90"_s, 416, 32);
    f.desk(1, u"父母桌"_s, 250, 180);
    f.desk(2, u"同学桌"_s, 450, 180);
    f.guest(1, u"张三"_s, 1, 1, 1, 1, u"13800000001"_s);
    f.guest(2, u"张三的小孩"_s, 1, 1, 1, 1, u"13800000001"_s);
    f.guest(3, u"张三的小孩"_s, 1, 1, 1, 1, u"13800000001"_s);
    f.guest(4, u"王五"_s, 0, 1, 3, 1, u"13900000002"_s);
    f.guest(5, u"李四"_s, 2, 1, 3, 1, u"13700000003"_s);
    f.guest(6, u"赵六"_s, 8, 1, 3, 1, u"13600000004"_s); // his table is gone
}

} // namespace

class TestSeatingPrint : public QObject
{
    Q_OBJECT

private slots:
    void listByTable();
    void listByGuest();
    void listsToPdf_data();
    void listsToPdf();
    void chartRectangle_data();
    void chartRectangle();
    void chartPicturePrintsLandscape();
};

void TestSeatingPrint::listByTable()
{
    SeatingFixture f;
    seatTheTwins(f);
    const RenderedReport report = RenderSeatingList(f.db(), SeatingOrder::ByTable, kPrintDate);
    // Ordered by table text, then name, both in pinyin; the twins both print; unseated once
    // each, never under the stage.
    QCOMPARE(detailLines(report),
             (QStringList{u"父母桌|张三|13800000001"_s, u"父母桌|张三的小孩|13800000001"_s,
                          u"父母桌|张三的小孩|13800000001"_s, u"同学桌|李四|13700000003"_s,
                          u"暂未安排座位|王五|13900000002"_s, u"暂未安排座位|赵六|13600000004"_s}));
    // In the by-table list the table caption comes first, matching the field order of its detail
    // lines.
    QCOMPARE(captionsLeftToRight(report), (QStringList{u"桌子"_s, u"嘉宾姓名"_s, u"电话"_s}));
    QVERIFY(report.pages.first().find(u"嘉宾坐席安排表"_s));
}

void TestSeatingPrint::listByGuest()
{
    SeatingFixture f;
    seatTheTwins(f);
    const RenderedReport report = RenderSeatingList(f.db(), SeatingOrder::ByGuest, kPrintDate);
    const QStringList lines = detailLines(report);
    // Six lines for six guests: the two rows with the same name and phone are not merged. Only
    // content and count are checked here, not order.
    QCOMPARE(lines.size(), 6);
    QVERIFY(lines.contains(u"李四|13700000003|请就座于:同学桌"_s));
    QVERIFY(lines.contains(u"王五|13900000002|暂未安排座位"_s));
    QCOMPARE(lines.count(u"张三的小孩|13800000001|请就座于:父母桌"_s), 2);
    QCOMPARE(captionsLeftToRight(report), (QStringList{u"嘉宾姓名"_s, u"电话"_s, u"桌子"_s}));
}

void TestSeatingPrint::listsToPdf_data()
{
    QTest::addColumn<SeatingOrder>("order");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("by table") << SeatingOrder::ByTable
                              << QStringList{u"同学桌"_s, u"父母桌"_s, u"暂未安排座位"_s};
    QTest::newRow("by guest") << SeatingOrder::ByGuest
                              << QStringList{u"请就座于:同学桌"_s, u"请就座于:父母桌"_s,
                                             u"暂未安排座位"_s};
}

void TestSeatingPrint::listsToPdf()
{
    QFETCH(SeatingOrder, order);
    QFETCH(QStringList, texts);
    // Skips before building the fixture, so nothing is written when the tools are missing.
    if (!HavePdfTools())
        QSKIP("pdftotext and pdffonts (poppler-utils) are not installed");
    SeatingFixture f;
    seatTheTwins(f);
    const QString path = f.dir() + u"/list.pdf"_s;
    QVERIFY(WriteReportPdf(RenderSeatingList(f.db(), order, kPrintDate), path));
    const QString text = PdfText(path);
    // Each string is only searched for as a substring of the extracted text, so its place on the
    // page is not checked.
    for (const QString& expected :
         texts + QStringList{u"嘉宾坐席安排表"_s, u"嘉宾姓名"_s, u"电话"_s, u"13800000001"_s,
                             u"打印日期："_s, u"2008-04-01"_s, u"页数："_s}) {
        QVERIFY2(text.contains(expected), qPrintable(expected));
    }
    QCOMPARE(text.count(u"张三的小孩"_s), 2);
}

void TestSeatingPrint::chartRectangle_data()
{
    QTest::addColumn<QList<QPoint>>("positions");
    QTest::addColumn<QRect>("rect");
    // The expected rectangles follow one rule: left is the least x, top the least y minus 30,
    // right the greatest x plus 299 and bottom the greatest y plus 129, with left and top held at
    // 0 or more; e.g. (100, 50), (700, 350), (400, 200) give (100, 20) to (999, 479).
    QTest::newRow("spread out") << QList<QPoint>{{100, 50}, {700, 350}, {400, 200}}
                                << QRect(QPoint(100, 20), QPoint(999, 479));
    QTest::newRow("top 20 starts at the edge")
        << QList<QPoint>{{100, 20}, {700, 350}} << QRect(QPoint(100, 0), QPoint(999, 479));
    QTest::newRow("negative drawn at 0")
        << QList<QPoint>{{-60, -10}, {200, 100}} << QRect(QPoint(0, 0), QPoint(499, 229));
    // With no tables the area is a 300 by 130 rectangle at the origin.
    QTest::newRow("empty") << QList<QPoint>{} << QRect(0, 0, 300, 130);
}

void TestSeatingPrint::chartRectangle()
{
    QFETCH(QList<QPoint>, positions);
    QFETCH(QRect, rect);
    SeatingFixture f;
    for (int i = 0; i < positions.size(); ++i)
        f.desk(i, u"桌"_s, positions[i].x(), positions[i].y());
    QCOMPARE(SeatingChartRect(f.db()), rect);
}

void TestSeatingPrint::chartPicturePrintsLandscape()
{
    SeatingFixture f;
    f.desk(0, u"90"_s, 400, 50);
    f.desk(1, u"父母桌"_s, 100, 200);
    f.desk(2, u"好友桌"_s, 700, 350);
    f.guest(1, u"张三"_s, 1);
    TFormDesk desk(f.db());
    desk.resize(1200, 760);
    desk.show();
    desk.Prepare();
    // Links are never part of the picture, even under the mouse.
    QWidget* viewport = desk.view()->viewport();
    // Scene point (105, 205) lies 5 units right of and below table 1's position (100, 200).
    const QPoint over = desk.view()->mapFromScene(QPointF(105, 205));
    QMouseEvent move(QEvent::MouseMove, over, viewport->mapToGlobal(over), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers the move at once, so its effect can be checked on the next line.
    QApplication::sendEvent(viewport, &move);
    QVERIFY(desk.tableItem(1)->link(u"SetUrl1"_s)->isVisible());

    const QImage chart = desk.CaptureChart();
    const QRect area = SeatingChartRect(f.db()); // (100, 20) to (1000, 480)
    // Captured at three times plan scale: the 900 by 460 area gives a 2700 by 1380 image.
    QCOMPARE(chart.size(), area.size() * 3);
    QVERIFY(desk.tableItem(1)->link(u"SetUrl1"_s)->isVisible());
    // Table 1's picture is drawn at its place: its cloth's red rim crosses the middle row.
    auto pixelAt = [&](QPointF plan) {
        // Plan points become pixels by taking off the area's top left and scaling by 3; e.g. (105,
        // 40) gives ((105 − 100) × 3, (40 − 20) × 3) = (15, 60).
        return chart.pixelColor(((plan - QPointF(area.topLeft())) * 3).toPoint());
    };
    QCOMPARE(pixelAt(QPointF(105, 40)), QColor(Qt::white)); // above table 1, nothing drawn
    bool rim = false;
    // The scan walks plan row y = 250, pixel row (250 − 20) × 3 = 690, from x = 100 to 199, and
    // stops at the first strongly red pixel.
    for (int x = 100; x < 200 && !rim; ++x)
        rim = pixelAt(QPointF(x, 250)).red() > 150 && pixelAt(QPointF(x, 250)).green() < 100;
    QVERIFY(rim);

    const RenderedReport report = RenderSeatingChart(chart);
    QVERIFY(report.isLandscape());
    QCOMPARE(report.pages.size(), 1);
    QCOMPARE(report.pages[0].items.size(), 1);
    const PlacedItem& picture = report.pages[0].items[0];
    QCOMPARE(picture.kind, PlacedItem::Picture);
    QCOMPARE(picture.mm.size(), QSizeF(254.794, 187.061));
    QVERIFY(picture.keepAspect); // round tables print round
    // The in-memory checks above run even when the PDF tools are missing; only the file checks
    // below are skipped.
    if (!HavePdfTools())
        QSKIP("pdftotext (poppler-utils) is not installed");
    const QString path = f.dir() + u"/chart.pdf"_s;
    QVERIFY(WriteReportPdf(report, path));
    QVERIFY(PdfText(path).trimmed().isEmpty()); // a picture alone, no header or footer
    const QString info = RunPdfTool(u"pdfinfo"_s, {path});
    // pdfinfo gives the page size in points: 792 by 612 is Letter laid on its side.
    QVERIFY2(info.contains(u"792 x 612"_s), qPrintable(info)); // landscape Letter
}

QTEST_MAIN(TestSeatingPrint)
#include "tst_seatingprint.moc"
