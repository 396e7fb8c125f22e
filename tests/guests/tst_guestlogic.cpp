// The guest list and the ledger without their windows: code texts, the guest check, a guest
// saved with his companions (all or nothing), the counters, the ledger's duplicate check and
// total, and the picker's rows.
#include "GuestFixture.h"
#include "guests/GuestCodes.h"
#include "guests/GuestPicker.h"
#include "store/SqlError.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestGuestLogic : public QObject
{
    Q_OBJECT

private slots:
    void relationListOrderAndCodes();
    void printTexts_data();
    void printTexts();
    void readsCodesFromText_data();
    void readsCodesFromText();
    void guestCheck_data();
    void guestCheck();
    void guestWithCompanionsMakesOneRowEach();
    void refusedCompanionSavesNothing();
    void countersCountSeats();
    void duplicateGiverCheckBindsTheName();
    void totalIsExact_data();
    void totalIsExact();
    void pickerHidesLedgerNamesEvenWithAnEmptyName();
    void pickerSearchFindsLiteralText_data();
    void pickerSearchFindsLiteralText();
};

void TestGuestLogic::relationListOrderAndCodes()
{
    QStringList texts;
    QList<int> codes;
    for (const auto& choice : GuestCodes::Relations()) {
        texts.append(choice.text);
        codes.append(choice.code);
    }
    // List order is not code order: 朋友 is code 5 yet comes before 同学 (3), so a code cannot serve
    // as an index into this list.
    QCOMPARE(texts,
             (QStringList{u"父母"_s, u"亲戚"_s, u"朋友"_s, u"同学"_s, u"同事"_s, u"其他"_s}));
    QCOMPARE(codes, (QList<int>{1, 2, 5, 3, 4, 9}));
    QCOMPARE(GuestCodes::RelationText(3), u"同学"_s);
    // Side code 9 has the same text as relation code 9.
    QCOMPARE(GuestCodes::SideText(9), u"其他"_s);
    QCOMPARE(GuestCodes::AttendanceText(3), u"有事不能参加"_s);
}

void TestGuestLogic::printTexts_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("relation");
    QTest::addColumn<QString>("attendance");
    QTest::addColumn<QString>("ledgerSide");
    QTest::newRow("codes 1") << QVariant(1) << u"父母"_s << u"赴约"_s << u"新郎"_s;
    QTest::newRow("codes 2") << QVariant(2) << u"亲戚"_s << u"待定"_s << u"新娘"_s;
    QTest::newRow("code 3") << QVariant(3) << u"同学"_s << u"有事不能参加"_s << QString();
    QTest::newRow("code 5") << QVariant(5) << u"朋友"_s << QString() << QString();
    QTest::newRow("code 9") << QVariant(9) << u"其他"_s << QString() << QString();
    // Any code outside the known ones, and an empty value, print as 其他 for the relation, while
    // attendance and ledger side print nothing; attendance knows 1 to 3 and the ledger side only 1
    // and 2.
    QTest::newRow("unknown 7") << QVariant(7) << u"其他"_s << QString() << QString();
    QTest::newRow("empty") << QVariant() << u"其他"_s << QString() << QString();
}

void TestGuestLogic::printTexts()
{
    QFETCH(QVariant, value);
    QTEST(GuestCodes::RelationPrintText(value), "relation");
    QTEST(GuestCodes::AttendancePrintText(value), "attendance");
    QTEST(GuestCodes::LedgerSidePrintText(value), "ledgerSide");
}

void TestGuestLogic::readsCodesFromText_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<int>("sideCode");
    QTest::addColumn<QString>("relation");
    QTest::addColumn<int>("relationCode");
    QTest::addColumn<QString>("attendance");
    QTest::addColumn<int>("attendanceCode");
    QTest::newRow("chinese") << u"新娘"_s << 2 << u"同学"_s << 3 << u"待定"_s << 2;
    // Digits are read after trimming, so " 1 " gives 1.
    QTest::newRow("digits") << u" 1 "_s << 1 << u"5"_s << 5 << u"3"_s << 3;
    QTest::newRow("english") << u"Groom"_s << 1 << u"colleague"_s << 4 << u"Yes"_s << 1;
    // Empty text gives 0, not a rejection; unknown text gives no value and shows as -1 through
    // value_or.
    QTest::newRow("empty") << QString() << 0 << QString() << 0 << QString() << 0;
    QTest::newRow("unknown") << u"邻居"_s << -1 << u"邻居"_s << -1 << u"也许吧"_s << -1;
    // Attendance as a yes/no column and as a spreadsheet's check box.
    QTest::newRow("是") << QString() << 0 << QString() << 0 << u"是"_s << 1;
    // A no, in words or as a check box, maps to 3 (有事不能参加), not to 2 (待定).
    QTest::newRow("否") << QString() << 0 << QString() << 0 << u"否"_s << 3;
    QTest::newRow("TRUE") << QString() << 0 << QString() << 0 << u"TRUE"_s << 1;
    QTest::newRow("false") << QString() << 0 << QString() << 0 << u"false"_s << 3;
}

void TestGuestLogic::readsCodesFromText()
{
    QFETCH(QString, side);
    QFETCH(QString, relation);
    QFETCH(QString, attendance);
    QTEST(GuestCodes::SideFromText(side).value_or(-1), "sideCode");
    QTEST(GuestCodes::RelationFromText(relation).value_or(-1), "relationCode");
    QTEST(GuestCodes::AttendanceFromText(attendance).value_or(-1), "attendanceCode");
}

void TestGuestLogic::guestCheck_data()
{
    QTest::addColumn<QString>("guest");
    QTest::addColumn<bool>("inserting");
    QTest::addColumn<QStringList>("companions"); // spouse, child, friend; "-" = box unchecked
    QTest::addColumn<QString>("message");
    QTest::newRow("blank guest") << u"  "_s << true << QStringList{u"-"_s, u"-"_s, u"-"_s}
                                 << u"嘉宾姓名不能为空"_s;
    QTest::newRow("guest alone") << u"张三"_s << true << QStringList{u"-"_s, u"-"_s, u"-"_s}
                                 << QString();
    // Both spouse and child are blank, but only the spouse's message is given: the check stops at
    // the first companion that fails, in the order spouse, child, friend.
    QTest::newRow("blank spouse") << u"张三"_s << true << QStringList{u" "_s, u""_s, u"-"_s}
                                  << u"嘉宾爱人姓名不能为空"_s;
    QTest::newRow("blank child") << u"张三"_s << true << QStringList{u"甲"_s, u""_s, u""_s}
                                 << u"嘉宾小孩姓名不能为空"_s;
    QTest::newRow("blank friend") << u"张三"_s << true << QStringList{u"-"_s, u"-"_s, u"\t"_s}
                                  << u"嘉宾朋友姓名不能为空"_s;
    // A name is made from the guest's, which may already fill its 50 characters.
    QTest::newRow("child name past its column")
        << QString(48, u'王') << true
        << QStringList{u"-"_s, QString(48, u'王') + u"的小孩"_s, u"-"_s}
        << u"嘉宾小孩姓名太长，最多50个字，请改短一些"_s;
    // Exactly 50 characters pass, so the limit is inclusive; the child row above has 48 + 3 = 51.
    QTest::newRow("friend name fills its column")
        << u"张三"_s << true << QStringList{u"-"_s, u"-"_s, QString(50, u'友')} << QString();
    // When a guest is edited rather than inserted, blank companions are not checked at all.
    QTest::newRow("edit ignores companions")
        << u"张三"_s << false << QStringList{u""_s, u""_s, u""_s} << QString();
}

void TestGuestLogic::guestCheck()
{
    QFETCH(QString, guest);
    QFETCH(bool, inserting);
    QFETCH(QStringList, companions);
    QFETCH(QString, message);
    QList<std::pair<Companion, Guest>> open;
    // kCompanions gives spouse, child and friend in the order of the companions column; a "-"
    // entry leaves that companion out of the list.
    for (int i = 0; i < 3; ++i) {
        if (companions.at(i) != u"-"_s)
            open.append({kCompanions[i], MakeGuest(companions.at(i))});
    }
    const auto failure = CheckGuest(MakeGuest(guest), inserting, open);
    // No failure is compared as an empty message, so rows that pass expect QString().
    QCOMPARE(failure ? failure->message : QString(), message);
}

void TestGuestLogic::guestWithCompanionsMakesOneRowEach()
{
    GuestFixture fixture;
    // Arguments follow the fixture's order: name, side, relation, attendance, tel, email.
    const Guest guest = MakeGuest(u"张三"_s, 2, 3, 1, u"139"_s, u"z@a.cn"_s);
    Guest spouse = guest;
    spouse.name = CompanionDefaultName(guest.name, Companion::Spouse);
    spouse.tel.clear();
    spouse.email.clear();
    Guest child = spouse;
    child.name = CompanionDefaultName(guest.name, Companion::Child);
    // Stored as 0 in COME, as the third expected line shows.
    child.come = Attendance::None; // the drop-down left without a choice
    const qint64 id = GuestStore(fixture.db()).addGuest(guest, {spouse, child});
    // The main guest's ID: 1 in an empty table, companions taking 2 and 3.
    QCOMPARE(id, 1);
    // Companions copy side and relation; the cleared tel and email are stored empty, not NULL (a
    // NULL would show as "NULL"), and PEOPLE and DESK are 0 for every row.
    QCOMPARE(fixture.guestLines(),
             (QStringList{u"张三|2|3|1|0|139|z@a.cn|0"_s, u"张三的爱人|2|3|1|0|||0"_s,
                          u"张三的小孩|2|3|0|0|||0"_s}));
}

void TestGuestLogic::refusedCompanionSavesNothing()
{
    GuestFixture fixture;
    // 48 characters plus "的爱人" make 51, one past the 50-character column.
    const Guest guest = MakeGuest(QString(48, u'王'));
    Guest spouse = MakeGuest(CompanionDefaultName(guest.name, Companion::Spouse));
    QVERIFY(spouse.name.size() > 50);
    // The spouse's row fails, and the guest's row, written in the same call, is not kept either:
    // the table stays empty.
    QVERIFY_THROWS_EXCEPTION(SqlError, GuestStore(fixture.db()).addGuest(guest, {spouse}));
    QCOMPARE(fixture.count(u"GUEST"_s), 0);
    // After the correction the guest is entered once.
    spouse.name = u"王的爱人"_s;
    GuestStore(fixture.db()).addGuest(guest, {spouse});
    // Guest and spouse, with the guest not left over twice from the failed attempt.
    QCOMPARE(fixture.count(u"GUEST"_s), 2);
}

void TestGuestLogic::countersCountSeats()
{
    GuestFixture fixture;
    GuestStore store(fixture.db());
    // Companions entered as rows of their own take a seat each (PEOPLE 0); a row whose 人数 is
    // 4 takes four seats.
    store.addGuest(MakeGuest(u"甲"_s, 1, 1, 1),
                   {MakeGuest(u"甲的爱人"_s, 1, 1, 1), MakeGuest(u"甲的小孩"_s, 1, 1, 2)});
    store.addGuest(MakeGuest(u"乙"_s, 2, 5, 1));
    store.addGuest(MakeGuest(u"丙"_s, 2, 5, 3));
    store.addGuest(MakeGuest(u"丁"_s, 2, 5, 2));
    // PEOPLE is set by SQL after the insert, as MakeGuest takes no head count.
    Statement(fixture.db(), u"UPDATE GUEST SET PEOPLE = 4 WHERE NAME = '乙'"_s).exec();
    // Coming: 甲 1 + 甲的爱人 1 + 乙 4 = 6; undecided: 甲的小孩 1 + 丁 1 = 2; code 3: 丙 1. A PEOPLE of 0
    // still counts one seat.
    QCOMPARE(store.seatsWithAttendance(GuestCodes::kComing), 6);
    QCOMPARE(store.seatsWithAttendance(GuestCodes::kUndecided), 2);
    QCOMPARE(store.seatsWithAttendance(3), 1);
}

void TestGuestLogic::duplicateGiverCheckBindsTheName()
{
    GuestFixture fixture;
    CashLedger ledger(fixture.db());
    const qint64 li = fixture.addGift(u"李四"_s, u"200"_s);
    const qint64 obrien = fixture.addGift(u"O'Brien"_s, u"50"_s);
    // Counts gifts under this name other than the given ID; with no ID none is left out, so the
    // giver's own gift counts once.
    QCOMPARE(ledger.countOtherGifts(u"李四"_s, std::nullopt), 1);
    QCOMPARE(ledger.countOtherGifts(u"李四"_s, li), 0);
    QCOMPARE(ledger.countOtherGifts(u"O'Brien"_s, std::nullopt), 1);
    QCOMPARE(ledger.countOtherGifts(u"O'Brien"_s, obrien), 0);
    // A quote in the name must be bound as a value: this text, pasted into the SQL, would match
    // every row, but it counts 0.
    QCOMPARE(ledger.countOtherGifts(u"' OR '1'='1"_s, std::nullopt), 0);
    QCOMPARE(CashLedger::duplicateQuestion(u"李四"_s), u"已经存在李四的红包，是否还要继续?"_s);
}

void TestGuestLogic::totalIsExact_data()
{
    QTest::addColumn<QStringList>("amounts");
    QTest::addColumn<QString>("total");
    QTest::newRow("empty ledger") << QStringList() << u"0"_s;
    QTest::newRow("200 and 100.5") << QStringList{u"200"_s, u"100.5"_s} << u"300.5"_s;
    // As doubles 0.1 + 0.2 is not 0.3; amounts kept to four decimal places add exactly: 0.1 + 0.2
    // + 0.0001 = 0.3001.
    QTest::newRow("tenths that floats lose")
        << QStringList{u"0.1"_s, u"0.2"_s, u"0.0001"_s} << u"0.3001"_s;
}

void TestGuestLogic::totalIsExact()
{
    QFETCH(QStringList, amounts);
    GuestFixture fixture;
    for (const QString& amount : amounts)
        fixture.addGift(u"客"_s, amount);
    // The text drops trailing zeros: 300.5, not 300.50, and an empty ledger shows 0.
    QTEST(CashLedger::totalText(CashLedger(fixture.db()).total()), "total");
}

void TestGuestLogic::pickerHidesLedgerNamesEvenWithAnEmptyName()
{
    GuestFixture fixture;
    fixture.addGuest(u"张三"_s);
    fixture.addGuest(u"李四"_s);
    fixture.addGift(u"李四"_s, u"100"_s);
    // In SQL, NAME NOT IN a list that holds NULL is never true, so a filter written that way would
    // list no guests at all; the expected single row 张三 rules that out.
    Statement(fixture.db(), u"INSERT INTO CASH (ID, NAME, CASH) VALUES (9, NULL, 0)"_s).exec();
    // No search text: guests whose names are in the ledger are left out, so 李四 is hidden.
    const QList<Guest> rows = PickerRows(fixture.db(), std::nullopt);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().name, u"张三"_s);
}

void TestGuestLogic::pickerSearchFindsLiteralText_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("names");
    // With a search text, even an empty one, ledger names are not hidden: 张三 has a gift but still
    // appears.
    QTest::newRow("张 (also in the ledger)") << u"张"_s << QStringList{u"张三"_s, u"张三的爱人"_s};
    QTest::newRow("quote") << u"O'"_s << QStringList{u"O'Brien"_s};
    // % and _ match only themselves, not any text or any character: "a_b" does not find axb.
    QTest::newRow("percent") << u"100%"_s << QStringList{u"100%王"_s};
    QTest::newRow("underscore") << u"a_b"_s << QStringList{u"a_b"_s};
    QTest::newRow("quote and percent") << u"'%"_s << QStringList();
    QTest::newRow("empty text lists all")
        << QString()
        << QStringList{u"100%王"_s, u"O'Brien"_s, u"a_b"_s, u"axb"_s, u"张三"_s, u"张三的爱人"_s};
}

void TestGuestLogic::pickerSearchFindsLiteralText()
{
    QFETCH(QString, search);
    GuestFixture fixture;
    for (const QString& name :
         {u"张三"_s, u"张三的爱人"_s, u"O'Brien"_s, u"100%王"_s, u"a_b"_s, u"axb"_s})
        fixture.addGuest(name);
    fixture.addGift(u"张三"_s, u"100"_s);
    QStringList names;
    for (const Guest& row : PickerRows(fixture.db(), search))
        names.append(row.name);
    // Sorted by code point so the order PickerRows returns does not matter: digits, then capitals,
    // then small letters, then 张.
    names.sort();
    QTEST(names, "names");
}

// No window is made here, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(TestGuestLogic)
#include "tst_guestlogic.moc"
