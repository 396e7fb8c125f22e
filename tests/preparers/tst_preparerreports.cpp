// The two preparer printouts, read back from the PDF they write, and the pinyin order that
// grids and printouts share.
#include "PdfText.h"
#include "PreparerFixture.h"
#include "report/ReportPainter.h"
#include "store/Collation.h"
#include "tasks/PreparerReports.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

// Each slot builds its own PreparerFixture, so no test sees rows written by another.
class TestPreparerReports : public QObject
{
    Q_OBJECT

private slots:
    void pinyinOrderInSqlAndInMemory();
    void preparerListInPinyinOrder();
    void assignmentSheetGroupsByPreparer();

private:
    static QString pdfOf(const RenderedReport& report);
    QTemporaryDir m_dir;
};

// Writes the report to a temporary PDF, reads its text back with PdfText, then deletes the file.
// The process id plus a rising counter keeps names apart, e.g. preparers-4711-1.pdf and then
// preparers-4711-2.pdf. A failed write returns an empty string, which each caller checks with
// QVERIFY2.
QString TestPreparerReports::pdfOf(const RenderedReport& report)
{
    static int serial = 0;
    const QString path = QDir::temp().filePath(
        u"preparers-%1-%2.pdf"_s.arg(QCoreApplication::applicationPid()).arg(++serial));
    if (!WriteReportPdf(report, path))
        return QString();
    const QString text = PdfText(path);
    // The file is removed only after its text has been extracted.
    QFile::remove(path);
    return text;
}

void TestPreparerReports::pinyinOrderInSqlAndInMemory()
{
    PreparerFixture f;
    const QStringList names = {u"张三"_s, u"王五"_s, u"李四"_s, u"阿明"_s, u"Zoe"_s};
    for (int i = 0; i < names.size(); ++i)
        f.addPerson(i + 1, names.at(i));
    // The PINYIN collation is used directly in SQL here, and the result is compared below with
    // PinyinLess, so the SQL order and the in-memory order must agree element for element, Latin
    // names included.
    Statement s(f.db(), u"SELECT NAME FROM PERSON ORDER BY NAME COLLATE PINYIN"_s);
    QStringList sorted;
    for (s.exec(); s.next();)
        sorted.append(s.text(0));
    // 阿 (a) < 李 (li) < 王 (wang) < 张 (zhang); Latin letters sort among the pinyin.
    QCOMPARE(sorted.indexOf(u"阿明"_s), sorted.indexOf(u"李四"_s) - 1);
    QVERIFY(sorted.indexOf(u"李四"_s) < sorted.indexOf(u"王五"_s));
    QVERIFY(sorted.indexOf(u"王五"_s) < sorted.indexOf(u"张三"_s));
    QStringList inMemory = names;
    // The unsorted insertion order is sorted here, not the SQL result, so the comparison that
    // follows can fail.
    std::sort(inMemory.begin(), inMemory.end(), PinyinLess);
    QCOMPARE(inMemory, sorted);
}

void TestPreparerReports::preparerListInPinyinOrder()
{
    // pdftotext is needed to read the PDF back; without it the test is skipped rather than failed.
    if (!HavePdfTools())
        QSKIP("poppler-utils (pdftotext) is not installed");
    PreparerFixture f;
    // The second person has an empty EMAIL, so the list is checked with one row that lacks an
    // address. The print date is passed in, so the printed date is fixed.
    f.exec(u"INSERT INTO PERSON (ID, NAME, MOBILE, EMAIL) VALUES "
           "(1, '张三', '13900000001', 'zhang@example.com'), (2, '李四', '13900000002', '')");
    const QString text = pdfOf(PreparerListReport::render(f.db(), QDate(2008, 4, 1)));
    QVERIFY2(!text.isEmpty(), "no PDF text");
    for (const QString& expected :
         {u"婚礼筹备人员名单"_s, u"姓名"_s, u"手机号"_s, u"Email"_s, u"13900000001"_s,
          u"zhang@example.com"_s, u"打印日期："_s, u"2008-04-01"_s, u"页数："_s})
        QVERIFY2(text.contains(expected), qPrintable(expected));
    // 李 (li) before 张 (zhang) shows pinyin order rather than ID order, because 张三 has the lower
    // ID.
    QVERIFY(text.indexOf(u"李四"_s) < text.indexOf(u"张三"_s));
}

void TestPreparerReports::assignmentSheetGroupsByPreparer()
{
    if (!HavePdfTools())
        QSKIP("poppler-utils (pdftotext) is not installed");
    PreparerFixture f;
    // Two preparers named 张三 stay two groups; 李四 comes first in pinyin order.
    f.addPerson(1, u"张三"_s);
    f.addPerson(2, u"李四"_s);
    f.addPerson(3, u"张三"_s);
    // Person 1 holds task 1, person 3 holds task 2, and person 2 has two rows for task 3.
    f.exec(u"INSERT INTO DISPATCH (ID, TASK_ID, PERSON_ID) VALUES (1, 1, 1), (2, 2, 3), "
           "(3, 3, 2), (4, 3, 2)");
    const RenderedReport rendered = AssignmentSheetReport::render(f.db(), QDate(2008, 4, 1));
    const QString text = pdfOf(rendered);
    QVERIFY2(!text.isEmpty(), "no PDF text");
    for (const QString& expected : {u"人员分工表"_s, u"人员"_s, u"事项"_s, u"2008-04-01"_s})
        QVERIFY2(text.contains(expected), qPrintable(expected));
    // A name is printed once per group, so the two 张三 count twice and 李四 counts once despite its
    // two rows.
    QCOMPARE(text.count(u"张三"_s), 2);
    QCOMPARE(text.count(u"李四"_s), 1);
    // A pair with two rows prints its task once.
    QCOMPARE(text.count(u"预订酒店"_s), 1);
    // The chain of positions checks that each task comes after its own preparer's name and before
    // the next group's name.
    const int li = text.indexOf(u"李四"_s);
    const int firstZhang = text.indexOf(u"张三"_s);
    const int secondZhang = text.indexOf(u"张三"_s, firstZhang + 1);
    QVERIFY(li < text.indexOf(u"预订酒店"_s));
    QVERIFY(text.indexOf(u"预订酒店"_s) < firstZhang);
    QVERIFY(firstZhang < text.indexOf(u"购买婚戒"_s));
    QVERIFY(text.indexOf(u"购买婚戒"_s) < secondZhang);
    QVERIFY(secondZhang < text.indexOf(u"拍婚纱照"_s));
}

QTEST_MAIN(TestPreparerReports)
#include "tst_preparerreports.moc"
