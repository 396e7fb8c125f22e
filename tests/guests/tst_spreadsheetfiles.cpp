// Spreadsheet files as other programs write them: XLSX laid out in the ways the format allows,
// damaged files (refused with the file's name, never a crash), CSV separators and quotes, and
// exported cells that no spreadsheet program runs as formulas.
#include "GuestFixture.h"
#include "XlsxSamples.h"
#include "guests/GuestSpreadsheet.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace XlsxSamples;

// Registers Parts as a metatype so that QTest::addColumn<Parts> and QFETCH can carry a whole
// package's part list in a data row.
Q_DECLARE_METATYPE(XlsxSamples::Parts)

namespace {

// Turns each row into one line with its cells joined by '|', so a table can be compared with a
// QStringList; for example {"张三", 2} gives "张三|2" and an empty row gives an empty string.
QStringList lines(const QList<QVariantList>& rows)
{
    QStringList texts;
    for (const QVariantList& row : rows) {
        QStringList cells;
        for (const QVariant& cell : row)
            cells.append(cell.toString());
        // Cells are joined exactly as the row holds them, so an empty cell still leaves its
        // separator: {"钱七", ""} gives "钱七|" and {"李四", "", "FALSE"} gives "李四||FALSE".
        texts.append(cells.join(u'|'));
    }
    return texts;
}

// Opening WriteOnly truncates any existing file, so the file holds exactly these bytes; the QFile
// destructor closes it when the helper returns.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// cellXfs index s maps to a number format: 0 is general, 1 is built-in 14 (a date), 2 is custom
// 164 (a date), and 3 is custom 165 (a number with a literal suffix). The dates test expects ISO
// text for styles 1 and 2, not the format's own rendering of 年 月 日.
const QByteArray kStyles =
    Xml(QByteArray("<styleSheet xmlns=\"") + kMainNs +
        "\"><numFmts count=\"2\">"
        "<numFmt numFmtId=\"164\" formatCode=\"yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/>"
        "<numFmt numFmtId=\"165\" formatCode=\"0.00&quot;元&quot;\"/></numFmts>"
        // A date style among the cell-style formats must not make style 0 a date.
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"14\"/></cellStyleXfs>"
        "<cellXfs count=\"4\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/>"
        "<xf numFmtId=\"165\"/></cellXfs></styleSheet>");

// Starts from OneSheet, where index 1 is the workbook and index 2 its relationships. It swaps both
// so the workbook can carry properties, such as date1904, and can point to a styles part, then
// appends that part.
Parts withStyles(const QByteArray& rows, const QByteArray& workbookProperties = {})
{
    Parts parts = OneSheet(rows);
    parts[1].second = Workbook({u"Sheet1"_s}, workbookProperties);
    parts[2].second = WorkbookRels({"worksheets/sheet1.xml"}, {{"styles", "styles.xml"}});
    parts.append({u"xl/styles.xml"_s, kStyles});
    return parts;
}

} // namespace

// QtTest pairs each slot ending in _data with the slot of the same name, running the latter once
// per row added by the former.
class TestSpreadsheetFiles : public QObject
{
    Q_OBJECT

private slots:
    void readsOtherProducers_data();
    void readsOtherProducers();
    void importsATitleLineAndNumbers();
    void lastRowAndColumnAreRead();
    void damagedFilesAreRefused_data();
    void damagedFilesAreRefused();
    void csvSeparatorComesFromTheTitleLine_data();
    void csvSeparatorComesFromTheTitleLine();
    void exportedCellsStayText_data();
    void exportedCellsStayText();
    void exportReplacesTheOldFileWhole_data();
    void exportReplacesTheOldFileWhole();
};

void TestSpreadsheetFiles::readsOtherProducers_data()
{
    QTest::addColumn<Parts>("parts");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QStringList>("rows");

    // The root relationship names the workbook with a leading slash. Row 2 is skipped, so it comes
    // out as an empty line. 1.3800138E10 must read back as the digits 13800138000, and t="b"
    // values 1 and 0 become TRUE and FALSE. Row 5 has no D cell, so its line ends after FALSE.
    QTest::newRow("inline strings, absolute part names, a title line")
        << Parts{{u"_rels/.rels"_s, RootRels("/xl/workbook.xml")},
                 {u"xl/workbook.xml"_s, Workbook({u"宾客"_s})},
                 {u"xl/_rels/workbook.xml.rels"_s, WorkbookRels({"/xl/worksheets/sheet1.xml"})},
                 {u"xl/worksheets/sheet1.xml"_s,
                  Sheet("<row r=\"1\">" + Inline("A1", u"王府婚宴宾客名单"_s) + "</row>" +
                        "<row r=\"3\">" + Inline("A3", u"姓名"_s) + Inline("B3", u"电话"_s) +
                        Inline("C3", u"是否参加"_s) + Inline("D3", u"人数"_s) + "</row>" +
                        "<row r=\"4\">" + Inline("A4", u"张三"_s) +
                        "<c r=\"B4\"><v>1.3800138E10</v></c><c r=\"C4\" t=\"b\"><v>1</v></c>"
                        "<c r=\"D4\"><v>2</v></c></row><row r=\"5\">" +
                        Inline("A5", u"李四"_s) +
                        "<c r=\"B5\" s=\"0\"/><c r=\"C5\" t=\"b\"><v>0</v></c></row>")}}
        << u"宾客"_s
        << QStringList{u"王府婚宴宾客名单"_s, QString(), u"姓名|电话|是否参加|人数"_s,
                       u"张三|13800138000|TRUE|2"_s, u"李四||FALSE"_s};

    // Shared string 2 has a bold run, a run whose trailing space is preserved, and a phonetic run.
    // The expected "王五 " keeps the space and drops ワン. C1 refers to no string and leaves no cell
    // behind B1.
    QTest::newRow("shared strings with rich text and phonetic runs")
        << Parts{{u"_rels/.rels"_s, RootRels("xl/workbook.xml")},
                 {u"xl/workbook.xml"_s, Workbook({u"Sheet1"_s})},
                 {u"xl/_rels/workbook.xml.rels"_s,
                  WorkbookRels({"worksheets/sheet1.xml"},
                               {{"sharedStrings", "sharedStrings.xml"}})},
                 {u"xl/sharedStrings.xml"_s,
                  SharedStrings({u"<t>姓名</t>"_s.toUtf8(), u"<t>电话</t>"_s.toUtf8(),
                                 u"<r><rPr><b/></rPr><t>王</t></r><r><t xml:space=\"preserve\">五 "
                                 u"</t></r><rPh sb=\"0\" eb=\"1\"><t>ワン</t></rPh>"_s.toUtf8(),
                                 "<t>+86 21 5555</t>"})},
                 {u"xl/worksheets/sheet1.xml"_s,
                  Sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v>"
                        "</c><c r=\"C1\" t=\"s\"/></row><row r=\"2\"><c r=\"A2\" t=\"s\">"
                        "<v>2</v></c><c r=\"B2\" t=\"s\"><v>3</v></c></row>")}}
        << u"Sheet1"_s << QStringList{u"姓名|电话"_s, u"王五 |+86 21 5555"_s};

    // Part names resolve against the workbook's folder: "../sheets/first.xml" from book/ gives
    // sheets/first.xml, and "./strings.xml" gives book/strings.xml. Cells and rows without r take
    // the next position in order, so the second cell of row 2 lands in B2.
    QTest::newRow("parts outside xl, names relative with ./ and ../")
        << Parts{{u"_rels/.rels"_s, RootRels("book/workbook.xml")},
                 {u"book/workbook.xml"_s, Workbook({u"List"_s})},
                 {u"book/_rels/workbook.xml.rels"_s,
                  WorkbookRels({"../sheets/first.xml"}, {{"sharedStrings", "./strings.xml"}})},
                 {u"book/strings.xml"_s, SharedStrings({u"<t>名字</t>"_s.toUtf8()})},
                 {u"sheets/first.xml"_s,
                  Sheet("<row><c t=\"s\"><v>0</v></c>" + Inline("B1", u"Tel"_s) + "</row><row>" +
                        Inline("A2", u"Anna"_s) + "<c><v>13912345678</v></c></row>")}}
        << u"List"_s << QStringList{u"名字|Tel"_s, u"Anna|13912345678"_s};

    // 46143 with style 1 gives 2026-05-01. The .75 in 46143.75 is 18 of 24 hours, hence 18:00:00.
    // The t="str" cell yields its cached value "abc", not the formula. A t="d" value at midnight
    // gives the date alone.
    QTest::newRow("numbers, dates, formulas' text, errors")
        << withStyles("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>46143</v></c>"
                      "<c r=\"B1\" s=\"2\"><v>46143.75</v></c><c r=\"C1\" s=\"3\"><v>88.8</v></c>"
                      "<c r=\"D1\"><v>-12</v></c><c r=\"E1\"><v>1.5E-3</v></c>"
                      "<c r=\"F1\" t=\"str\"><f>A1&amp;\"x\"</f><v>abc</v></c>"
                      "<c r=\"G1\" t=\"e\"><v>#N/A</v></c>"
                      "<c r=\"H1\" t=\"d\"><v>2026-05-01T00:00:00</v></c></row>")
        << u"Sheet1"_s
        << QStringList{u"2026-05-01|2026-05-01 18:00:00|88.8|-12|0.0015|abc|#N/A|2026-05-01"_s};

    // In the 1904 date system, serial numbers are 1462 days smaller: 44681 + 1462 = 46143, the
    // same 2026-05-01 as above.
    QTest::newRow("dates of a 1904 workbook")
        << withStyles("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>44681</v></c></row>",
                      "<workbookPr date1904=\"1\"/>")
        << u"Sheet1"_s << QStringList{u"2026-05-01"_s};

    // 说明 has no 姓名 column and is passed over. 宾客 is chosen, and 旧名单, which also qualifies, is
    // ignored because it comes later.
    QTest::newRow("the first sheet with a name column wins")
        << Parts{{u"_rels/.rels"_s, RootRels("xl/workbook.xml")},
                 {u"xl/workbook.xml"_s, Workbook({u"说明"_s, u"宾客"_s, u"旧名单"_s})},
                 {u"xl/_rels/workbook.xml.rels"_s,
                  WorkbookRels(
                      {"worksheets/sheet1.xml", "worksheets/sheet2.xml", "worksheets/sheet3.xml"})},
                 {u"xl/worksheets/sheet1.xml"_s,
                  Sheet("<row r=\"1\">" + Inline("A1", u"请在下一页填写"_s) + "</row>")},
                 {u"xl/worksheets/sheet2.xml"_s,
                  Sheet("<row r=\"1\">" + Inline("A1", u"姓名"_s) + "</row><row r=\"2\">" +
                        Inline("A2", u"张三"_s) + "</row>")},
                 {u"xl/worksheets/sheet3.xml"_s,
                  Sheet("<row r=\"1\">" + Inline("A1", u"姓名"_s) + "</row><row r=\"2\">" +
                        Inline("A2", u"旧客人"_s) + "</row>")}}
        << u"宾客"_s << QStringList{u"姓名"_s, u"张三"_s};
}

// An error from the reader is turned into a test failure that shows its message, rather than
// escaping the slot. QTEST compares against the data column of the given name.
void TestSpreadsheetFiles::readsOtherProducers()
{
    QFETCH(Parts, parts);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"sample.xlsx"_s);
    QVERIFY(WriteZip(path, parts));
    SpreadsheetTable table;
    try {
        table = GuestSpreadsheet::ReadFile(path);
    } catch (const SpreadsheetError& error) {
        QFAIL(qPrintable(error.message()));
    }
    QTEST(table.sheetName, "sheet");
    QTEST(lines(table.rows), "rows");
}

// The title sits on sheet row 1 and the header on row 2, so 张三 is sheet row 3. guest.line keeps
// that sheet row number, not a count of data rows.
void TestSpreadsheetFiles::importsATitleLineAndNumbers()
{
    GuestFixture fixture;
    const QString path = fixture.path(u"list.xlsx"_s);
    QVERIFY(WriteZip(
        path,
        OneSheet("<row r=\"1\">" + Inline("A1", u"宾客名单"_s) + "</row><row r=\"2\">" +
                 Inline("A2", u"姓名"_s) + Inline("B2", u"电话"_s) + Inline("C2", u"是否参加"_s) +
                 Inline("D2", u"人数"_s) + "</row><row r=\"3\">" + Inline("A3", u"张三"_s) +
                 "<c r=\"B3\"><v>13800138000</v></c><c r=\"C3\" t=\"b\">"
                 "<v>1</v></c><c r=\"D3\"><v>3</v></c></row>")));
    const GuestImportPlan plan =
        GuestSpreadsheet::Plan(fixture.db(), GuestSpreadsheet::ReadFile(path));
    QCOMPARE(plan.skipped.size(), 0);
    QCOMPARE(plan.add.size(), 1);
    const GuestImportRow& guest = plan.add.first();
    QCOMPARE(guest.line, 3);
    QCOMPARE(guest.fields.tel, u"13800138000"_s);
    QCOMPARE(int(guest.fields.come), 1);
    QCOMPARE(guest.fields.people, 3);
}

// XFD (column 16384) and row 1048576 are the format's last column and row. Rows in between come
// back as rows, so the table has 1048576 rows. Row 1 is filled up to its 16384th cell, while the
// last row holds only its one cell.
void TestSpreadsheetFiles::lastRowAndColumnAreRead()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"edge.xlsx"_s);
    QVERIFY(WriteZip(path, OneSheet("<row r=\"1\"><c r=\"XFD1\"><v>7</v></c></row>"
                                    "<row r=\"1048576\">" +
                                    Inline("A1048576", u"末行"_s) + "</row>")));
    const SpreadsheetTable table = Spreadsheet::Read(path);
    QCOMPARE(table.rows.size(), 1048576);
    QCOMPARE(table.rows.first().size(), 16384);
    QCOMPARE(table.rows.first().last().toString(), u"7"_s);
    QCOMPARE(table.rows.last(), QVariantList{u"末行"_s});
}

// Each row gives a file name, its bytes, and a text the error must contain besides the quoted file
// name.
void TestSpreadsheetFiles::damagedFilesAreRefused_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("messagePart");
    const auto sheetWith = [](const QByteArray& rows) { return ZipBytes(OneSheet(rows)); };
    const QString damaged = u"已损坏"_s;
    // Row numbers outside 1..1048576 are refused, whether far past (2000000000), one past
    // (1048577) or zero.
    QTest::newRow("row two billion")
        << u"big.xlsx"_s << sheetWith("<row r=\"2000000000\"><c><v>1</v></c></row>") << damaged;
    QTest::newRow("row past the last")
        << u"past.xlsx"_s << sheetWith("<row r=\"1048577\"><c><v>1</v></c></row>") << damaged;
    QTest::newRow("row zero") << u"zero.xlsx"_s << sheetWith("<row r=\"0\"></row>") << damaged;
    // XFE would be column 16385, one past the last.
    QTest::newRow("column past XFD")
        << u"wide.xlsx"_s << sheetWith("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>") << damaged;
    // A reference of 26 letters before its digit, far longer than any valid column.
    QTest::newRow("column letters without end")
        << u"letters.xlsx"_s
        << sheetWith("<row r=\"1\"><c r=\"ABCDEFGHIJKLMNOPQRSTUVWXYZ1\"><v>1</v></c></row>")
        << damaged;
    // Points at shared string 5, which the package does not hold.
    QTest::newRow("shared string that is not there")
        << u"strings.xlsx"_s << sheetWith("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>5</v></c></row>")
        << damaged;
    // The cell's </c> is missing, so </row> closes the wrong element and the sheet is not
    // well-formed XML.
    QTest::newRow("broken XML") << u"xml.xlsx"_s
                                << sheetWith("<row r=\"1\"><c r=\"A1\"><v>1</v></row>") << damaged;
    {
        // removeLast drops the sheet part and removeAt(1) drops the workbook, following OneSheet's
        // part order.
        Parts parts = OneSheet("<row r=\"1\"/>");
        parts.removeLast();
        QTest::newRow("missing sheet part") << u"nosheet.xlsx"_s << ZipBytes(parts) << damaged;
        parts = OneSheet("<row r=\"1\"/>");
        parts.removeAt(1);
        QTest::newRow("missing workbook") << u"nobook.xlsx"_s << ZipBytes(parts) << damaged;
        parts = OneSheet("<row r=\"1\"/>");
        parts[1].second = Workbook({u"A"_s, u"B"_s}); // rId2 has no relationship
        QTest::newRow("sheet without relationship")
            << u"norel.xlsx"_s << ZipBytes(parts) << damaged;
        // Keeping the first two thirds of a valid archive cuts off the zip's end, where its
        // central directory lies.
        const QByteArray whole =
            ZipBytes(OneSheet("<row r=\"1\">" + Inline("A1", u"姓名"_s) + "</row>"));
        QTest::newRow("truncated archive")
            << u"cut.xlsx"_s << whole.left(whole.size() * 2 / 3) << damaged;
    }
    QTest::newRow("CSV quote never closed")
        << u"quote.csv"_s << u"姓名,电话\n张三,139\n李四,\"138\n王五,137\n"_s.toUtf8()
        << u"第 3 行"_s;
}

// The file is written into the fixture's folder under its row's name. The message must quote the
// name between “ and ”, and the guest table must stay empty afterwards.
void TestSpreadsheetFiles::damagedFilesAreRefused()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, messagePart);
    GuestFixture fixture;
    const QString path = fixture.path(fileName);
    writeFile(path, bytes);
    try {
        GuestSpreadsheet::ReadFile(path);
        QFAIL("a damaged file was read");
    } catch (const SpreadsheetError& error) {
        QVERIFY2(error.message().contains(u"“"_s + fileName + u"”"_s), qPrintable(error.message()));
        QVERIFY2(error.message().contains(messagePart), qPrintable(error.message()));
    }
    QCOMPARE(fixture.count(u"GUEST"_s), 0);
}

// The separator comes from the line IsTitleRow picks, not from the first line, so a title line
// holding other separators stays one cell.
void TestSpreadsheetFiles::csvSeparatorComesFromTheTitleLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("rows");
    // ';' is taken from the header line, so "婚宴名单,2026年5月1日" keeps its comma and stays a single
    // cell.
    QTest::newRow("semicolons under a title line with a comma")
        << u"婚宴名单,2026年5月1日\r\n姓名;电话;人数\r\n张三;139;2\r\n"_s
        << QStringList{u"婚宴名单,2026年5月1日"_s, u"姓名|电话|人数"_s, u"张三|139|2"_s};
    QTest::newRow("commas under a title line with semicolons")
        << u"说明;见下;第二行是标题\n姓名,电话\n王五,137\n"_s
        << QStringList{u"说明;见下;第二行是标题"_s, u"姓名|电话"_s, u"王五|137"_s};
    // The blank line is kept as an empty row between the title and the header.
    QTest::newRow("tabs under a blank line")
        << u"宾客\n\n姓名\t电话\n李四\t138\n"_s
        << QStringList{u"宾客"_s, QString(), u"姓名|电话"_s, u"李四|138"_s};
    // A quoted field keeps its inner CR LF, while the CR LF that ends a line is dropped; "钱七,"
    // ends with an empty field.
    QTest::newRow("quoted line break in a field, CR LF lines")
        << u"姓名,备注\r\n\"赵六\",\"第一行\r\n第二行\"\r\n钱七,\r\n"_s
        << QStringList{u"姓名|备注"_s, u"赵六|第一行\r\n第二行"_s, u"钱七|"_s};
}

void TestSpreadsheetFiles::csvSeparatorComesFromTheTitleLine()
{
    QFETCH(QString, text);
    QTEST(lines(Spreadsheet::ParseCsv(text, GuestSpreadsheet::IsTitleRow)), "rows");
}

// Text starting with =, +, - or @ must gain a leading apostrophe in CSV, while real numbers such
// as -5 and 88.8 are written as they are. number says whether the XLSX cell is a number rather
// than a t="s" text cell.
void TestSpreadsheetFiles::exportedCellsStayText_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("csvField");
    QTest::addColumn<bool>("number");
    QTest::newRow("=") << QVariant(u"=SUM(A1:A9)"_s) << QByteArray("'=SUM(A1:A9)") << false;
    QTest::newRow("+") << QVariant(u"+86 21 5555"_s) << QByteArray("'+86 21 5555") << false;
    QTest::newRow("-") << QVariant(u"-1+2"_s) << QByteArray("'-1+2") << false;
    QTest::newRow("@") << QVariant(u"@SUM(1)"_s) << QByteArray("'@SUM(1)") << false;
    // The field contains quotes and a comma, so it is wrapped in quotes and each inner quote is
    // doubled, after the apostrophe prefix.
    QTest::newRow("= with quotes and a comma")
        << QVariant(u"=HYPERLINK(\"http://x\",\"y\")"_s)
        << QByteArray("\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"") << false;
    QTest::newRow("plain text") << QVariant(u"张三"_s) << u"张三"_s.toUtf8() << false;
    QTest::newRow("negative number") << QVariant(-5) << QByteArray("-5") << true;
    QTest::newRow("decimal") << QVariant(88.8) << QByteArray("88.8") << true;
}

// Writes a header 值 and the value below it, then checks both formats byte by byte and by reading
// back. Reading back must give the original text, without the apostrophe.
void TestSpreadsheetFiles::exportedCellsStayText()
{
    QFETCH(QVariant, value);
    QFETCH(QByteArray, csvField);
    QFETCH(bool, number);
    QTemporaryDir dir;
    SpreadsheetTable table;
    table.rows = {{u"值"_s}, {value}};

    const QString csv = dir.filePath(u"cells.csv"_s);
    Spreadsheet::Write(csv, table, SpreadsheetFormat::Csv);
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // CSV lines end in CR LF, so splitting on '\n' leaves '\r' on the second line. value(1) yields
    // an empty array if there is no second line.
    QCOMPARE(file.readAll().split('\n').value(1), csvField + '\r');
    QCOMPARE(Spreadsheet::Read(csv).rows.value(1), QVariantList{value.toString()});

    const QString xlsx = dir.filePath(u"cells.xlsx"_s);
    Spreadsheet::Write(xlsx, table, SpreadsheetFormat::Xlsx);
    const QString sheet = QString::fromUtf8(ReadPart(xlsx, u"xl/worksheets/sheet1.xml"_s));
    const QRegularExpressionMatch cell =
        QRegularExpression(u"<c r=\"A2\"[^>]*>.*?</c>"_s).match(sheet);
    QVERIFY2(cell.hasMatch(), qPrintable(sheet));
    QVERIFY2(!cell.captured().contains(u"<f>"_s), qPrintable(cell.captured()));
    QCOMPARE(cell.captured().contains(u"t=\"s\""_s), !number);
    QCOMPARE(Spreadsheet::Read(xlsx).rows.value(1), QVariantList{value.toString()});
}

// One row per format, chosen by the file name's extension.
void TestSpreadsheetFiles::exportReplacesTheOldFileWhole_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("csv") << u"名单.csv"_s;
    QTest::newRow("xlsx") << u"名单.xlsx"_s;
}

void TestSpreadsheetFiles::exportReplacesTheOldFileWhole()
{
    QFETCH(QString, fileName);
    QTemporaryDir dir;
    const QString path = dir.filePath(fileName);
    // The old file is deliberately not a spreadsheet, so the new content must replace it rather
    // than be merged with it.
    writeFile(path, "old list");
    SpreadsheetTable table;
    table.rows = {{u"姓名"_s}, {u"新客人"_s}};
    // FormatOfName chooses CSV or XLSX from the file name.
    Spreadsheet::Write(path, table, Spreadsheet::FormatOfName(path));
    QCOMPARE(lines(Spreadsheet::Read(path).rows), (QStringList{u"姓名"_s, u"新客人"_s}));
    // Nothing written beside it is left over.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{fileName});
    // A file that cannot be written raises and leaves the old one as it was.
    const QString blocked = dir.filePath(u"no such folder/"_s + fileName);
    // The folder does not exist, so the write cannot succeed. The format is taken from path, which
    // has the same file name.
    QVERIFY_THROWS_EXCEPTION(SpreadsheetError,
                             Spreadsheet::Write(blocked, table, Spreadsheet::FormatOfName(path)));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{fileName});
}

// Runs the tests under a QCoreApplication with no GUI. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestSpreadsheetFiles)
#include "tst_spreadsheetfiles.moc"
