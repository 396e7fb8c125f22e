// The guest list, the ledger, the guest picker and the name-plate window driven as a person
// would: buttons, boxes and typing, with every message box answered by ScriptedDialogs; then
// what the windows show and what the database holds.
#include "GuestFixture.h"
#include "ScriptedDialogs.h"
#include "guests/GuestFilter.h"
#include "guests/ReplyApply.h"
#include "guests/SpreadsheetFiles.h"
#include "guests/TFormCash.h"
#include "guests/TFormGuest.h"
#include "guests/TFormGuestSelect.h"
#include "guests/TFormNewReplies.h"
#include "guests/TFormSelectGuest.h"
#include "widgets/FilterHeader.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;
using Kind = DialogService::Kind;

namespace {

// Looks a widget up by object name anywhere under window. A missing name aborts the whole run with
// qFatal, since every later step would act on a null pointer.
template <typename T> T* child(QWidget* window, const QString& name)
{
    T* widget = window->findChild<T*>(name);
    if (!widget)
        qFatal("no %s", qPrintable(name));
    return widget;
}

void click(QWidget* window, const QString& button)
{
    // A real left click through QTest, so the button's own signals and check toggling run as they
    // do for a user.
    QTest::mouseClick(child<QAbstractButton>(window, button), Qt::LeftButton);
}

void type(QWidget* window, const QString& edit, const QString& text)
{
    // One key press per character, carrying the character (keyClicks takes ASCII only).
    auto* line = child<QLineEdit>(window, edit);
    // The edit is cleared first so the typed text replaces whatever a prefill put in.
    line->clear();
    line->setFocus();
    for (const QChar c : text) {
        // Only key presses are sent, each carrying its character as the event text. The edit
        // inserts that text, which lets Chinese names be typed.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(line, &press);
    }
}

void choose(QWidget* window, const QString& box, const QString& text)
{
    auto* combo = child<QComboBox>(window, box);
    // findText gives -1 for an unknown entry, which clears the box; the compare then fails and
    // shows the wanted text.
    combo->setCurrentIndex(combo->findText(text));
    QCOMPARE(combo->currentText(), text);
}

// Runs action once the next modal window is up (a picker, a preview).
void whenModal(std::function<void(QWidget*)> action)
{
    // The click that opens a modal window blocks in that window's event loop, so the action is
    // queued with a zero timer and runs inside that loop. The action must close the modal, or the
    // click that opened it never returns.
    QTimer::singleShot(0, qApp, [action] {
        QWidget* modal = QApplication::activeModalWidget();
        QVERIFY(modal);
        action(modal);
    });
}

QStringList gridColumn(QTableView* grid, int column)
{
    QStringList texts;
    // Reads through the view's model, proxy included, so rows come in the order and filtering the
    // user sees.
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        texts.append(grid->model()->index(row, column).data().toString());
    return texts;
}

} // namespace

class TestGuestWindows : public QObject
{
    Q_OBJECT

private slots:
    void guestWithSpouseAndChildMakesThreeRows();
    void companionBoxRules();
    void lastSideAndRelationPresetUntilReopened();
    void countersFollowEveryChange();
    void fetchedRepliesShowAtOnce();
    void companionTooLongSavesNothingAndKeepsTheInput();
    void headerFilterShowsOnlyOneRelation();
    void importPreviewAddsOnlyOnImport();
    void damagedImportSaysSoAndWritesNothing();
    void exportWritesTheListAndTheLedger();
    void secondGiftAsks_data();
    void secondGiftAsks();
    void editingTheOnlyGiftAsksNothing();
    void savingARecordDeletedMeanwhileSaysSo();
    void totalFollowsTheLedger();
    void pickerFillsTheGift();
    void namePlatesAnnounceTheirPages();
};

void TestGuestWindows::guestWithSpouseAndChildMakesThreeRows()
{
    GuestFixture fixture;
    ScriptedDialogs dialogs;
    TFormGuest window(fixture.db());
    window.Prepare();
    window.show();
    click(&window, u"ButtonInsert"_s);
    type(&window, u"EditName"_s, u"张三"_s);
    choose(&window, u"ComboFlag"_s, u"新郎"_s);
    choose(&window, u"ComboRelation"_s, u"同学"_s);
    choose(&window, u"ComboCome"_s, u"赴约"_s);
    type(&window, u"EditTel"_s, u"13800138000"_s);
    click(&window, u"CheckBoxLove"_s);
    click(&window, u"CheckBoxSon"_s);
    // Checking the spouse box fills the spouse's name from the guest's, and the child's relation
    // box follows the guest's relation.
    QCOMPARE(child<QLineEdit>(&window, u"EditNameLove"_s)->text(), u"张三的爱人"_s);
    QCOMPARE(child<QComboBox>(&window, u"ComboRelationSon"_s)->currentText(), u"同学"_s);
    QVERIFY(child<QWidget>(&window, u"PanelCompanions"_s)->isVisible());
    // Only the panels of checked companions show; the friend's stays hidden.
    QVERIFY(!child<QWidget>(&window, u"PanelCompanionFriend"_s)->isVisible());
    click(&window, u"ButtonSave"_s);
    // Companions copy side, relation and attendance from the guest but not the tel, so one save
    // gives three rows.
    QCOMPARE(fixture.guestLines(),
             (QStringList{u"张三|1|3|1|0|13800138000||0"_s, u"张三的爱人|1|3|1|0|||0"_s,
                          u"张三的小孩|1|3|1|0|||0"_s}));
    // No message box at all: ScriptedDialogs records any that appears.
    QVERIFY(dialogs.shown().isEmpty());
    // The command panel showing again means the window left insert mode.
    QVERIFY(child<QWidget>(&window, u"PanelCommand"_s)->isVisible());
    QCOMPARE(gridColumn(child<QTableView>(&window, u"GridRecords"_s), 0),
             (QStringList{u"张三"_s, u"张三的爱人"_s, u"张三的小孩"_s}));
}

void TestGuestWindows::companionBoxRules()
{
    GuestFixture fixture;
    ScriptedDialogs dialogs;
    TFormGuest window(fixture.db());
    window.Prepare();
    window.show();
    click(&window, u"ButtonInsert"_s);
    // 朋友 before a name: refused, the box stays unchecked.
    dialogs.expect(Kind::Info);
    click(&window, u"CheckBoxFriend"_s);
    QCOMPARE(dialogs.lastText(), u"请先输入嘉宾姓名！"_s);
    QVERIFY(!child<QCheckBox>(&window, u"CheckBoxFriend"_s)->isChecked());
    QVERIFY(!child<QWidget>(&window, u"PanelCompanions"_s)->isVisible());
    // Unchecking empties the companion; checking again fills the name from the guest's.
    type(&window, u"EditName"_s, u"李四"_s);
    click(&window, u"CheckBoxFriend"_s);
    type(&window, u"EditNameFriend"_s, u"老王"_s);
    type(&window, u"EditTelFriend"_s, u"555"_s);
    // Unchecking clears the companion's fields, the tel included.
    click(&window, u"CheckBoxFriend"_s);
    QVERIFY(child<QLineEdit>(&window, u"EditTelFriend"_s)->text().isEmpty());
    click(&window, u"CheckBoxFriend"_s);
    QCOMPARE(child<QLineEdit>(&window, u"EditNameFriend"_s)->text(), u"李四的朋友"_s);
    // A blank companion name is refused before anything is written.
    child<QLineEdit>(&window, u"EditNameFriend"_s)->clear();
    dialogs.expect(Kind::Info);
    click(&window, u"ButtonSave"_s);
    QCOMPARE(dialogs.lastText(), u"嘉宾朋友姓名不能为空"_s);
    QCOMPARE(fixture.count(u"GUEST"_s), 0);
    // Every expected box was shown, so none is left waiting in the script.
    QVERIFY(dialogs.allShown());
}

void TestGuestWindows::lastSideAndRelationPresetUntilReopened()
{
    GuestFixture fixture;
    ScriptedDialogs dialogs;
    TFormGuest window(fixture.db());
    window.Prepare();
    window.show();
    click(&window, u"ButtonInsert"_s);
    type(&window, u"EditName"_s, u"王芳"_s);
    choose(&window, u"ComboFlag"_s, u"新娘"_s);
    choose(&window, u"ComboRelation"_s, u"同学"_s);
    // Save-and-next keeps the window in insert mode for the next guest.
    click(&window, u"ButtonSaveExt"_s);
    QCOMPARE(window.state(), RecordWindow::State::Insert);
    QCOMPARE(child<QComboBox>(&window, u"ComboFlag"_s)->currentText(), u"新娘"_s);
    QCOMPARE(child<QComboBox>(&window, u"ComboRelation"_s)->currentText(), u"同学"_s);
    // Attendance is not carried over; only side and relation are preset.
    QCOMPARE(child<QComboBox>(&window, u"ComboCome"_s)->currentIndex(), -1);
    click(&window, u"ButtonCancelInsert"_s);
    // A fresh Prepare forgets the last choices, so both boxes start empty again.
    window.Prepare(); // the window opens again
    click(&window, u"ButtonInsert"_s);
    QCOMPARE(child<QComboBox>(&window, u"ComboFlag"_s)->currentIndex(), -1);
    QCOMPARE(child<QComboBox>(&window, u"ComboRelation"_s)->currentIndex(), -1);
}

void TestGuestWindows::countersFollowEveryChange()
{
    GuestFixture fixture;
    fixture.addGuest(u"甲"_s, 1, 1, 1);
    fixture.addGuest(u"乙"_s, 1, 1, 1);
    fixture.addGuest(u"丙"_s, 1, 1, 2);
    ScriptedDialogs dialogs;
    TFormGuest window(fixture.db());
    window.Prepare();
    window.show();
    auto* coming = child<QLabel>(&window, u"LabelComing"_s);
    auto* undecided = child<QLabel>(&window, u"LabelUndecided"_s);
    // 甲 and 乙 come and 丙 is undecided. 甲's stored PEOPLE is 0, as checked below, yet he counts as
    // one person.
    QCOMPARE(coming->text(), u"赴约人数：2人"_s);
    QCOMPARE(undecided->text(), u"待定人数：1人"_s);
    click(&window, u"ButtonInsert"_s);
    type(&window, u"EditName"_s, u"丁"_s);
    choose(&window, u"ComboCome"_s, u"赴约"_s);
    // 丁 comes with two more on his own row, and his spouse on a row of her own: four seats.
    auto* people = child<QSpinBox>(&window, u"SpinPeople"_s);
    // The spin box starts at 1 for a new guest, and two arrow presses raise it to 3.
    QCOMPARE(people->value(), 1);
    people->setFocus();
    QTest::keyClick(people, Qt::Key_Up);
    QTest::keyClick(people, Qt::Key_Up);
    click(&window, u"CheckBoxLove"_s);
    click(&window, u"ButtonSave"_s);
    // 2 before, plus 丁's 3 and his spouse's 1, gives 6.
    QCOMPARE(coming->text(), u"赴约人数：6人"_s);
    QCOMPARE(fixture.count(u"GUEST WHERE NAME = '丁' AND PEOPLE = 3"_s), 1);
    auto* grid = child<QTableView>(&window, u"GridRecords"_s);
    // Column 4 shows 丁's people count as stored.
    QCOMPARE(gridColumn(grid, 4).at(gridColumn(grid, 0).indexOf(u"丁"_s)), u"3"_s);
    // Editing another field keeps a stored 0 as it was.
    grid->setCurrentIndex(grid->model()->index(int(gridColumn(grid, 0).indexOf(u"甲"_s)), 0));
    click(&window, u"ButtonUpdate"_s);
    // The spin box shows 1 for the stored 0, and saving without touching it must not turn the 0
    // into 1.
    QCOMPARE(people->value(), 1);
    type(&window, u"EditTel"_s, u"555"_s);
    click(&window, u"ButtonSaveUpdate"_s);
    QCOMPARE(fixture.count(u"GUEST WHERE NAME = '甲' AND PEOPLE = 0 AND TEL = '555'"_s), 1);
    grid->setCurrentIndex(
        grid->model()->index(int(gridColumn(grid, 0).indexOf(u"丙"_s)), 0)); // undecided
    // The delete confirmation is answered Yes, and the undecided count drops from 1 to 0.
    dialogs.expect(Kind::Confirm, true);
    click(&window, u"ButtonDelete"_s);
    QCOMPARE(undecided->text(), u"待定人数：0人"_s);
    QCOMPARE(dialogs.lastText(), u"是否真的要删除?"_s);
}

// "收取回复" applies what the fetch brings: the status text, the counters and the list follow
// at once, and the "新回复" window lists the answer. A hand edit afterwards is dated, so an
// older reply fetched later leaves it alone.
void TestGuestWindows::fetchedRepliesShowAtOnce()
{
    GuestFixture fixture;
    const qint64 wang = fixture.addGuest(u"王芳"_s, 1, 5, 2);
    // Gives 王芳 two invitation seats and the same token the reply below carries.
    Statement(fixture.db(),
              u"UPDATE GUEST SET INVITE_SEATS = 2, INVITE_TOKEN = 'tok0123456789abcdef0123456789' "
              u"WHERE ID = ?"_s)
        .bind(wang)
        .exec();
    TFormGuest window(fixture.db());
    // The reply button starts hidden; it is clicked only after a fetch is set and the window is
    // prepared again.
    QVERIFY(!child<QPushButton>(&window, u"ButtonReplies"_s)->isVisibleTo(&window));
    window.Prepare();
    // Column 7 holds the invitation status, here showing that nothing was sent yet.
    QCOMPARE(gridColumn(child<QTableView>(&window, u"GridRecords"_s), 7), QStringList{u"未发送"_s});
    // The fetch callback runs on the click. It applies a one-reply batch to the database, lists
    // the outcome in a reply window parented to the caller, and returns the status text the window
    // shows.
    window.SetReplyFetch([&](QWidget* parent) {
        Invitation::Reply reply;
        reply.seq = 1;
        reply.token = u"tok0123456789abcdef0123456789"_s;
        reply.party = u"王芳"_s;
        reply.answer = Invitation::Answer::Coming;
        reply.people = 2;
        reply.diet = u"素食"_s;
        // The reply is timed a minute back, so the hand edit below is later than it.
        reply.replied = QDateTime::currentDateTimeUtc().addSecs(-60);
        Invitation::RepliesBatch batch;
        batch.replies = {reply};
        batch.mark = 1;
        const auto outcome = ReplyApply::Apply(fixture.db(), batch);
        auto* list = new TFormNewReplies(parent);
        list->Append(outcome);
        return ReplyApply::StatusText(outcome);
    });
    window.Prepare();
    window.show();
    // 王芳 is undecided (attendance 2), so nobody is counted yet.
    QCOMPARE(child<QLabel>(&window, u"LabelComing"_s)->text(), u"赴约人数：0人"_s);
    click(&window, u"ButtonReplies"_s);
    QCOMPARE(child<QLabel>(&window, u"LabelReplies"_s)->text(), u"收到 1 条新回复"_s);
    QCOMPARE(child<QLabel>(&window, u"LabelComing"_s)->text(), u"赴约人数：2人"_s);
    // The reply window was created with the form as its parent, so findChild reaches it.
    QCOMPARE(window.findChild<TFormNewReplies*>()->lines(), QStringList{u"王芳 出席 2 人，素食"_s});
    auto* grid = child<QTableView>(&window, u"GridRecords"_s);
    QCOMPARE(gridColumn(grid, 3).value(0), u"赴约"_s);
    // The status column now begins with the answer and the seat count, followed by more text.
    QVERIFY(gridColumn(grid, 7).value(0).startsWith(u"出席 2 人  "_s));

    grid->setCurrentIndex(grid->model()->index(0, 0));
    click(&window, u"ButtonUpdate"_s);
    choose(&window, u"ComboCome"_s, u"有事不能参加"_s);
    click(&window, u"ButtonSaveUpdate"_s);
    // Attendance 3 is saved with EDITED later than REPLY_TIME.
    QCOMPARE(fixture.count(u"GUEST WHERE COME = 3 AND EDITED > REPLY_TIME"_s), 1);
}

void TestGuestWindows::companionTooLongSavesNothingAndKeepsTheInput()
{
    GuestFixture fixture;
    ScriptedDialogs dialogs;
    TFormGuest window(fixture.db());
    window.Prepare();
    window.show();
    click(&window, u"ButtonInsert"_s);
    // 48 characters plus 的爱人 make a 51-character spouse name, one over the limit, while the
    // guest's own name fits.
    const QString name(48, u'欧');
    child<QLineEdit>(&window, u"EditName"_s)->setText(name);
    click(&window, u"CheckBoxLove"_s);
    dialogs.expect(Kind::Info);
    click(&window, u"ButtonSave"_s);
    QVERIFY(dialogs.allShown());
    QCOMPARE(dialogs.lastText(), u"嘉宾爱人姓名太长，最多50个字，请改短一些"_s);
    // Focus goes to the offending edit so the user can correct it there.
    QCOMPARE(window.focusWidget(), child<QLineEdit>(&window, u"EditNameLove"_s));
    // Nothing is written, not even the guest whose name was valid: the save is all or nothing.
    QCOMPARE(fixture.count(u"GUEST"_s), 0);
    QCOMPARE(window.state(), RecordWindow::State::Insert);
    QCOMPARE(child<QLineEdit>(&window, u"EditNameLove"_s)->text(), name + u"的爱人"_s);
    // Corrected and saved again: the guest is there once.
    child<QLineEdit>(&window, u"EditNameLove"_s)->setText(u"欧的爱人"_s);
    click(&window, u"ButtonSave"_s);
    // Guest and spouse make two rows, and the guest's name appears once, so the refused attempt
    // left no row behind.
    QCOMPARE(fixture.count(u"GUEST"_s), 2);
    QCOMPARE(fixture.count(u"GUEST WHERE NAME = '"_s + name + u"'"_s), 1);
}

void TestGuestWindows::headerFilterShowsOnlyOneRelation()
{
    GuestFixture fixture;
    fixture.addGuest(u"甲"_s, 1, 3);
    fixture.addGuest(u"乙"_s, 2, 5);
    fixture.addGuest(u"丙"_s, 2, 3);
    TFormGuest window(fixture.db());
    window.Prepare();
    auto* grid = child<QTableView>(&window, u"GridRecords"_s);
    // The grid sits on a CodeFilterProxy, the model the header filters.
    QVERIFY(qobject_cast<CodeFilterProxy*>(grid->model()));
    // The filter proxy keeps Qt's model contract through the filter and its clearing.
    QAbstractItemModelTester tester(grid->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    auto* header = qobject_cast<FilterHeader*>(grid->horizontalHeader());
    QVERIFY(header);
    // Side, relation and attendance columns take filters.
    QCOMPARE(header->filterColumns(), (QList<int>{1, 2, 3}));
    // Only relations present in the data are offered: codes 5 and 3, shown as 朋友 and 同学.
    QCOMPARE(header->filterValues(2), (QStringList{u"朋友"_s, u"同学"_s}));
    std::unique_ptr<QMenu> menu(header->buildFilterMenu(2, &window));
    QStringList entries;
    for (QAction* action : menu->actions())
        entries.append(action->text());
    // The first entry clears the filter, and each other entry shows one value.
    QCOMPARE(entries, (QStringList{u"显示所有"_s, u"只显示：朋友"_s, u"只显示：同学"_s}));
    // Entry 2 is 只显示：同学, leaving 丙 and 甲, both relation 3, in the grid's order.
    menu->actions().at(2)->trigger();
    QCOMPARE(gridColumn(grid, 0), (QStringList{u"丙"_s, u"甲"_s}));
    // An empty value clears the filter on that column.
    header->chooseFilter(2, QString());
    QCOMPARE(grid->model()->rowCount(), 3);
    // Side 1 prints as 新郎, so only 甲 remains.
    header->chooseFilter(1, u"新郎"_s);
    QCOMPARE(gridColumn(grid, 0), (QStringList{u"甲"_s}));
}

void TestGuestWindows::importPreviewAddsOnlyOnImport()
{
    GuestFixture fixture;
    fixture.addGuest(u"张三"_s, 1, 1, 1, u"139"_s);
    const QString path = fixture.path(u"list.csv"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(u"姓名,电话,关系\n张三,139,父母\n李四,138,朋友\n,137,\n李四,138,朋友\n"_s.toUtf8());
    file.close();
    SetSpreadsheetPathAsker(
        [&](QWidget*, bool save, const QString&) { return save ? QString() : path; });
    ScriptedDialogs dialogs;
    TFormGuest window(fixture.db());
    window.Prepare();
    window.show();
    QStringList skipped;
    // Reads each skip reason from column 2 of the preview's skip grid, then cancels the preview.
    whenModal([&](QWidget* preview) {
        auto* grid = child<QTableWidget>(preview, u"GridSkip"_s);
        for (int row = 0; row < grid->rowCount(); ++row)
            skipped.append(grid->item(row, 2)->text());
        click(preview, u"ButtonCancel"_s);
    });
    click(&window, u"ButtonImport"_s);
    QCOMPARE(skipped,
             (QStringList{u"已在名单中（姓名和电话相同）"_s, u"姓名为空"_s, u"文件中重复"_s}));
    // Cancelling the preview writes nothing.
    QCOMPARE(fixture.count(u"GUEST"_s), 1);
    // This time the preview's own import button is pressed.
    whenModal([](QWidget* preview) { click(preview, u"ButtonImport"_s); });
    click(&window, u"ButtonImport"_s);
    QCOMPARE(fixture.count(u"GUEST"_s), 2);
    QCOMPARE(gridColumn(child<QTableView>(&window, u"GridRecords"_s), 0),
             (QStringList{u"李四"_s, u"张三"_s}));
    // The asker captures path by reference, so it is reset before this frame ends and later code
    // cannot reach the dead variable.
    SetSpreadsheetPathAsker({});
}

void TestGuestWindows::damagedImportSaysSoAndWritesNothing()
{
    GuestFixture fixture;
    const QString path = fixture.path(u"broken.xlsx"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Eleven bytes that Read must reject as damaged.
    file.write(QByteArray("PK\x03\x04 broken", 11));
    file.close();
    SetSpreadsheetPathAsker([&](QWidget*, bool, const QString&) { return path; });
    ScriptedDialogs dialogs;
    TFormGuest window(fixture.db());
    window.Prepare();
    // A warning comes instead of the preview. No whenModal is queued, because no preview may open.
    dialogs.expect(Kind::Warning);
    click(&window, u"ButtonImport"_s);
    QVERIFY(dialogs.lastText().contains(u"已损坏"_s));
    QCOMPARE(fixture.count(u"GUEST"_s), 0);
    SetSpreadsheetPathAsker({});
}

void TestGuestWindows::exportWritesTheListAndTheLedger()
{
    GuestFixture fixture;
    fixture.addGuest(u"张三"_s, 1, 3, 1, u"0139"_s);
    fixture.addGift(u"张三"_s, u"88.8"_s, 1, 3);
    QString suggested;
    const QString path = fixture.path(u"out.xlsx"_s);
    // Records the suggested file name and answers only save dialogs.
    SetSpreadsheetPathAsker([&](QWidget*, bool save, const QString& name) {
        suggested = name;
        return save ? path : QString();
    });
    ScriptedDialogs dialogs;
    TFormGuest guests(fixture.db());
    guests.Prepare();
    dialogs.expect(Kind::Info);
    click(&guests, u"ButtonExport"_s);
    // The guest list suggests its own title as the file name.
    QCOMPARE(suggested, u"客人名单"_s);
    QVERIFY(dialogs.lastText().startsWith(u"已导出 1 行到"_s));
    // Row 1, column 5 is the tel, and its leading zero survives, so it was written as text.
    QCOMPARE(Spreadsheet::Read(path).rows.at(1).at(5).toString(), u"0139"_s);
    TFormCash cash(fixture.db());
    cash.Prepare();
    dialogs.expect(Kind::Info);
    // The ledger export writes to the same path, replacing the guest list.
    click(&cash, u"ButtonExport"_s);
    QCOMPARE(suggested, u"红包记账"_s);
    // Column 3 of the ledger holds the amount exactly as stored.
    QCOMPARE(Spreadsheet::Read(path).rows.at(1).at(3).toString(), u"88.8"_s);
    SetSpreadsheetPathAsker({});
}

void TestGuestWindows::secondGiftAsks_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<int>("gifts");
    QTest::newRow("Yes stores") << true << 2;
    QTest::newRow("No stores nothing") << false << 1;
}

void TestGuestWindows::secondGiftAsks()
{
    QFETCH(bool, yes);
    GuestFixture fixture;
    fixture.addGift(u"李四"_s, u"200"_s);
    ScriptedDialogs dialogs;
    TFormCash window(fixture.db());
    window.Prepare();
    window.show();
    click(&window, u"ButtonInsert"_s);
    type(&window, u"EditName"_s, u"李四"_s);
    type(&window, u"EditAmount"_s, u"100"_s);
    // The Yes or No answer comes from the data row.
    dialogs.expect(Kind::Confirm, yes);
    click(&window, u"ButtonSave"_s);
    QCOMPARE(dialogs.lastText(), u"已经存在李四的红包，是否还要继续?"_s);
    // QTEST compares against the gifts column: Yes stores a second gift, No stores nothing new.
    QTEST(fixture.count(u"CASH"_s), "gifts");
    // After No the window stays in editing, so the entry can be changed or cancelled.
    QCOMPARE(window.isEditing(), !yes);
}

void TestGuestWindows::editingTheOnlyGiftAsksNothing()
{
    GuestFixture fixture;
    fixture.addGift(u"李四"_s, u"200"_s);
    ScriptedDialogs dialogs;
    TFormCash window(fixture.db());
    window.Prepare();
    window.show();
    click(&window, u"ButtonUpdate"_s);
    QCOMPARE(child<QLineEdit>(&window, u"EditAmount"_s)->text(), u"200"_s);
    // Saving the only gift for 李四 must not count that gift itself as an existing one.
    click(&window, u"ButtonSaveUpdate"_s);
    QVERIFY(dialogs.shown().isEmpty());
    QVERIFY(!window.isEditing());
}

void TestGuestWindows::savingARecordDeletedMeanwhileSaysSo()
{
    GuestFixture fixture;
    fixture.addGift(u"李四"_s, u"200"_s);
    ScriptedDialogs dialogs;
    TFormCash window(fixture.db());
    window.Prepare();
    window.show();
    click(&window, u"ButtonUpdate"_s);
    auto* amount = child<QLineEdit>(&window, u"EditAmount"_s);
    amount->selectAll();
    // keyClicks works here because the amount is ASCII, and selectAll makes it replace 200.
    QTest::keyClicks(amount, u"250"_s);
    Statement(fixture.db(), u"DELETE FROM CASH"_s).exec(); // another window deleted it meanwhile
    dialogs.expect(DialogService::Kind::Warning);
    click(&window, u"ButtonSaveUpdate"_s);
    // Said so, with what was typed; the list shows what the database holds.
    QVERIFY2(dialogs.lastText().contains(u"已被其他窗口删除"_s), qPrintable(dialogs.lastText()));
    QVERIFY2(dialogs.lastText().contains(u"250"_s), qPrintable(dialogs.lastText()));
    QVERIFY(!window.isEditing());
    QCOMPARE(fixture.count(u"CASH"_s), 0);
    // The grid is reloaded from the database, which is now empty.
    QCOMPARE(window.findChild<QTableView*>()->model()->rowCount(), 0);
}

void TestGuestWindows::totalFollowsTheLedger()
{
    GuestFixture fixture;
    ScriptedDialogs dialogs;
    TFormCash window(fixture.db());
    window.Prepare();
    window.show();
    auto* total = child<QLabel>(&window, u"LabelTotal"_s);
    QCOMPARE(total->text(), u"红包总金额：0元"_s);
    // Two gifts are entered through the form: 200 + 100.5 = 300.5, shown without trailing zeros,
    // just as 0 is shown above.
    for (const auto& [name, amount] : {std::pair{u"甲"_s, u"200"_s}, {u"乙"_s, u"100.5"_s}}) {
        click(&window, u"ButtonInsert"_s);
        type(&window, u"EditName"_s, name);
        type(&window, u"EditAmount"_s, amount);
        click(&window, u"ButtonSave"_s);
    }
    QCOMPARE(total->text(), u"红包总金额：300.5元"_s);
    dialogs.expect(Kind::Confirm, true);
    // Which row is current after the inserts is not asserted, so either gift may be deleted and
    // either remainder is accepted.
    click(&window, u"ButtonDelete"_s);
    QVERIFY(total->text() == u"红包总金额：100.5元"_s || total->text() == u"红包总金额：200元"_s);
}

void TestGuestWindows::pickerFillsTheGift()
{
    GuestFixture fixture;
    // 张三 is side 2, relation 4; 李四 already has a gift.
    fixture.addGuest(u"张三"_s, 2, 4);
    fixture.addGuest(u"李四"_s, 1, 1);
    fixture.addGift(u"李四"_s, u"100"_s);
    ScriptedDialogs dialogs;
    TFormCash window(fixture.db());
    window.Prepare();
    window.show();
    click(&window, u"ButtonInsert"_s);
    QStringList listed;
    whenModal([&](QWidget* picker) {
        auto* grid = child<QTableView>(picker, u"GridGuests"_s);
        listed = gridColumn(grid, 0); // 李四 is in the ledger already
        // Choosing the listed guest fills the gift form.
        static_cast<TFormGuestSelect*>(picker)->ChooseGuestClick();
    });
    click(&window, u"LinkGuestList"_s);
    QCOMPARE(listed, QStringList{u"张三"_s});
    QCOMPARE(child<QLineEdit>(&window, u"EditName"_s)->text(), u"张三"_s);
    // Side 2 and relation 4 arrive as 新娘 and 同事.
    QCOMPARE(child<QComboBox>(&window, u"ComboFlag"_s)->currentText(), u"新娘"_s);
    QCOMPARE(child<QComboBox>(&window, u"ComboRelation"_s)->currentText(), u"同事"_s);
    // A search lists every guest holding the text, those in the ledger too, and stays.
    whenModal([&](QWidget* picker) {
        type(picker, u"EditSearch"_s, u"李"_s);
        listed = gridColumn(child<QTableView>(picker, u"GridGuests"_s), 0);
        // The picker is closed without choosing, so the gift form keeps 张三.
        picker->close();
    });
    click(&window, u"LinkGuestList"_s);
    QCOMPARE(listed, QStringList{u"李四"_s});
    QCOMPARE(child<QLineEdit>(&window, u"EditName"_s)->text(), u"张三"_s);
}

void TestGuestWindows::namePlatesAnnounceTheirPages()
{
    GuestFixture fixture;
    for (const QString& name : {u"甲"_s, u"乙"_s, u"丙"_s, u"丁"_s})
        fixture.addGuest(name);
    ScriptedDialogs dialogs;
    TFormSelectGuest window(fixture.db());
    window.Prepare();
    window.show();
    auto* list = child<QListWidget>(&window, u"CheckListGuests"_s);
    QCOMPARE(list->count(), 4);
    // All four boxes are unchecked so the first print finds nobody chosen.
    for (int i = 0; i < 4; ++i)
        list->item(i)->setCheckState(Qt::Unchecked);
    dialogs.expect(Kind::Info);
    click(&window, u"ButtonPrint"_s);
    QCOMPARE(dialogs.lastText(), u"请至少选择1个嘉宾"_s);
    for (int i = 0; i < 3; ++i)
        list->item(i)->setCheckState(Qt::Checked);
    QCOMPARE(window.checkedIds().size(), 3);
    dialogs.expect(Kind::Info);
    // The announcement is an info box answered before the preview opens, and the preview is closed
    // as soon as it appears.
    whenModal([](QWidget* preview) { preview->close(); });
    click(&window, u"ButtonPrint"_s);
    QCOMPARE(dialogs.lastText(), u"共生成2页，每页打印2个名牌，点击确定开始预览!"_s);
}

QTEST_MAIN(TestGuestWindows)
#include "tst_guestwindows.moc"
