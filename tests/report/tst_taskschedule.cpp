// The task schedule "结婚事项进度安排表" printed from an account database: its lines, their
// order and formats, the filters, its pages, and the PDF it writes.
#include "PdfText.h"
#include "report/ReportFonts.h"
#include "report/ReportPainter.h"
#include "store/Schema.h"
#include "store/Statement.h"
#include "tasks/TaskScheduleReport.h"

#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// A fixed print date keeps the footer's date text the same on every run.
const QDate kPrintDate(2008, 4, 1);

// The page header's texts in print order, the title then six column headings; every page begins
// with them and bodyTexts skips exactly this many.
const QStringList kHeaderTexts = {
    u"结婚事项进度安排表"_s, u"婚礼事项"_s, u"预算金额(元)"_s, u"办事人"_s,
    u"开始日期"_s,           u"结束日期"_s, u"是否完成"_s};

// One TASK row as addTask inserts it.
struct TaskRow
{
    int id;
    QString name;
    QString budget; // yuan, as decimal text
    QString persons;
    // Empty begin or end dates are stored as NULL and print as empty texts.
    QString begin;
    QString end;
    int status;
    int defineId;
};

} // namespace

class TestTaskSchedule : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void linesFollowTheTaskSet();
    void filterChoosesTheTasks_data();
    void filterChoosesTheTasks();
    void longScheduleRepeatsHeaderAndFooter();
    void printsLandscapeWithTheTitleInPlace();
    void pdfEmbedsAChineseFontAndHoldsTheTexts();

private:
    void addTask(const TaskRow& task);
    void addFixtureTasks();
    QStringList bodyTexts(const RenderedReport& rendered, int page) const;

    // Connection named schedule, opened fresh for each test by init and dropped by cleanup.
    QSqlDatabase m_db;
};

void TestTaskSchedule::init()
{
    // Each test gets a new in-memory database, so tasks from one test never reach the next.
    m_db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"schedule"_s);
    m_db.setDatabaseName(u":memory:"_s);
    QVERIFY(m_db.open());
    Schema::Create(m_db);
}

void TestTaskSchedule::cleanup()
{
    m_db.close();
    // The handle is emptied before removeDatabase because Qt expects a connection to be out of use
    // when it is removed.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(u"schedule"_s);
}

void TestTaskSchedule::addTask(const TaskRow& task)
{
    Statement insert(m_db, u"INSERT INTO TASK (ID, NAME, BUDGET, PERSONS, BEGIN_DATE, END_DATE, "
                           u"STATUS, DEFINE_ID) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s);
    // The budget text goes through Money::parse, dereferenced without a check, so fixture amounts
    // must be valid decimals.
    insert.bind(task.id).bind(task.name).bind(*Money::parse(task.budget)).bind(task.persons);
    // Empty date texts become null values, while persons is bound as an empty string.
    insert.bind(task.begin.isEmpty() ? QVariant() : QVariant(task.begin));
    insert.bind(task.end.isEmpty() ? QVariant() : QVariant(task.end));
    insert.bind(task.status).bind(task.defineId).exec();
}

// Three tasks whose IDs run against catalogue order: one done, one with a negative amount.
void TestTaskSchedule::addFixtureTasks()
{
    addTask({1, u"预订婚宴酒店"_s, u"30000"_s, u"张三; 李四"_s, u"2008-03-01"_s, u"2008-03-15"_s, 1,
             5});
    // 5000.505 rounds half away from zero to ￥5,000.51 in the schedule.
    addTask({2, u"拍婚纱照"_s, u"5000.505"_s, u"王五"_s, u"2008-02-01"_s, u"2008-02-10"_s, 0, 2});
    // Task 3 has a negative budget and no persons or dates.
    addTask({3, u"退还定金"_s, u"-200"_s, QString(), QString(), QString(), 0, 9});
}

// The texts between the page header and the page footer.
QStringList TestTaskSchedule::bodyTexts(const RenderedReport& rendered, int page) const
{
    const QStringList texts = rendered.pages.at(page).texts();
    // Skips the header texts and leaves out the four footer texts at the end.
    return texts.mid(kHeaderTexts.size(), texts.size() - kHeaderTexts.size() - 4);
}

void TestTaskSchedule::linesFollowTheTaskSet()
{
    addFixtureTasks();
    const RenderedReport rendered = TaskScheduleReport::render(m_db, TaskFilter::All, kPrintDate);
    QCOMPARE(rendered.pages.size(), 1);
    const QStringList texts = rendered.pages.first().texts();
    QCOMPARE(texts.mid(0, kHeaderTexts.size()), kHeaderTexts);
    // In the set's own (ID) order, not in the catalogue order the grid sorts by.
    const QStringList expectedBody = {
        u"预订婚宴酒店"_s, u"￥30,000.00"_s, u"张三; 李四"_s, u"2008-03-01"_s, u"2008-03-15"_s,
        u"已完成"_s,       u"拍婚纱照"_s,    u"￥5,000.51"_s, u"王五"_s,       u"2008-02-01"_s,
        u"2008-02-10"_s,   u"待办"_s,        u"退还定金"_s,   u"￥-200.00"_s,  QString(),
        QString(),         QString(),        u"待办"_s};
    // Six texts per task: name, budget, persons, start, end and status, where status 1 prints 已完成
    // and 0 prints 待办; task 3's missing persons and dates print as empty texts.
    QCOMPARE(bodyTexts(rendered, 0), expectedBody);
    QCOMPARE(texts.mid(texts.size() - 4),
             QStringList({u"打印日期："_s, u"2008-04-01"_s, u"页数："_s, u"1"_s}));
    // Amounts stand right-aligned in their column.
    QVERIFY(rendered.pages.first().find(u"￥-200.00"_s)->alignment & Qt::AlignRight);
}

void TestTaskSchedule::filterChoosesTheTasks_data()
{
    QTest::addColumn<TaskFilter>("filter");
    QTest::addColumn<QStringList>("names");
    // Done keeps only the task with status 1, Open the two with status 0, each in ID order.
    QTest::newRow("全部") << TaskFilter::All
                          << QStringList{u"预订婚宴酒店"_s, u"拍婚纱照"_s, u"退还定金"_s};
    QTest::newRow("已办") << TaskFilter::Done << QStringList{u"预订婚宴酒店"_s};
    QTest::newRow("未办") << TaskFilter::Open << QStringList{u"拍婚纱照"_s, u"退还定金"_s};
}

void TestTaskSchedule::filterChoosesTheTasks()
{
    QFETCH(TaskFilter, filter);
    QFETCH(QStringList, names);
    addFixtureTasks();
    const RenderedReport rendered = TaskScheduleReport::render(m_db, filter, kPrintDate);
    const QStringList body = bodyTexts(rendered, 0);
    QStringList printedNames;
    for (int i = 0; i < body.size(); i += 6) // six columns per task
        printedNames.append(body.at(i));
    QCOMPARE(printedNames, names);
}

void TestTaskSchedule::longScheduleRepeatsHeaderAndFooter()
{
    constexpr int kTasks = 60;
    // Sixty tasks of 100 yuan with IDs 1 to 60, more than one landscape page holds.
    for (int i = 1; i <= kTasks; ++i)
        addTask({i, u"事项%1"_s.arg(i), u"100"_s, QString(), QString(), QString(), 0, i});
    const RenderedReport rendered = TaskScheduleReport::render(m_db, TaskFilter::All, kPrintDate);
    QVERIFY(rendered.pages.size() > 1);
    QStringList printedNames;
    for (int page = 0; page < rendered.pages.size(); ++page) {
        const QStringList texts = rendered.pages.at(page).texts();
        QCOMPARE(texts.mid(0, kHeaderTexts.size()), kHeaderTexts);
        // Each page ends with the page label and its one-based number.
        QCOMPARE(texts.last(), QString::number(page + 1));
        QCOMPARE(texts.at(texts.size() - 2), u"页数："_s);
        const QStringList body = bodyTexts(rendered, page);
        for (int i = 0; i < body.size(); i += 6)
            printedNames.append(body.at(i));
        // Nothing is printed into the footer's room at the bottom margin.
        for (const PlacedItem& item : rendered.pages.at(page).items) {
            // Only the task names are checked; each must end no lower than the top of the page
            // label.
            if (item.text.startsWith(u"事项"_s))
                QVERIFY(item.mm.bottom() <= rendered.pages.at(page).find(u"页数："_s)->mm.top());
        }
    }
    // Across all pages every task appears once and in ID order, so none is lost or repeated at a
    // page break.
    QCOMPARE(printedNames.size(), kTasks);
    for (int i = 0; i < kTasks; ++i)
        QCOMPARE(printedNames.at(i), u"事项%1"_s.arg(i + 1));
}

void TestTaskSchedule::printsLandscapeWithTheTitleInPlace()
{
    addFixtureTasks();
    const RenderedReport rendered = TaskScheduleReport::render(m_db, TaskFilter::All, kPrintDate);
    QVERIFY(rendered.isLandscape());
    // Tenths and hundredths of a millimetre are rounded so the 279.4 mm width and the 6.35 mm
    // margin compare as integers.
    QCOMPARE(qRound(rendered.paperMm().width() * 10), 2794);
    QCOMPARE(qRound(rendered.layout.margins(QPageLayout::Millimeter).left() * 100), 635);
    const PlacedItem* title = rendered.pages.first().find(u"结婚事项进度安排表"_s);
    // The title stands 85.7 mm into its band, plus the left margin.
    QCOMPARE(title->mm.left(), 6.35 + 85.7);
    QCOMPARE(title->font.pointSize, 20.0);
    QVERIFY(title->font.bold && title->font.italic);
}

void TestTaskSchedule::pdfEmbedsAChineseFontAndHoldsTheTexts()
{
    if (!HavePdfTools())
        QSKIP("pdftotext and pdffonts (poppler-utils) are not installed");
    addFixtureTasks();
    const RenderedReport rendered = TaskScheduleReport::render(m_db, TaskFilter::All, kPrintDate);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"schedule.pdf"_s);
    QVERIFY(WriteReportPdf(rendered, path));

    const QString fonts = PdfFonts(path);
    const QString family = ReportFontFamily(false).remove(u' ');
    // pdffonts lists PostScript font names, which carry no spaces, so the family is matched
    // without them and its first line must show the embedded flag.
    const QStringList fontLines = fonts.split(u'\n').filter(family, Qt::CaseInsensitive);
    QVERIFY2(!fontLines.isEmpty(), qPrintable(fonts));
    QVERIFY2(fontLines.first().contains(u" yes "_s), qPrintable(fonts)); // embedded

    const QString text = PdfText(path);
    QCOMPARE(text.count(u'\f'), 1); // one page
    const QStringList expected = {u"结婚事项进度安排表"_s,
                                  u"预算金额(元)"_s,
                                  u"是否完成"_s,
                                  u"拍婚纱照"_s,
                                  u"预订婚宴酒店"_s,
                                  u"张三; 李四"_s,
                                  u"￥30,000.00"_s,
                                  u"￥-200.00"_s,
                                  u"已完成"_s,
                                  u"待办"_s,
                                  u"打印日期："_s,
                                  u"2008-04-01"_s,
                                  u"页数："_s};
    for (const QString& printed : expected)
        QVERIFY2(text.contains(printed), qPrintable(printed + u" missing from\n"_s + text));
    // The PDF keeps the ID order: task 1's line comes before task 2's.
    QVERIFY(text.indexOf(u"预订婚宴酒店"_s) < text.indexOf(u"拍婚纱照"_s));
}

QTEST_MAIN(TestTaskSchedule)
#include "tst_taskschedule.moc"
