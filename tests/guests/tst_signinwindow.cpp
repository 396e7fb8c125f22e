// The sign-in desk's window driven from the keyboard alone, as the helpers at the door use it:
// find, Enter, amount, Enter; a scanned card; a walk-in; a corrected envelope; the printout.
#include "GuestFixture.h"
#include "PdfText.h"
#include "ScriptedDialogs.h"
#include "Shots.h"
#include "Unnamed.h"
#include "guests/CashLedger.h"
#include "guests/GuestReports.h"
#include "guests/PinyinKeys.h"
#include "guests/SignInDesk.h"
#include "guests/SignInReport.h"
#include "guests/TFormSignIn.h"
#include "report/ReportPainter.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Builds three desks (0, 3, 5) and four guests who are all coming, two of them with invite tokens,
// before Prepare loads the window. The expected 7 is 3 for 张伟 with his companion, 3 for 李四 and 1
// for 王芳 with 人数 0. That splits as 3 on the groom's side and 4 on the bride's.
struct DeskWindowFixture : GuestFixture
{
    DeskWindowFixture()
    {
        exec(u"INSERT INTO DESK (ID, NAME, [LEFT], [TOP]) VALUES (0, '90', 416, 32), "
             u"(3, '同学桌', 30, 180), (5, '父母桌', 360, 180)"_s);
        zhangWei = add(u"张伟"_s, 1, 3, u"13800135678"_s, 2, 3, u"Tk7zw"_s);
        add(u"张伟的爱人"_s, 1, 3, QString(), 0, 3, QString());
        add(u"李四"_s, 2, 1, u"13900001234"_s, 3, 5, u"Tk8ls"_s);
        add(u"王芳"_s, 2, 5, QString(), 0, 0, QString());
        window.setNow([this] { return clock; });
        window.Prepare();
        window.show();
    }

    // Works like the desk fixture's helper, except the same UPDATE also stores the invite token,
    // which is an empty string where none is given.
    qint64 add(const QString& name, int flag, int relation, const QString& tel, int people,
               qint64 desk, const QString& token)
    {
        const qint64 id = addGuest(name, flag, relation, 1, tel);
        Statement(db(), u"UPDATE GUEST SET PEOPLE = ?, DESK = ?, INVITE_TOKEN = ? WHERE ID = ?"_s)
            .bind(people)
            .bind(desk)
            .bind(token)
            .bind(id)
            .exec();
        return id;
    }

    void exec(const QString& sql) { Statement(db(), sql).exec(); }

    // Finds a window control by its object name; it returns null when no control has that name.
    template <typename T> T* child(const QString& name) { return window.findChild<T*>(name); }
    QString text(const QString& label) { return child<QLabel>(label)->text(); }
    // The focus widget decides where type and press send keys, so the cases check it after each
    // step.
    QWidget* focused() { return window.focusWidget(); }

    // Types into whatever holds the focus, as the keyboard (or a scanner) does.
    void type(const QString& keys) { QTest::keyClicks(focused(), keys); }
    // Chinese text arrives from the input method at once, into the line edit holding the focus.
    void compose(const QString& text) { qobject_cast<QLineEdit*>(focused())->insert(text); }
    // Sends one key to the focused control.
    void press(Qt::Key key) { QTest::keyClick(focused(), key); }

    // The window reads this clock through the lambda set in the constructor, so a case that moves
    // it changes the times the window stamps.
    QDateTime clock = QDateTime(QDate(2026, 12, 20), QTime(11, 8, 0));
    qint64 zhangWei = 0;
    // Declared after clock, so it is built after clock is set and after the base fixture provides
    // db().
    TFormSignIn window{db()};
};

} // namespace

class TestSignInWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void findEnterAmountEnter();
    void scannedCardSelectsTheParty();
    void walkInInTwoKeystrokes();
    void correctedEnvelopeKeepsTheOldAmount();
    void unknownNameAndBadAmount();
    void everyControlNamed();
    void printoutsListTheDay();
    void pictures();
};

// The warm-up runs once before any case so matching is ready at once, without waiting for the
// background build.
void TestSignInWindow::initTestCase()
{
    // The transliterator is made once per program; the window makes it in the background.
    PinyinKeys::WarmUp();
}

// Walks the keyboard path: search, Enter selects the single match and moves focus to the people
// box preset to the expected 3. Enter moves to the amount, and a final Enter signs the party in
// and returns to a cleared search. The open parties fall from 3 to 2 and the open people from 7 to
// 4.
void TestSignInWindow::findEnterAmountEnter()
{
    DeskWindowFixture f;
    QCOMPARE(f.focused(), f.child<QLineEdit>(u"EditSearch"_s));
    QCOMPARE(f.text(u"LabelArrived"_s), u"已到 0 / 7 人"_s);
    QCOMPARE(f.text(u"LabelExpected"_s), u"尚未到场：3 家 7 人"_s);

    f.type(u"zw"_s);
    auto* matches = f.child<QListWidget>(u"ListMatches"_s);
    QCOMPARE(matches->count(), 1);
    QVERIFY(matches->item(0)->text().startsWith(u"张伟（3 人）"_s));
    f.press(Qt::Key_Return);
    QCOMPARE(f.text(u"LabelParty"_s), u"张伟"_s);
    QCOMPARE(f.text(u"LabelTable"_s), u"第 3 桌 · 同学桌"_s);
    QCOMPARE(f.text(u"LabelCompanions"_s), u"同行：张伟的爱人"_s);
    auto* people = f.child<QSpinBox>(u"SpinPeople"_s);
    QCOMPARE(f.focused(), people);
    QCOMPARE(people->value(), 3);
    // A screen reader hears the party and its table as the focus arrives.
    QCOMPARE(people->accessibleDescription(), u"张伟，第 3 桌 · 同学桌"_s);

    f.press(Qt::Key_Return); // three came, as expected
    QCOMPARE(f.focused(), f.child<QLineEdit>(u"EditAmount"_s));
    f.type(u"888"_s);
    f.press(Qt::Key_Return);

    QCOMPARE(f.focused(), f.child<QLineEdit>(u"EditSearch"_s));
    QVERIFY(f.child<QLineEdit>(u"EditSearch"_s)->text().isEmpty());
    QCOMPARE(f.text(u"LabelArrived"_s), u"已到 3 / 7 人"_s);
    QCOMPARE(f.text(u"LabelSides"_s), u"新郎方 3 / 3 人 · 新娘方 0 / 4 人"_s);
    QCOMPARE(f.text(u"LabelEnvelopes"_s), u"红包 1 个，共 888.00 元"_s);
    QCOMPARE(f.text(u"LabelExpected"_s), u"尚未到场：2 家 4 人"_s);
    QCOMPARE(f.text(u"LabelStatus"_s), u"张伟 已签到 3 人，第 3 桌 · 同学桌，红包 888.00 元"_s);
    QVERIFY(
        f.child<QLineEdit>(u"EditSearch"_s)->accessibleDescription().contains(u"已到 3 / 7 人"_s));
    QCOMPARE(CashLedger(f.db()).total(), Money::fromYuan(888));
    QCOMPARE(f.count(u"SIGNIN"_s), 1);
}

// Enter on a scanned link selects by token, and Escape writes nothing. The telephone suffix then
// finds 李四 again, and two Enters sign in his default 3 people. An empty amount leaves no CASH row.
void TestSignInWindow::scannedCardSelectsTheParty()
{
    DeskWindowFixture f;
    // The scanner types the card's link and Enter.
    f.type(u"https://portal.example/i/Tk8ls"_s);
    f.press(Qt::Key_Return);
    QCOMPARE(f.text(u"LabelParty"_s), u"李四"_s);
    QCOMPARE(f.text(u"LabelTable"_s), u"第 5 桌 · 父母桌"_s);
    // Esc goes back without signing anyone in.
    f.press(Qt::Key_Escape);
    QCOMPARE(f.focused(), f.child<QLineEdit>(u"EditSearch"_s));
    QCOMPARE(f.count(u"SIGNIN"_s), 0);
    // The last digits of a telephone find him too.
    f.type(u"1234"_s);
    f.press(Qt::Key_Return);
    QCOMPARE(f.text(u"LabelParty"_s), u"李四"_s);
    f.press(Qt::Key_Return);
    f.press(Qt::Key_Return); // no envelope
    QCOMPARE(f.text(u"LabelArrived"_s), u"已到 3 / 7 人"_s);
    QCOMPARE(f.count(u"CASH"_s), 0);
}

void TestSignInWindow::walkInInTwoKeystrokes()
{
    DeskWindowFixture f;
    // Chinese text is inserted straight into the line edit, since key clicks do not pass through
    // an input method.
    f.compose(u"赵六"_s);
    QCOMPARE(f.child<QListWidget>(u"ListMatches"_s)->count(), 0);
    // F2 carries the unmatched search text into the walk-in name and moves focus to the people
    // box.
    f.press(Qt::Key_F2); // the name typed is the walk-in's
    QCOMPARE(f.child<QLineEdit>(u"EditWalkInName"_s)->text(), u"赵六"_s);
    QCOMPARE(f.focused(), f.child<QSpinBox>(u"SpinPeople"_s));
    f.type(u"2"_s);
    f.press(Qt::Key_Return);
    f.type(u"200"_s);
    f.press(Qt::Key_Return);
    QCOMPARE(f.text(u"LabelArrived"_s), u"已到 2 / 7 人"_s);
    QVERIFY(f.text(u"LabelSides"_s).endsWith(u"临时来宾 1 家"_s));
    // Seated nowhere, in the list for the couple; his envelope in the ledger under his name.
    Statement guest(f.db(), u"SELECT PEOPLE, DESK, COME FROM GUEST WHERE NAME = '赵六'"_s);
    guest.exec();
    QVERIFY(guest.next());
    QCOMPARE(guest.integer(0), 2);
    QCOMPARE(guest.integer(1), 0);
    QCOMPARE(guest.integer(2), 1);
    QCOMPARE(CashLedger(f.db()).countOtherGifts(u"赵六"_s, std::nullopt), 1);
}

// The sign-in comes from a separate desk object, and Prepare is called again so the window reads
// it. F4 opens the correction input, which the scripted dialogs answer with 880. The log then
// holds 800 and 880.
void TestSignInWindow::correctedEnvelopeKeepsTheOldAmount()
{
    DeskWindowFixture f;
    SignInDesk(f.db(), [&] {
        return f.clock;
    }).signIn(f.zhangWei, 3, Envelope{QString(), Money::fromYuan(800)});
    f.window.Prepare();
    f.compose(u"张伟"_s);
    f.press(Qt::Key_Return);
    QVERIFY(f.text(u"LabelArrival"_s).startsWith(u"11:08 已签到 3 人"_s));
    QCOMPARE(f.child<QListWidget>(u"ListEnvelopes"_s)->count(), 1);
    ScriptedDialogs dialogs;
    dialogs.expectInput(u"880"_s);
    f.press(Qt::Key_F4);
    QVERIFY(dialogs.allShown());
    QCOMPARE(f.text(u"LabelEnvelopes"_s), u"红包 1 个，共 880.00 元"_s);
    QVERIFY(f.child<QListWidget>(u"ListEnvelopes"_s)->item(0)->text().endsWith(u"880.00 元"_s));
    const QList<EnvelopeEntry> entries = SignInDesk(f.db()).envelopeEntries();
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.first().amount, Money::fromYuan(800));
    QCOMPARE(entries.last().amount, Money::fromYuan(880));
}

// An unknown name leaves focus in the search and shows a hint about F2. Amount text that is not a
// number brings a warning and keeps focus on the amount with nothing written.
void TestSignInWindow::unknownNameAndBadAmount()
{
    DeskWindowFixture f;
    f.compose(u"不存在"_s);
    f.press(Qt::Key_Return);
    QCOMPARE(f.text(u"LabelStatus"_s), u"没有找到这位客人；临时来宾请按 F2"_s);
    QCOMPARE(f.focused(), f.child<QLineEdit>(u"EditSearch"_s));

    f.child<QLineEdit>(u"EditSearch"_s)->clear();
    f.compose(u"王芳"_s);
    f.press(Qt::Key_Return);
    f.press(Qt::Key_Return);
    f.compose(u"两百"_s);
    ScriptedDialogs dialogs;
    dialogs.expect(DialogService::Kind::Warning);
    f.press(Qt::Key_Return);
    QCOMPARE(dialogs.lastText(), u"请输入正确的红包金额"_s);
    QCOMPARE(f.count(u"SIGNIN"_s), 0);
    QCOMPARE(f.focused(), f.child<QLineEdit>(u"EditAmount"_s));

    // A second envelope under one name is asked about, as the ledger asks; No keeps the desk
    // on the party with nothing written.
    f.addGift(u"王芳"_s, u"100"_s);
    f.child<QLineEdit>(u"EditAmount"_s)->setText(u"200"_s);
    dialogs.expect(DialogService::Kind::Confirm, false);
    f.press(Qt::Key_Return);
    QCOMPARE(dialogs.lastText(), CashLedger::duplicateQuestion(u"王芳"_s));
    QCOMPARE(f.count(u"SIGNIN"_s), 0);
    dialogs.expect(DialogService::Kind::Confirm, true);
    f.press(Qt::Key_Return);
    QCOMPARE(f.count(u"SIGNIN"_s), 1);
    QCOMPARE(f.count(u"CASH"_s), 2);
}

void TestSignInWindow::everyControlNamed()
{
    DeskWindowFixture f;
    // Every control of the window must carry an object name, so the list of unnamed controls joins
    // to an empty string.
    QCOMPARE(UnnamedControls(&f.window).join(u", "_s), QString());
}

void TestSignInWindow::printoutsListTheDay()
{
    // The check reads the PDF through pdftotext, so the case is skipped where that tool is
    // missing.
    if (!HavePdfTools())
        QSKIP("pdftotext is not installed");
    DeskWindowFixture f;
    SignInDesk desk(f.db(), [&] { return f.clock; });
    desk.signIn(f.zhangWei, 3, Envelope{QString(), Money::fromYuan(888)});
    // The walk-in is signed in ten minutes after 张伟, so the printout shows 11:08 and 11:18.
    f.clock = f.clock.addSecs(600);
    desk.signInWalkIn({u"赵六"_s, 1, 2}, Envelope{QString(), Money::fromYuan(200)});
    const QString file = f.path(u"signin.pdf"_s);
    QVERIFY(WriteReportPdf(SignInReport::render(f.db(), QDate(2026, 12, 20)), file));
    const QString text = PdfText(file);
    // Arrived people are 4 out of 7: 张伟's 3 plus the walk-in's 1. The envelopes total 888 + 200 =
    // 1,088.00.
    for (const QString& expected :
         {u"签到表"_s, u"第 3 桌 · 同学桌"_s, u"张伟"_s, u"11:08"_s, u"3 / 3"_s, u"未安排座位"_s,
          u"赵六"_s, u"11:18"_s, u"临时来宾"_s, u"应到未到（2 家 4 人）"_s, u"李四"_s,
          u"第 5 桌 · 父母桌"_s, u"王芳"_s, u"已到 4 / 7 人"_s, u"红包 2 个，共 1,088.00 元"_s})
        QVERIFY2(text.contains(expected), qPrintable(expected + u" in "_s + text));
    // The parties that came come before those that did not.
    QVERIFY(text.indexOf(u"赵六"_s) < text.indexOf(u"应到未到"_s));
    QVERIFY(text.indexOf(u"应到未到"_s) < text.indexOf(u"李四"_s));

    // The ledger's printout holds the envelopes of the day.
    const QStringList ledger = CashLedgerReport::render(f.db()).pages.first().texts();
    QVERIFY(ledger.contains(u"张伟"_s));
    QVERIFY(ledger.contains(u"赵六"_s));
    QVERIFY(ledger.contains(u"1088"_s));
}

void TestSignInWindow::pictures()
{
    // Pictures are only taken when a shots directory is configured.
    SKIP_WITHOUT_SHOTS_DIR();
    DeskWindowFixture f;
    SignInDesk desk(f.db(), [&] { return f.clock; });
    desk.signIn(f.zhangWei, 3, Envelope{QString(), Money::fromYuan(888)});
    f.window.Prepare();
    f.window.showMaximized();
    // After typing "l", Enter selects the first match, so the picture shows the desk with a party
    // selected.
    f.type(u"l"_s);
    f.press(Qt::Key_Return);
    const Shots shots(u"signin"_s);
    QVERIFY(shots.screenInBothSkins(u"desk"_s));
}

QTEST_MAIN(TestSignInWindow)
#include "tst_signinwindow.moc"
