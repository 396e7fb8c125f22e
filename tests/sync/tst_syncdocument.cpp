/*
 * Tests the sync document. BuildSyncBody writes the tables as <tab> sections of <row> elements
 * whose values are GBK bytes in Base64. HashedSyncDocument and PostedSyncDocument wrap that body,
 * and ReadSyncDocument replaces table contents from such a document. The helpers build documents
 * by hand in the writer's format, so the reader can be fed cases the writer never produces. The
 * tests cover written values and their read-back, a full round trip, and sections the reader
 * passes over. They also check that a failing or stopped read leaves every dumped table exactly as
 * it was.
 */
#include "TempDatabase.h"
#include "base/Gbk.h"
#include "sync/SyncDocument.h"
#include "sync/SyncStop.h"

#include <QCryptographicHash>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QString b64(const QString& text)
{
    // Values are encoded to GBK before Base64, so Chinese text takes GBK byte lengths, not UTF-8
    // ones.
    return QString::fromLatin1(Gbk::encode(text).toBase64());
}

// <row> with the given elements, values written as the writer writes them.
QString row(const QList<std::pair<QString, QString>>& cells)
{
    QString text = u"<row>"_s;
    // Cells are written in the order given, and names are used as they stand, so tests can add
    // unknown element names or leave columns out.
    for (const auto& [name, value] : cells)
        text += u"<%1>%2</%1>"_s.arg(name, b64(value));
    return text + u"</row>"_s;
}

QString tab(const QString& name, const QString& rows = QString())
{
    return u"<tab name=\"%1\">%2</tab>"_s.arg(name, rows);
}

QString document(const QString& sections)
{
    // The header is the one HashedSyncDocument writes (see emptyDatabase), so hand-made documents
    // differ from written ones only in their sections.
    return u"<?xml version=\"1.0\" standalone=\"yes\"?><syn version=\"2.00\">"_s + sections +
           u"</syn>"_s;
}

// The content of the first <element> after the start of the section.
QString elementText(const QString& doc, const QString& section, const QString& element)
{
    const qsizetype start = doc.indexOf(u"<tab name=\""_s + section + u"\">"_s);
    const qsizetype open = doc.indexOf(u"<"_s + element + u">"_s, start);
    // Skips the opening tag, whose length is the element name plus two angle brackets; for "tel"
    // the content starts at open + 5.
    const qsizetype from = open + element.size() + 2;
    // The length runs up to the matching closing tag, so an empty element such as <tel></tel>
    // gives an empty string, the QString() the value rows expect for NULLs.
    return doc.mid(from, doc.indexOf(u"</"_s + element + u">"_s, from) - from);
}

// Reproduces the line breaks of long Base64 values: each full 76-character line is followed by
// CRLF, even the last one when the length is an exact multiple of 76. For 60 bytes, Base64 gives
// 80 characters: a 76-character line plus CRLF, then 4 characters with no break.
QString withLineBreaks(const QString& base64)
{
    QString text;
    for (qsizetype i = 0; i < base64.size(); i += 76) {
        text += base64.mid(i, 76);
        if (i + 76 <= base64.size())
            text += u"\r\n"_s;
    }
    return text;
}

// Every table of both kinds holds a row, so a read that touched one shows in its dump.
void fillAllTables(TempDatabase& db)
{
    db.exec(u"INSERT INTO TASK (ID, NAME, DEFINE_ID) VALUES (1, '旧任务', 3)"_s);
    db.exec(u"INSERT INTO DEFINE (ID, NAME, CURRENT_STYLE) VALUES (3, '目录', 7)"_s);
    db.exec(u"INSERT INTO DESK (ID, NAME, [LEFT], [TOP]) VALUES (0, '90', 416, 32)"_s);
    db.exec(u"INSERT INTO DISPATCH (ID, TASK_ID, PERSON_ID) VALUES (1, 1, 1)"_s);
    db.exec(u"INSERT INTO GUEST (ID, NAME) VALUES (1, '旧客人')"_s);
    db.exec(u"INSERT INTO PERSON (ID, NAME) VALUES (1, '旧帮手')"_s);
    db.exec(u"INSERT INTO CASH (ID, NAME, CASH) VALUES (1, '旧礼金', 2000000)"_s);
}

// These nine tables are compared by dumps. PARAM has no section in the document, so its dump
// catches a read that touches it. The budget_rule, payment, guest_rule, signin and cash_log
// sections are not compared here.
const QStringList kTables = {u"TASK"_s,   u"DEFINE"_s, u"DESK"_s,  u"DISPATCH"_s,  u"GUEST"_s,
                             u"PERSON"_s, u"CASH"_s,   u"PARAM"_s, u"INVITATION"_s};

QString dumpAll(TempDatabase& db)
{
    QString all;
    for (const QString& table : kTables)
        all += table + u":\n"_s + db.dump(table) + u"\n"_s;
    return all;
}

} // namespace

class TestSyncDocument : public QObject
{
    Q_OBJECT

private slots:
    void emptyDatabase();
    void values_data();
    void values();
    void readerTakesWhatWriterWrites();
    void goImageFollowsDefineId_data();
    void goImageFollowsDefineId();
    void sectionsPassedOver();
    void missingElementsReadEmpty();
    void failedReadChangesNothing_data();
    void failedReadChangesNothing();
    void abandonedReadChangesNothing();
};

void TestSyncDocument::emptyDatabase()
{
    TempDatabase db;
    const QString body = BuildSyncBody(db.db());
    const QString hashed = HashedSyncDocument(body);
    // Even an empty database writes all thirteen sections, empty, in this fixed order.
    QCOMPARE(hashed, u"<?xml version=\"1.0\" standalone=\"yes\"?><syn version=\"2.00\">"
                     "<tab name=\"task\"></tab><tab name=\"define\"></tab><tab name=\"desk\"></tab>"
                     "<tab name=\"dispatch\"></tab><tab name=\"guest\"></tab>"
                     "<tab name=\"person\"></tab><tab name=\"cash\"></tab>"
                     "<tab name=\"budget_rule\"></tab><tab name=\"payment\"></tab>"
                     "<tab name=\"guest_rule\"></tab><tab name=\"invitation\"></tab>"
                     "<tab name=\"signin\"></tab><tab name=\"cash_log\"></tab></syn>"_s);
    // The posted form puts a <cid> element ahead of the same body and closes it with its own end
    // tag.
    QCOMPARE(PostedSyncDocument(body, u"C123"_s),
             u"<?xml version=\"1.0\" standalone=\"yes\"?><syn version=\"2.00\"><cid>C123</cid>"_s +
                 body + u"</syn>"_s);
    const QByteArray md5 = QCryptographicHash::hash(hashed.toLatin1(), QCryptographicHash::Md5);
    // The digest is the MD5 of the hashed document's Latin-1 bytes, as 32 upper-case hex digits.
    QCOMPARE(SyncDigest(hashed), QString::fromLatin1(md5.toHex().toUpper()));
}

void TestSyncDocument::values_data()
{
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("written");   // the element's content in the document
    QTest::addColumn<QVariant>("readBack"); // invalid: NULL

    const QString memo = QString(60, u'x');
    const QString chineseMemo = QString(40, u'婚');
    // NULL integer and text columns are written as empty elements and read back as 0 and empty
    // text. NULL dates and NULL money read back as NULL.
    QTest::newRow("null integer reads back 0")
        << u"INSERT INTO GUEST (ID, NAME, PEOPLE) VALUES (1, 'a', NULL)"_s << u"guest"_s
        << u"people"_s << QString() << QVariant(0);
    QTest::newRow("null text reads back empty")
        << u"INSERT INTO GUEST (ID, NAME, TEL) VALUES (1, 'a', NULL)"_s << u"guest"_s << u"tel"_s
        << QString() << QVariant(u""_s);
    QTest::newRow("null date reads back null")
        << u"INSERT INTO TASK (ID, NAME, BEGIN_DATE) VALUES (1, 't', NULL)"_s << u"task"_s
        << u"begin_date"_s << QString() << QVariant();
    // A midnight time is dropped, so '2024-05-01 00:00:00' is written the same as '2024-05-01'.
    QTest::newRow("date at midnight has no time")
        << u"INSERT INTO TASK (ID, NAME, END_DATE) VALUES (1, 't', '2024-05-01')"_s << u"task"_s
        << u"end_date"_s << b64(u"2024-05-01"_s) << QVariant(u"2024-05-01"_s);
    QTest::newRow("date with time")
        << u"INSERT INTO TASK (ID, NAME, OPER_DATE) VALUES (1, 't', '2024-05-01 08:30:05')"_s
        << u"task"_s << u"oper_date"_s << b64(u"2024-05-01 08:30:05"_s)
        << QVariant(u"2024-05-01 08:30:05"_s);
    QTest::newRow("date with a midnight time has no time")
        << u"INSERT INTO TASK (ID, NAME, END_DATE) VALUES (1, 't', '2024-05-01 00:00:00')"_s
        << u"task"_s << u"end_date"_s << b64(u"2024-05-01"_s) << QVariant(u"2024-05-01"_s);
    QTest::newRow("leap day a second before midnight")
        << u"INSERT INTO TASK (ID, NAME, OPER_DATE) VALUES (1, 't', '2024-02-29 23:59:59')"_s
        << u"task"_s << u"oper_date"_s << b64(u"2024-02-29 23:59:59"_s)
        << QVariant(u"2024-02-29 23:59:59"_s);
    // Money columns hold integers scaled by 10000. 15005000 is written as 1500.5 with trailing
    // zeros dropped and reads back as the same integer.
    QTest::newRow("money without trailing zeros")
        << u"INSERT INTO TASK (ID, NAME, BUDGET) VALUES (1, 't', 15005000)"_s << u"task"_s
        << u"budget"_s << b64(u"1500.5"_s) << QVariant(15005000);
    QTest::newRow("whole money") << u"INSERT INTO TASK (ID, NAME, FACT) VALUES (1, 't', 80000000)"_s
                                 << u"task"_s << u"fact"_s << b64(u"8000"_s) << QVariant(80000000);
    QTest::newRow("null money reads back null")
        << u"INSERT INTO TASK (ID, NAME, FACT) VALUES (1, 't', NULL)"_s << u"task"_s << u"fact"_s
        << QString() << QVariant();
    // One unit of the stored integer is the fourth decimal place, 0.0001; negative amounts keep
    // their sign, as -25000 gives -2.5.
    QTest::newRow("smallest money") << u"INSERT INTO CASH (ID, NAME, CASH) VALUES (1, 'c', 1)"_s
                                    << u"cash"_s << u"cash"_s << b64(u"0.0001"_s) << QVariant(1);
    QTest::newRow("negative money")
        << u"INSERT INTO CASH (ID, NAME, CASH) VALUES (1, 'c', -25000)"_s << u"cash"_s << u"cash"_s
        << b64(u"-2.5"_s) << QVariant(-25000);
    QTest::newRow("negative integer")
        << u"INSERT INTO DESK (ID, NAME, [LEFT], [TOP]) VALUES (3, '1', -12, 7)"_s << u"desk"_s
        << u"left"_s << b64(u"-12"_s) << QVariant(-12);
    // A single character here is two GBK bytes, and two bytes make four Base64 characters with one
    // padding '='.
    QTest::newRow("one Chinese character is four characters with one =")
        << u"INSERT INTO PERSON (ID, NAME) VALUES (1, '喜')"_s << u"person"_s << u"name"_s
        << u"z7I="_s << QVariant(u"喜"_s);
    // 60 one-byte characters give 80 Base64 characters, so the value spans two lines; 40
    // characters of two GBK bytes each give 80 bytes and 108 Base64 characters.
    QTest::newRow("memo over 57 bytes breaks lines")
        << u"INSERT INTO TASK (ID, NAME, CONTENT) VALUES (1, 't', '%1')"_s.arg(memo) << u"task"_s
        << u"content"_s << withLineBreaks(b64(memo)) << QVariant(memo);
    QTest::newRow("Chinese memo of 80 bytes")
        << u"INSERT INTO TASK (ID, NAME, CONTENT) VALUES (1, 't', '%1')"_s.arg(chineseMemo)
        << u"task"_s << u"content"_s << withLineBreaks(b64(chineseMemo)) << QVariant(chineseMemo);
    // Base64 hides markup characters, so no XML escaping is involved on either side.
    QTest::newRow("markup characters need no escaping")
        << u"INSERT INTO GUEST (ID, NAME) VALUES (1, '<a&b>\"')"_s << u"guest"_s << u"name"_s
        << b64(u"<a&b>\""_s) << QVariant(u"<a&b>\""_s);
}

void TestSyncDocument::values()
{
    QFETCH(QString, insert);
    QFETCH(QString, section);
    QFETCH(QString, column);
    QFETCH(QString, written);
    QFETCH(QVariant, readBack);

    TempDatabase source;
    source.exec(insert);
    const QString doc = HashedSyncDocument(BuildSyncBody(source.db()));
    QCOMPARE(elementText(doc, section, column), written);

    TempDatabase target;
    ReadSyncDocument(target.db(), doc);
    // Brackets are needed because columns such as LEFT are SQL keywords.
    const QVariant restored =
        target.value(u"SELECT [%1] FROM %2"_s.arg(column.toUpper(), section.toUpper()));
    // An invalid readBack means NULL is expected. Otherwise values are compared as text, so
    // integers and dates need no type match.
    if (!readBack.isValid())
        QVERIFY2(restored.isNull(), qPrintable(restored.toString()));
    else {
        QVERIFY(!restored.isNull());
        QCOMPARE(restored.toString(), readBack.toString());
    }
}

void TestSyncDocument::readerTakesWhatWriterWrites()
{
    TempDatabase source;
    // These inserts give every column in table order, so each column takes part in the round trip.
    source.exec(u"INSERT INTO TASK VALUES (1, '订酒店', '提前三个月', 40, 2, 1, '张三; 李四', "
                u"'2027-05-01', '2027-05-02 18:30:00', 123456789, 50000000, '已付定金', "
                u"'2027-01-01 08:00:00', 'me', 22, '/hotel', 'do://FormDesk', 1)"_s);
    source.exec(u"INSERT INTO DESK VALUES (0, '90', 416, 32, 0)"_s);
    source.exec(u"INSERT INTO DESK VALUES (1, '亲友一桌', -5, 120, 8)"_s);
    source.exec(u"INSERT INTO DISPATCH VALUES (1, 1, 1)"_s);
    source.exec(u"INSERT INTO GUEST VALUES (1, '王阿姨', 2, 2, 1, 3, '138', 'w@x.cn', 1, 1, "
                u"'0123456789abcdef0123456789abcdef', 4, '素食', '百年好合', 1, "
                u"'2027-04-01T08:00:00Z', '2027-04-02T09:30:00Z', 17, '2027-04-03T10:00:00Z', "
                u"'2027-03-30T12:00:00Z')"_s);
    source.exec(u"INSERT INTO INVITATION VALUES (1, '张伟', '李娜', '2027-05-01', '农历三月廿五', "
                u"'12:08', '和平饭店', '南京东路20号', '我们结婚啦\n欢迎', '2027-04-20', 2)"_s);
    source.exec(u"INSERT INTO PERSON VALUES (1, '张三', '139', 'z@x.cn', 0)"_s);
    source.exec(u"INSERT INTO CASH VALUES (1, '王阿姨', 2, 2, 8880000)"_s);
    const QString doc = HashedSyncDocument(BuildSyncBody(source.db()));

    TempDatabase target;
    ReadSyncDocument(target.db(), doc);
    // Writing the target back must give the same document character for character, and each
    // compared table must dump the same as the source.
    QCOMPARE(HashedSyncDocument(BuildSyncBody(target.db())), doc);
    for (const QString& table : kTables)
        QCOMPARE(target.dump(table), source.dump(table));
}

void TestSyncDocument::goImageFollowsDefineId_data()
{
    QTest::addColumn<QString>("defineId");
    QTest::addColumn<int>("goImage");
    // The reader sets go_image from define_id and never takes the 9 in the document. Per these
    // rows, 19 gives 0, 1 and 22 give 1, and 24 and 32 give 2; an empty define_id counts as 0.
    QTest::newRow("19 has no picture") << u"19"_s << 0;
    QTest::newRow("22 is done by a window") << u"22"_s << 1;
    QTest::newRow("1 is done by a window") << u"1"_s << 1;
    QTest::newRow("24 is done on the portal") << u"24"_s << 2;
    QTest::newRow("32 is done on the portal") << u"32"_s << 2;
    QTest::newRow("empty counts as 0") << QString() << 0;
}

void TestSyncDocument::goImageFollowsDefineId()
{
    QFETCH(QString, defineId);
    QFETCH(int, goImage);
    TempDatabase db;
    ReadSyncDocument(db.db(), document(tab(u"task"_s, row({{u"id"_s, u"5"_s},
                                                           {u"define_id"_s, defineId},
                                                           {u"go_image"_s, u"9"_s}}))));
    QCOMPARE(db.value(u"SELECT GO_IMAGE FROM TASK WHERE ID = 5"_s).toInt(), goImage);
}

void TestSyncDocument::sectionsPassedOver()
{
    TempDatabase db;
    fillAllTables(db);
    const QString before = dumpAll(db);
    // cid and define are passed over, unknown sections too; the second guest section wins.
    ReadSyncDocument(db.db(),
                     document(u"<cid>77</cid>"_s +
                              tab(u"define"_s, row({{u"id"_s, u"3"_s}, {u"name"_s, u"新"_s}})) +
                              tab(u"guest"_s, row({{u"id"_s, u"8"_s}, {u"name"_s, u"甲"_s}})) +
                              tab(u"Guest"_s, row({{u"id"_s, u"9"_s}})) + tab(u"days"_s) +
                              tab(u"guest"_s, row({{u"id"_s, u"4"_s}, {u"name"_s, u"乙"_s}}))));
    // The last guest section replaced the whole table: guest 8 and the old guest 1 are gone.
    // Columns missing from the row come out empty or 0, not NULL like in the old row. The section
    // named "Guest" is passed over, so section names match with case.
    QCOMPARE(db.dump(u"GUEST"_s), u"4|乙|0|0|0|0|||0|0||0|||0|||0||"_s);
    QString expected = before;
    // Only the GUEST block may change. DEFINE must keep its old row even though the document holds
    // a define section.
    expected.replace(u"GUEST:\n1|旧客人|0|0|0|0|<null>|<null>|0|0|<null>|0|<null>|<null>|0|<null>|"
                     u"<null>|0|<null>|<null>\n"_s,
                     u"GUEST:\n4|乙|0|0|0|0|||0|0||0|||0|||0||\n"_s);
    QCOMPARE(dumpAll(db), expected);
}

void TestSyncDocument::missingElementsReadEmpty()
{
    TempDatabase db;
    // The unknown <extra> element is ignored, and each missing column gets empty text, 0 or NULL
    // by its type, as the dump shows.
    ReadSyncDocument(db.db(), document(tab(u"task"_s, u"<row><id>Mg==</id><extra>eA==</extra>"
                                                      "</row>"_s)));
    QCOMPARE(db.dump(u"TASK"_s), u"2|||0|0|0||<null>|<null>|<null>|<null>||<null>||0|||0"_s);
}

void TestSyncDocument::failedReadChangesNothing_data()
{
    QTest::addColumn<QString>("doc");
    const QString goodTask = tab(u"task"_s, row({{u"id"_s, u"9"_s}, {u"name"_s, u"新"_s}}));
    const QString goodGuests = tab(u"guest"_s, row({{u"id"_s, u"2"_s}, {u"name"_s, u"客"_s}}));
    // chopped(3) cuts into the closing tag, so the document is no longer well-formed.
    QTest::newRow("not well-formed") << document(goodTask).chopped(3);
    // Most rows put a valid section ahead of the bad one, so the test also proves that changes
    // already made to earlier tables are undone.
    QTest::newRow("define_id not a number") << document(
        goodGuests + tab(u"task"_s, row({{u"id"_s, u"1"_s}, {u"define_id"_s, u"3a"_s}})));
    QTest::newRow("column element holding elements")
        << document(goodTask + tab(u"guest"_s, u"<row><id><b>MQ==</b></id></row>"_s));
    // The cash section repeats id 1, so its second row collides with the first.
    QTest::newRow("duplicate key in a later table")
        << document(goodTask + goodGuests +
                    tab(u"cash"_s, row({{u"id"_s, u"1"_s}}) + row({{u"id"_s, u"1"_s}})));
    // 51 characters are one more than the name column takes.
    QTest::newRow("text longer than its column") << document(
        goodTask + tab(u"person"_s, row({{u"id"_s, u"1"_s}, {u"name"_s, QString(51, u'长')}})));
    QTest::newRow("amount that is no money")
        << document(goodTask + tab(u"cash"_s, row({{u"id"_s, u"1"_s}, {u"cash"_s, u"12,5"_s}})));
    QTest::newRow("date of another shape") << document(
        goodGuests + tab(u"task"_s, row({{u"id"_s, u"1"_s}, {u"begin_date"_s, u"01/05/2024"_s}})));
    QTest::newRow("day that does not exist") << document(
        goodGuests + tab(u"task"_s, row({{u"id"_s, u"1"_s}, {u"begin_date"_s, u"2023-02-29"_s}})));
    QTest::newRow("hour that does not exist") << document(
        goodGuests +
        tab(u"task"_s, row({{u"id"_s, u"1"_s}, {u"oper_date"_s, u"2024-05-01 24:00:00"_s}})));
    QTest::newRow("count that is text")
        << document(goodTask + tab(u"desk"_s, row({{u"id"_s, u"1"_s}, {u"left"_s, u"x"_s}})));
}

void TestSyncDocument::failedReadChangesNothing()
{
    QFETCH(QString, doc);
    TempDatabase db;
    fillAllTables(db);
    const QString before = dumpAll(db);
    // Any std::exception will do, but afterwards all nine tables must dump exactly as before.
    QVERIFY_THROWS_EXCEPTION(std::exception, ReadSyncDocument(db.db(), doc));
    QCOMPARE(dumpAll(db), before);
}

void TestSyncDocument::abandonedReadChangesNothing()
{
    TempDatabase db;
    fillAllTables(db);
    const QString before = dumpAll(db);
    SyncStop stop;
    // The stop is requested before the read begins. The read must throw SyncStopped, and the guest
    // section it carries must not land.
    stop.request();
    QVERIFY_THROWS_EXCEPTION(
        SyncStopped,
        ReadSyncDocument(db.db(), document(tab(u"guest"_s, row({{u"id"_s, u"2"_s}}))), &stop));
    QCOMPARE(dumpAll(db), before);
}

QTEST_GUILESS_MAIN(TestSyncDocument)
#include "tst_syncdocument.moc"
