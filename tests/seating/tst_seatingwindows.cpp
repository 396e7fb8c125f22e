// The seating windows driven as a person would: the guest window's rules window and the seat
// dialog's rule line, locked seats, table sizes, the printed plan check and the proposal's
// backup; every message box answered by ScriptedDialogs, then what the windows show and what the
// database holds.
#include "PdfText.h"
#include "PlanWindow.h"
#include "ScriptedDialogs.h"
#include "SeatingFixture.h"
#include "guests/DeskGuestModel.h"
#include "guests/DeskItems.h"
#include "guests/SeatingRules.h"
#include "guests/TFormDesk.h"
#include "guests/TFormDeskGuestSet.h"
#include "guests/TFormDeskHelp.h"
#include "guests/TFormGuest.h"
#include "guests/TFormGuestRules.h"
#include "store/Backups.h"
#include "store/TableCapacity.h"
#include "widgets/ReportPreview.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace Qt::StringLiterals;
using Kind = DialogService::Kind;

namespace {

// The seat dialog's row of a guest, by name.
int rowOf(TFormDeskGuestSet* dialog, const QString& name)
{
    // Scans the rows of the model the grid shows, top to bottom, so of two guests with one name,
    // such as the two 小明, the upper row is found.
    QAbstractItemModel* model = dialog->grid()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, DeskGuestModel::Name).data().toString() == name)
            return row;
    }
    // With no such name the index built from -1 is invalid, and clickGuest then fails with the
    // name as its message.
    return -1;
}

// A click on a guest's cell in the seat dialog: his name (he becomes the current guest) or his
// check box (he is chosen for the table or no longer).
void clickGuest(TFormDeskGuestSet* dialog, const QString& name, int column)
{
    QTableView* grid = dialog->grid();
    const QModelIndex cell = grid->model()->index(rowOf(dialog, name), column);
    // QVERIFY2 only ends this helper; the calling test goes on unless it checks the failure
    // itself.
    QVERIFY2(cell.isValid(), qPrintable(name));
    // The click goes to the centre of the cell in viewport coordinates, as a person's click would,
    // so the view's own selection and current-row handling run.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
}

// Typed into a box one key press per character, carrying the character.
void typeInto(QWidget* box, const QString& text)
{
    // The events go straight to the box, not through the focus chain; focus is set so the box
    // reacts as a focused editor does.
    box->setFocus();
    for (const QChar c : text) {
        // Qt::Key_unknown with the character as event text: the line edit inserts the event's
        // text, so Chinese characters go in without a keyboard key for them.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
    }
}

// The other guest picked from the opened list with the mouse.
void pickFromList(QComboBox* box, qint64 guest)
{
    // findData matches the item data, the guest ID, so of 小明 3 and 小明 4 the one with this ID is
    // found even though both show the same text.
    const int index = box->findData(guest);
    QVERIFY(index >= 0);
    // The popup opens and closes through the event loop, hence the QTRY waits before the click and
    // after it.
    box->showPopup();
    QAbstractItemView* list = box->view();
    QTRY_VERIFY(list->isVisible());
    const QRect item = list->visualRect(list->model()->index(index, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    QTRY_VERIFY(!list->isVisible());
    // Confirms that the click chose this item and not a neighbour.
    QCOMPARE(box->currentIndex(), index);
}

void chooseKind(TFormGuestRules* rules, int kind)
{
    QComboBox* box = rules->kindBox();
    // If the kind is not in the box, findData gives -1, the box shows nothing, and the text check
    // below fails.
    box->setCurrentIndex(box->findData(kind));
    QCOMPARE(box->currentText(), SeatingRules::KindText(kind));
}

// Every stored rule as "GUEST-OTHER-KIND", in the order they were added.
QStringList storedRules(SeatingFixture& f)
{
    // Ordered by ID, so rows come in the order they were inserted; 张三 (1) kept apart from 李四 (2)
    // reads 1-2-4.
    Statement rows(f.db(), u"SELECT GUEST_ID, OTHER_ID, KIND FROM GUEST_RULE ORDER BY ID"_s);
    rows.exec();
    QStringList rules;
    while (rows.next())
        rules << u"%1-%2-%3"_s.arg(rows.integer(0)).arg(rows.integer(1)).arg(rows.integer(2));
    return rules;
}

QStringList listTexts(QListWidget* list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

// Every guest row as "ID:DESK:LOCKED", for comparing before and after.
const QString kGuestRows =
    u"SELECT GROUP_CONCAT(R, ',') FROM (SELECT ID || ':' || IFNULL(DESK, '') || ':' || "
    u"IFNULL(LOCKED, '') AS R FROM GUEST ORDER BY ID)"_s;

QString guestRows(SeatingFixture& f)
{
    // One string for the whole table; a NULL desk or lock shows as empty, so the comparison tells
    // NULL from any stored value.
    return f.value(kGuestRows).toString();
}

// 张三 sits at 五号桌; 李四 and the two 小明 wait; 王五 sits at 六号桌.
void seatFiveGuests(SeatingFixture& f)
{
    f.desk(0, u"90"_s, 416, 32);
    // Desk IDs 5 and 6 are the ones later opened by inSeatDialog(5) and named in SizeUrl5.
    f.desk(5, u"五号桌"_s, 100, 100);
    f.desk(6, u"六号桌"_s, 500, 100);
    // Guest IDs 1 to 5 are the ones the stored rules and pickFromList refer to, e.g. 1-4-1 for 张三
    // with the second 小明.
    f.guest(1, u"张三"_s, 5);
    f.guest(2, u"李四"_s, 0);
    f.guest(3, u"小明"_s, 0);
    f.guest(4, u"小明"_s, 0);
    f.guest(5, u"王五"_s, 6);
}

} // namespace

class TestSeatingWindows : public QObject
{
    Q_OBJECT

private slots:
    // Reset after each test, so a later test does not ask for a path inside a QTemporaryDir that
    // is already deleted.
    void cleanup() { SetPdfPathAsker({}); }

    void rulesWindowAddsShowsAndRemoves();
    void rulesWindowRefuses_data();
    void rulesWindowRefuses();
    void lockedSeatLandsWithTheSeat_data();
    void lockedSeatLandsWithTheSeat();
    void tableSize_data();
    void tableSize();
    void planCheckPrints();
    void proposalBacksUpBeforeWriting_data();
    void proposalBacksUpBeforeWriting();
};

void TestSeatingWindows::rulesWindowAddsShowsAndRemoves()
{
    SeatingFixture f;
    seatFiveGuests(f);
    // Made before any window, so every message box they raise goes through it; the test ends by
    // checking that none was shown.
    ScriptedDialogs dialogs;
    TFormGuest guests(f.db());
    guests.Prepare();
    guests.show();
    QVERIFY(QTest::qWaitForWindowExposed(&guests));

    // The rules of 张三, opened from his row of the guest list.
    auto openRules = [&](const std::function<void(TFormGuestRules*)>& action) {
        auto* grid = guests.findChild<QTableView*>(u"GridRecords"_s);
        QVERIFY(grid);
        int row = 0;
        // Looks for 张三 in column 0; if he is missing, row ends at rowCount and the click lands on
        // an invalid index's empty rectangle.
        while (row < grid->model()->rowCount() &&
               grid->model()->index(row, 0).data().toString() != u"张三"_s)
            ++row;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(row, 0)).center());
        bool opened = false;
        // The rules window is modal and runs its own loop inside the button click; the zero timer
        // fires inside that loop, so the checks and the action run while the window is open.
        QTimer::singleShot(0, qApp, [&] {
            auto* rules = qobject_cast<TFormGuestRules*>(QApplication::activeModalWidget());
            QVERIFY(rules);
            // The guard rejects the window on every way out, a failed check included, so the click
            // below returns instead of waiting forever.
            const auto close = qScopeGuard([rules] { rules->reject(); });
            opened = true;
            QCOMPARE(rules->findChild<QLabel*>(u"LabelGuest"_s)->text(), u"“张三”的座位规则："_s);
            action(rules);
        });
        QTest::mouseClick(guests.findChild<QPushButton*>(u"ButtonRules"_s), Qt::LeftButton);
        // Stays false when the button opened no window, as the timer then fires only after this
        // check.
        QVERIFY(opened);
    };

    // 李四 typed, 不能同桌, 添加: stored and listed at once.
    openRules([&](TFormGuestRules* rules) {
        typeInto(rules->otherBox()->lineEdit(), u"李四"_s);
        chooseKind(rules, SeatingRules::MustApart);
        QTest::mouseClick(rules->findChild<QPushButton*>(u"ButtonAdd"_s), Qt::LeftButton);
        // Checked while the window is still open: the rule is listed at once, without reopening.
        QCOMPARE(listTexts(rules->ruleList()), QStringList{u"不能同桌：李四"_s});
    });
    // MustApart is stored as kind 4, so 张三 (1) and 李四 (2) give 1-2-4.
    QCOMPARE(storedRules(f), QStringList{u"1-2-4"_s});

    // The seat dialog names the rule beside each of the two guests.
    Plan plan(f);
    QString ruleOfZhang;
    QString ruleOfLi;
    QString ruleOfXiaoming;
    // The rule is stored once, on 张三, yet the label is read for both guests to show it from each
    // side.
    plan.inSeatDialog(5, [&](TFormDeskGuestSet* dialog) {
        clickGuest(dialog, u"张三"_s, DeskGuestModel::Name);
        ruleOfZhang = dialog->rulesLabel()->text();
        clickGuest(dialog, u"李四"_s, DeskGuestModel::Name);
        ruleOfLi = dialog->rulesLabel()->text();
        // clickGuest takes the upper 小明; neither 小明 has a rule, so the label reads 无.
        clickGuest(dialog, u"小明"_s, DeskGuestModel::Name);
        ruleOfXiaoming = dialog->rulesLabel()->text();
        // Cancel, so this visit writes nothing.
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"ButtonCancel"_s), Qt::LeftButton);
    });
    QCOMPARE(ruleOfZhang, u"座位规则：不能同桌 李四"_s);
    QCOMPARE(ruleOfLi, u"座位规则：不能同桌 张三"_s);
    QCOMPARE(ruleOfXiaoming, u"座位规则：无"_s);

    // Chosen in the list and 删除: gone from the list and the store.
    openRules([&](TFormGuestRules* rules) {
        // The reopened window reads the rule back from the database.
        QCOMPARE(listTexts(rules->ruleList()), QStringList{u"不能同桌：李四"_s});
        QListWidget* list = rules->ruleList();
        // The item is selected first; Remove acts on the selected rule.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(0)).center());
        QTest::mouseClick(rules->findChild<QPushButton*>(u"ButtonRemove"_s), Qt::LeftButton);
        QVERIFY(listTexts(list).isEmpty());
        // With the list empty nothing can be selected, and Remove stays disabled.
        QVERIFY(!rules->findChild<QPushButton*>(u"ButtonRemove"_s)->isEnabled());
    });
    QVERIFY(storedRules(f).isEmpty());
    // This whole path raises no message box.
    QVERIFY(dialogs.shown().isEmpty());
}

void TestSeatingWindows::rulesWindowRefuses_data()
{
    // 张三 (1) must not sit with 李四 (2) already. The other guest is typed, or picked from the
    // list by his ID.
    QTest::addColumn<QString>("typed");
    // picked 0 means the typed text is used; an empty message means no warning is expected and
    // lastText is compared with an empty string.
    QTest::addColumn<qint64>("picked");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("listed");

    const QStringList before{u"1-2-4"_s};
    const QStringList listedBefore{u"不能同桌：李四"_s};
    QTest::newRow("the same rule again") << u"李四"_s << qint64(0) << int(SeatingRules::MustApart)
                                         << u"已经有这条座位规则了"_s << before << listedBefore;
    // Not refused: the new kind takes the pair's place, 1-2-4 becoming 1-2-2, and the list shows
    // only the new kind.
    QTest::newRow("the same two, another kind")
        << u"李四"_s << qint64(0) << int(SeatingRules::RatherTogether) << QString()
        << QStringList{u"1-2-2"_s} << QStringList{u"最好同桌：李四"_s};
    QTest::newRow("the guest himself") << u"张三"_s << qint64(0) << int(SeatingRules::MustTogether)
                                       << u"不能给客人和自己设座位规则"_s << before << listedBefore;
    // An unknown name and an empty box give the same message.
    QTest::newRow("nobody of that name")
        << u"赵六"_s << qint64(0) << int(SeatingRules::MustTogether)
        << u"请从名单中选择另一位客人"_s << before << listedBefore;
    QTest::newRow("nobody chosen") << QString() << qint64(0) << int(SeatingRules::MustTogether)
                                   << u"请从名单中选择另一位客人"_s << before << listedBefore;
    // Of two guests with one name, the one picked.
    QTest::newRow("the second of two namesakes")
        << QString() << qint64(4) << int(SeatingRules::MustTogether) << QString()
        << QStringList{u"1-2-4"_s, u"1-4-1"_s}
        << QStringList{u"不能同桌：李四"_s, u"必须同桌：小明"_s};
    QTest::newRow("the first of two namesakes")
        << QString() << qint64(3) << int(SeatingRules::RatherApart) << QString()
        << QStringList{u"1-2-4"_s, u"1-3-3"_s}
        << QStringList{u"不能同桌：李四"_s, u"最好不同桌：小明"_s};
}

void TestSeatingWindows::rulesWindowRefuses()
{
    QFETCH(QString, typed);
    QFETCH(qint64, picked);
    QFETCH(int, kind);
    QFETCH(QString, message);
    QFETCH(QStringList, stored);
    QFETCH(QStringList, listed);
    SeatingFixture f;
    seatFiveGuests(f);
    // Set through SeatingRules rather than the window, so every row starts from 1-2-4 and one
    // listed rule.
    SeatingRules::SetRule(f.db(), 1, 2, SeatingRules::MustApart);
    ScriptedDialogs dialogs;
    // A warning is expected only when a message is given; allShown later checks that it really
    // came.
    if (!message.isEmpty())
        dialogs.expect(Kind::Warning);

    TFormGuestRules rules(f.db());
    rules.SetGuest(1);
    rules.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rules));
    if (picked != 0)
        pickFromList(rules.otherBox(), picked);
    else
        typeInto(rules.otherBox()->lineEdit(), typed);
    chooseKind(&rules, kind);
    QTest::mouseClick(rules.findChild<QPushButton*>(u"ButtonAdd"_s), Qt::LeftButton);

    // Refused rows leave the store and the list as they were before the click.
    QVERIFY(dialogs.allShown());
    QCOMPARE(dialogs.lastText(), message);
    QCOMPARE(storedRules(f), stored);
    QCOMPARE(listTexts(rules.ruleList()), listed);
}

void TestSeatingWindows::lockedSeatLandsWithTheSeat_data()
{
    QTest::addColumn<bool>("refused");
    QTest::newRow("stored") << false;
    QTest::newRow("the lock refused by the database") << true;
}

void TestSeatingWindows::lockedSeatLandsWithTheSeat()
{
    QFETCH(bool, refused);
    SeatingFixture f;
    seatFiveGuests(f);
    // The trigger aborts any update of LOCKED, so the database refuses the lock; the error text
    // 'refused' reaches the warning checked below.
    if (refused)
        f.exec(u"CREATE TRIGGER REFUSE_LOCK BEFORE UPDATE OF LOCKED ON GUEST "
               u"BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
    ScriptedDialogs dialogs;
    if (refused)
        dialogs.expect(Kind::Warning);
    Plan plan(f);
    // Kept to show that a refused write leaves the table's text on the plan unchanged.
    const QString textBefore = plan.desk.tableItem(5)->guestText();

    bool lockableBeforeChosen = true;
    bool openAfterOk = false;
    plan.inSeatDialog(5, [&](TFormDeskGuestSet* dialog) {
        // Only a guest chosen for the table can be locked to it.
        clickGuest(dialog, u"李四"_s, DeskGuestModel::Name);
        lockableBeforeChosen = dialog->lockBox()->isEnabled();
        clickGuest(dialog, u"李四"_s, DeskGuestModel::Select);
        QVERIFY(dialog->lockBox()->isEnabled());
        QTest::mouseClick(dialog->lockBox(), Qt::LeftButton);
        QVERIFY(dialog->lockBox()->isChecked());
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"ButtonOk"_s), Qt::LeftButton);
        // Read just after OK; accepting closes the dialog, and a failed save keeps it open.
        openAfterOk = dialog->isVisible();
    });
    QVERIFY(!lockableBeforeChosen);
    QVERIFY(dialogs.allShown());
    if (refused) {
        // Neither the seat nor the lock: the dialog stays open with the error shown.
        QVERIFY(dialogs.lastText().contains(u"refused"_s));
        QVERIFY(openAfterOk);
        // The trigger blocks only LOCKED, yet the desk is not written either: seat and lock are
        // stored together or not at all.
        QCOMPARE(f.deskOf(2), 0);
        QCOMPARE(f.integer(u"SELECT LOCKED FROM GUEST WHERE ID = 2"_s), 0);
        QCOMPARE(plan.desk.tableItem(5)->guestText(), textBefore);
        QVERIFY(plan.desk.tableItem(5)->lockedNames().isEmpty());
        return;
    }
    QVERIFY(!openAfterOk);
    QCOMPARE(f.deskOf(2), 5);
    QCOMPARE(f.integer(u"SELECT LOCKED FROM GUEST WHERE ID = 2"_s), 1);
    // No guest other than 李四 gets a lock.
    QCOMPARE(f.integer(u"SELECT COUNT(*) FROM GUEST WHERE LOCKED <> 0"_s), 1);
    QCOMPARE(plan.desk.tableItem(5)->seatedNames(), (QStringList{u"李四"_s, u"张三"_s}));
    QCOMPARE(plan.desk.tableItem(5)->lockedNames(), QStringList{u"李四"_s});

    // Opened again, the box shows the lock; a guest who leaves the table is no longer locked.
    bool shownLocked = false;
    plan.inSeatDialog(5, [&](TFormDeskGuestSet* dialog) {
        clickGuest(dialog, u"李四"_s, DeskGuestModel::Name);
        shownLocked = dialog->lockBox()->isChecked();
        // Taking him off the table disables the lock box, and OK then clears his lock.
        clickGuest(dialog, u"李四"_s, DeskGuestModel::Select);
        QVERIFY(!dialog->lockBox()->isEnabled());
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"ButtonOk"_s), Qt::LeftButton);
    });
    QVERIFY(shownLocked);
    QCOMPARE(f.deskOf(2), 0);
    QCOMPARE(f.integer(u"SELECT LOCKED FROM GUEST WHERE ID = 2"_s), 0);
    QVERIFY(plan.desk.tableItem(5)->lockedNames().isEmpty());
}

void TestSeatingWindows::tableSize_data()
{
    // 五号桌 seats 张三, who comes as two (人数 2), and 李四: three seats taken. The plan's
    // capacity is 10.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<int>("seats");
    QTest::addColumn<QString>("shown");
    // seats is what DESK.SEATS holds afterwards, 0 for NULL; shown is the plan's seat count text
    // for 五号桌.
    QTest::newRow("eight") << u"8"_s << QString() << 8 << u"3/8 人"_s;
    QTest::newRow("with blanks") << u" 12 "_s << QString() << 12 << u"3/12 人"_s;
    QTest::newRow("exactly those seated") << u"3"_s << QString() << 3 << u"3/3 人"_s;
    // Answering the plan's capacity of 10 stores 0, so the table follows the plan again and still
    // shows 3/10.
    QTest::newRow("the plan's capacity") << u"10"_s << QString() << 0 << u"3/10 人"_s;
    // Fewer than the three seated is refused, with the count in the message; the size stays 6.
    QTest::newRow("fewer than seated")
        << u"2"_s << u"本桌已经坐了 3 人，人数不能少于 3"_s << 6 << u"3/6 人"_s;
    // A non-number, 0 and 100 all get the same range warning and leave 6.
    QTest::newRow("not a number") << u"八"_s << u"请输入 1 到 99 之间的人数"_s << 6 << u"3/6 人"_s;
    QTest::newRow("zero") << u"0"_s << u"请输入 1 到 99 之间的人数"_s << 6 << u"3/6 人"_s;
    QTest::newRow("too many") << u"100"_s << u"请输入 1 到 99 之间的人数"_s << 6 << u"3/6 人"_s;
    QTest::newRow("cancelled") << QString() << QString() << 6 << u"3/6 人"_s;
}

void TestSeatingWindows::tableSize()
{
    QFETCH(QString, answer);
    QFETCH(QString, warning);
    QFETCH(int, seats);
    QFETCH(QString, shown);
    SeatingFixture f;
    seatFiveGuests(f);
    // Three seats taken: 张三 counts 2 through PEOPLE and 李四 1; with six seats the table shows 3/6.
    f.exec(u"UPDATE GUEST SET PEOPLE = 2 WHERE ID = 1"_s);
    f.exec(u"UPDATE GUEST SET DESK = 5 WHERE ID = 2"_s);
    f.exec(u"UPDATE DESK SET SEATS = 6 WHERE ID = 5"_s);
    // Used by any table without its own size, as 六号桌 shows with 1/10.
    WriteTableCapacity(f.db(), 10);
    Plan plan(f);
    QCOMPARE(plan.desk.tableItem(5)->seatCountText(), u"3/6 人"_s);

    ScriptedDialogs dialogs;
    dialogs.expectInput(answer);
    if (!warning.isEmpty())
        dialogs.expect(Kind::Warning);
    plan.clickLink(5, u"SizeUrl5"_s);
    QVERIFY(dialogs.allShown());
    // The first dialog is always the input box; a warning, when expected, comes second.
    QCOMPARE(dialogs.shown().first().title, u"设置本桌人数"_s);
    QCOMPARE(dialogs.shown().size(), warning.isEmpty() ? 1 : 2);
    if (!warning.isEmpty())
        QCOMPARE(dialogs.lastText(), warning);
    QCOMPARE(f.integer(u"SELECT IFNULL(SEATS, 0) FROM DESK WHERE ID = 5"_s), seats);
    QCOMPARE(plan.desk.tableItem(5)->seatCountText(), shown);
    // The other table keeps following the plan's capacity.
    QCOMPARE(plan.desk.tableItem(6)->seatCountText(), u"1/10 人"_s);
}

void TestSeatingWindows::planCheckPrints()
{
    if (!HavePdfTools())
        QSKIP("pdftotext and pdffonts (poppler-utils) are not installed");
    // Two seats a table: 同学桌 holds three and a rule broken; 王五 comes and has no seat.
    SeatingFixture f;
    f.desk(0, u"90"_s, 416, 32);
    f.desk(1, u"同学桌"_s, 100, 100);
    f.desk(2, u"亲友桌"_s, 500, 100);
    f.guest(1, u"张三"_s, 1);
    f.guest(2, u"李四"_s, 1);
    f.guest(3, u"赵六"_s, 1);
    f.guest(4, u"王五"_s, 0);
    f.guest(5, u"孙七"_s, 0, 1, 5, 3); // cannot come: no seat wanted
    SeatingRules::SetRule(f.db(), 2, 1, SeatingRules::MustApart);
    // A capacity of 2 makes the three guests of 同学桌 an overflow, as the first expected line says.
    WriteTableCapacity(f.db(), 2);
    Plan plan(f);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"check.pdf"_s);
    // Answers the path question, so no file dialog opens.
    SetPdfPathAsker([&](QWidget*, const QString&) { return pdf; });
    bool previewed = false;
    QTimer closer;
    // The preview is modal, so a repeating 20 ms timer polls for it inside its loop; on finding
    // it, the timer stops itself, exports and rejects it.
    connect(&closer, &QTimer::timeout, this, [&] {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        // Ticks before the preview appears do nothing.
        if (!preview)
            return;
        closer.stop();
        previewed = true;
        // If the export action is not found no PDF is written, which the file check below catches.
        if (auto* action = preview->findChild<QAction*>(QLatin1String(kExportPdfActionName)))
            action->trigger();
        preview->reject();
    });
    closer.start(20);
    QTest::mouseClick(plan.desk.helpWindow()->findChild<QPushButton*>(u"LinkPlanCheck"_s),
                      Qt::LeftButton);
    // False when no preview came up at all.
    QVERIFY(previewed);
    QVERIFY(QFileInfo::exists(pdf));

    const QString text = PdfText(pdf);
    const QStringList expected = {
        u"座位安排检查"_s,
        u"“同学桌”坐了 3 人，超过本桌的 2 人"_s,
        u"没有做到：李四 不能同桌 张三"_s,
        u"“王五”赴约，还没有安排座位"_s,
    };
    qsizetype from = 0;
    // Each line is searched from where the previous one matched, so the lines must appear in this
    // order.
    for (const QString& line : expected) {
        const qsizetype at = text.indexOf(line, from);
        QVERIFY2(at >= 0, qPrintable(line + u" missing or out of order in\n"_s + text));
        from = at;
    }
    // 孙七 does not come, so he is not reported as unseated.
    QVERIFY(!text.contains(u"孙七"_s));
}

void TestSeatingWindows::proposalBacksUpBeforeWriting_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("written");
    QTest::newRow("确定") << u"ButtonProposalOk"_s << true;
    QTest::newRow("取消") << u"ButtonProposalCancel"_s << false;
}

void TestSeatingWindows::proposalBacksUpBeforeWriting()
{
    QFETCH(QString, button);
    QFETCH(bool, written);
    // 张三 sits at 二号桌; his wife and 李四 wait.
    SeatingFixture f;
    f.desk(0, u"90"_s, 416, 32);
    f.desk(1, u"一号桌"_s, 100, 100);
    f.desk(2, u"二号桌"_s, 500, 100);
    f.guest(1, u"张三"_s, 2);
    f.guest(2, u"张三的爱人"_s, 0);
    f.guest(3, u"李四"_s, 0, 2, 3);
    // Backups are looked up by this database file.
    const QString file = f.db().databaseName();
    const QString guestsBefore = guestRows(f);
    Plan plan(f);

    QTest::mouseClick(plan.desk.findChild<QPushButton*>(u"ButtonAutoSeat"_s), Qt::LeftButton);
    QVERIFY(plan.desk.hasProposal());
    // Only shown, the proposal writes nothing and makes no backup.
    QVERIFY(Backups::List(file).isEmpty()); // nothing is written while it is only shown
    QTest::mouseClick(plan.desk.findChild<QPushButton*>(button), Qt::LeftButton);
    // Either button dismisses the proposal.
    QVERIFY(!plan.desk.hasProposal());

    const QList<Backups::Entry> backups = Backups::List(file);
    if (!written) {
        // Cancelled: the guest rows match the earlier snapshot exactly and 一号桌 stays empty.
        QCOMPARE(guestRows(f), guestsBefore);
        QVERIFY(backups.isEmpty());
        QCOMPARE(plan.desk.tableItem(1)->seatedNames(), QStringList());
        return;
    }
    // Confirmed: the wife joins 张三 at 二号桌 and 李四 goes to 一号桌.
    QCOMPARE(f.deskOf(2), 2);
    QCOMPARE(f.deskOf(3), 1);
    QCOMPARE(plan.desk.tableItem(1)->seatedNames(), QStringList{u"李四"_s});
    QCOMPARE(backups.size(), 1);
    QCOMPARE(backups.first().followed, Backups::ReasonText(Backups::Reason::Seating));
    QVERIFY2(backups.first().file.endsWith(u"-seating.db"_s), qPrintable(backups.first().file));
    // The backup records the three guests of the plan.
    QCOMPARE(backups.first().guests, qint64(3));
    // The backup holds the plan as it was before.
    {
        // A unique connection name keeps it apart from the fixture's connection; the guard is
        // declared before copy, so it runs after copy is destroyed and removeDatabase finds the
        // connection unused.
        const QString name = u"backup-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
        const auto remove = qScopeGuard([name] { QSqlDatabase::removeDatabase(name); });
        QSqlDatabase copy = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        copy.setDatabaseName(backups.first().file);
        QVERIFY(copy.open());
        QString copied;
        {
            Statement rows(copy, kGuestRows);
            rows.exec();
            if (rows.next())
                copied = rows.text(0);
        }
        copy.close();
        // The backup holds the rows as they were before the proposal was written.
        QCOMPARE(copied, guestsBefore);
    }
}

// Creates the application object the windows need and runs each private slot in declared order,
// with cleanup after each.
QTEST_MAIN(TestSeatingWindows)
#include "tst_seatingwindows.moc"
