// Guests through spreadsheets: CSV and XLSX round trips (export, import into an empty account,
// the same rows), a GBK CSV, titles in English, the preview's skipped rows, a file without a
// name column, a damaged XLSX and a file that is no spreadsheet (nothing written).
#include "GuestFixture.h"
#include "base/Gbk.h"
#include "guests/GuestSpreadsheet.h"

#include <QFile>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Writes raw bytes to path, replacing what was there, so a file's encoding or content can be
// chosen byte for byte.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

void fillGuests(GuestFixture& fixture)
{
    // Five rows in all: 张三 with his two companions, 李四 and 王五. This is the count roundTrip expects
    // the import to add.
    GuestStore store(fixture.db());
    // The tel keeps a leading zero, which an export must carry as text for the round trip to
    // compare equal.
    store.addGuest(MakeGuest(u"张三"_s, 1, 3, 1, u"013800138000"_s, u"zhang@example.cn"_s),
                   {MakeGuest(u"张三的爱人"_s, 1, 3, 1), MakeGuest(u"张三的小孩"_s, 1, 3, 2)});
    // A name holding a comma and double quotes, so the CSV writer must quote and escape it.
    store.addGuest(MakeGuest(u"李四, \"小李\""_s, 2, 5, 3, u"+86 21 5555"_s));
    store.addGuest(MakeGuest(u"王五"_s));
    // PEOPLE is set through SQL so that one row carries a count of 3, proving that this column
    // survives the trip.
    Statement(fixture.db(), u"UPDATE GUEST SET PEOPLE = 3 WHERE NAME = '王五'"_s).exec();
}

// Guest rows without ID and DESK, in name order: what an import must bring back.
QStringList guestRows(GuestFixture& fixture)
{
    QStringList rows;
    // ID and DESK are left out because an import makes new IDs and puts every guest at desk 0, as
    // roundTrip checks.
    for (const Guest& f : GuestStore(fixture.db()).rows()) {
        rows.append(QStringList{f.name, QString::number(int(f.side)),
                                QString::number(int(f.relation)), QString::number(int(f.come)),
                                QString::number(f.people), f.tel, f.email}
                        .join(u'|'));
    }
    return rows;
}

} // namespace

class TestGuestSpreadsheet : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void readsGbkCsv();
    void mapsEnglishTitlesAndFindsTheTitleRow();
    void previewSkipsDuplicatesAndInvalidRows();
    void missingNameColumnWritesNothing();
    void unreadableFiles_data();
    void unreadableFiles();
    void ledgerExportsExactAmounts();
    void csvQuotingRoundTrips();
};

void TestGuestSpreadsheet::roundTrip_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("csv") << u"guests.csv"_s;
    QTest::newRow("xlsx") << u"guests.xlsx"_s;
}

void TestGuestSpreadsheet::roundTrip()
{
    QFETCH(QString, fileName);
    GuestFixture source;
    fillGuests(source);
    const QString path = source.path(fileName);
    // FormatOfName picks CSV or XLSX from the file name, so each data row exercises one writer and
    // the matching reader.
    Spreadsheet::Write(path, GuestSpreadsheet::GuestTable(source.db()),
                       Spreadsheet::FormatOfName(path));

    GuestFixture target;
    // The plan runs against an empty account, so nothing can clash with the list and all five rows
    // are to be added.
    const GuestImportPlan plan = GuestSpreadsheet::Plan(target.db(), Spreadsheet::Read(path));
    QCOMPARE(plan.skipped.size(), 0);
    QCOMPARE(plan.add.size(), 5);
    GuestSpreadsheet::Apply(target.db(), plan);
    QCOMPARE(guestRows(target), guestRows(source));
    // Imported guests get no desk, whatever the source held.
    QCOMPARE(target.count(u"GUEST WHERE DESK = 0"_s), 5);

    // The same file again: every row is already in the list.
    const GuestImportPlan again = GuestSpreadsheet::Plan(target.db(), Spreadsheet::Read(path));
    QCOMPARE(again.add.size(), 0);
    QCOMPARE(again.skipped.size(), 5);
    // A guest is matched on name and tel together.
    QCOMPARE(again.skipped.first().reason, u"已在名单中（姓名和电话相同）"_s);
}

void TestGuestSpreadsheet::readsGbkCsv()
{
    GuestFixture fixture;
    const QString path = fixture.path(u"gbk.csv"_s);
    // The bytes are GBK, not UTF-8, so Read must detect the encoding. The header also lacks the 人数
    // and Email columns.
    writeFile(path,
              Gbk::encode(u"姓名,所属,关系,是否参加,电话\r\n赵六,新娘,亲戚,待定,021-1234\r\n"_s));
    const GuestImportPlan plan = GuestSpreadsheet::Plan(fixture.db(), Spreadsheet::Read(path));
    QCOMPARE(plan.add.size(), 1);
    const Guest& guest = plan.add.first().fields;
    QCOMPARE(guest.name, u"赵六"_s);
    // Text values map to codes: 新娘 to side 2, 亲戚 to relation 2 and 待定 to attendance 2.
    QCOMPARE(int(guest.side), 2);
    QCOMPARE(int(guest.relation), 2);
    QCOMPARE(int(guest.come), 2);
    QCOMPARE(guest.tel, u"021-1234"_s);
}

void TestGuestSpreadsheet::mapsEnglishTitlesAndFindsTheTitleRow()
{
    GuestFixture fixture;
    SpreadsheetTable table;
    // The titles are on the third row, after a caption row and an empty row, so the plan must get
    // past both to find them.
    table.rows = {
        {u"Wedding guests 2026"_s},
        {},
        {u"Name"_s, u"Tel"_s, u"E-mail"_s, u"Side"_s, u"Relation"_s, u"People"_s, u"Table"_s},
        {u"Anna"_s, u"555"_s, u"a@b.c"_s, u"bride"_s, u"friend"_s, u"2"_s, u"3"_s}};
    const GuestImportPlan plan = GuestSpreadsheet::Plan(fixture.db(), table);
    // Table matches no guest field, so it is reported as ignored rather than causing the file to
    // be refused.
    QCOMPARE(plan.ignoredColumns, QStringList{u"Table"_s});
    QCOMPARE(plan.add.size(), 1);
    QCOMPARE(plan.add.first().line, 4);
    QCOMPARE(plan.add.first().fields.people, 2);
    QCOMPARE(plan.add.first().fields.email, u"a@b.c"_s);
    // friend maps to relation 5, the same code as 朋友.
    QCOMPARE(int(plan.add.first().fields.relation), 5);
}

void TestGuestSpreadsheet::previewSkipsDuplicatesAndInvalidRows()
{
    GuestFixture fixture;
    fixture.addGuest(u"张三"_s, 1, 1, 1, u"139"_s);
    SpreadsheetTable table;
    table.rows = {{u"姓名"_s, u"电话"_s, u"关系"_s, u"人数"_s},
                  {u"张三"_s, u"139"_s},
                  {u"张三"_s, u"138"_s},
                  {u""_s, u"137"_s},
                  {u"李四"_s, QString(), u"邻居"_s},
                  {u"王五"_s, QString(), QString(), u"两个"_s},
                  {QString(51, u'长')},
                  {u"张三"_s, u"138 "_s, u"朋友"_s},         // the row of line 3 again
                  {u"王五"_s, QString(), QString(), u"2"_s}, // line 6 was skipped: taken here
                  {u"王五"_s}};
    const GuestImportPlan plan = GuestSpreadsheet::Plan(fixture.db(), table);
    QStringList added;
    for (const GuestImportRow& row : plan.add)
        added.append(QString::number(row.line) + u' ' + row.fields.name + u' ' + row.fields.tel);
    QCOMPARE(added, (QStringList{u"3 张三 138"_s, u"9 王五 "_s}));
    QStringList reasons;
    for (const SkippedRow& row : plan.skipped)
        reasons.append(QString::number(row.line) + u' ' + row.reason);
    QCOMPARE(reasons,
             (QStringList{u"2 已在名单中（姓名和电话相同）"_s, u"4 姓名为空"_s,
                          u"5 关系“邻居”无法识别"_s, u"6 人数“两个”不是人数"_s,
                          u"7 姓名超过50个字符"_s, u"8 文件中重复"_s, u"10 文件中重复"_s}));
}

void TestGuestSpreadsheet::missingNameColumnWritesNothing()
{
    GuestFixture fixture;
    SpreadsheetTable table;
    table.rows = {{u"电话"_s, u"Email"_s}, {u"139"_s, u"a@b.c"_s}};
    // Plan must throw before writing anything; QFAIL catches the case where it returns normally.
    try {
        GuestSpreadsheet::Plan(fixture.db(), table);
        QFAIL("a table without a name column was taken");
    } catch (const SpreadsheetError& error) {
        QCOMPARE(error.message(), GuestSpreadsheet::MissingNameMessage());
    }
    // Even a refused plan leaves the table empty.
    QCOMPARE(fixture.count(u"GUEST"_s), 0);
}

void TestGuestSpreadsheet::unreadableFiles_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("messagePart");
    // The rows cover a cut-off archive, text under an XLSX name, an old .xls and a picture under a
    // CSV name. Each error message must name the problem.
    QTest::newRow("truncated xlsx")
        << u"cut.xlsx"_s << QByteArray("PK\x03\x04\x14\x00\x00", 7) << u"已损坏"_s;
    QTest::newRow("xlsx name, text inside") << u"fake.xlsx"_s << QByteArray("hello") << u"已损坏"_s;
    QTest::newRow("old xls") << u"old.xls"_s
                             << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\x00\x00", 10)
                             << u".xls"_s;
    // A .csv name does not make the content readable: Read must report that the file is no
    // spreadsheet at all.
    QTest::newRow("picture") << u"photo.csv"_s << QByteArray("\x89PNG\r\n\x1a\n\x00\x00", 10)
                             << u"不是电子表格"_s;
}

void TestGuestSpreadsheet::unreadableFiles()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, messagePart);
    GuestFixture fixture;
    const QString path = fixture.path(fileName);
    writeFile(path, bytes);
    try {
        // Read alone must throw; no plan or database is involved.
        Spreadsheet::Read(path);
        QFAIL("an unreadable file was read");
    } catch (const SpreadsheetError& error) {
        QVERIFY2(error.message().contains(messagePart), qPrintable(error.message()));
    }
}

void TestGuestSpreadsheet::ledgerExportsExactAmounts()
{
    GuestFixture fixture;
    fixture.addGift(u"李四"_s, u"200"_s, 1, 5);
    fixture.addGift(u"张三"_s, u"100.5"_s, 9, 0);
    const QString path = fixture.path(u"ledger.xlsx"_s);
    // Here the format is given explicitly instead of being taken from the file name.
    Spreadsheet::Write(path, GuestSpreadsheet::CashTable(fixture.db()), SpreadsheetFormat::Xlsx);
    const SpreadsheetTable read = Spreadsheet::Read(path);
    QCOMPARE(read.sheetName, u"红包记账"_s);
    // One title row plus the two gifts.
    QCOMPARE(read.rows.size(), 3);
    QCOMPARE(read.rows.at(0), (QVariantList{u"姓名"_s, u"所属"_s, u"关系"_s, u"红包金额"_s}));
    QStringList lines;
    for (const QVariantList& row : read.rows.mid(1)) {
        QStringList cells;
        for (const QVariant& cell : row)
            cells.append(cell.toString());
        lines.append(cells.join(u'|'));
    }
    // Row order is not asserted, only content, so the lines are sorted first.
    lines.sort();
    // Amounts keep their exact value, 200 and 100.5, with no sign or padded decimals. Side 9 reads
    // back as 其他 and relation 0 as an empty cell.
    QCOMPARE(lines, (QStringList{u"张三|其他||100.5"_s, u"李四|新郎|朋友|200"_s}));
}

void TestGuestSpreadsheet::csvQuotingRoundTrips()
{
    SpreadsheetTable table;
    table.rows = {{u"a,b"_s, u"say \"hi\""_s, u"line\nbreak"_s, u" padded "_s, u"plain"_s}};
    const QList<QVariantList> read =
        Spreadsheet::ParseCsv(Spreadsheet::DecodeText(Spreadsheet::CsvBytes(table)));
    QCOMPARE(read, table.rows);
}

QTEST_GUILESS_MAIN(TestGuestSpreadsheet)
#include "tst_guestspreadsheet.moc"
