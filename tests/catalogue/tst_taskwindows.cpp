// Every window of the task, preparer and wizard features over an account made from the real
// template (its catalogue and almanac) with a dozen tasks, six preparers and their assignments:
// each control carries an accessible name, and, run under a real X server with
// VELAMO_SHOTS_DIR set, each window is saved as a picture in both skins. The wizard's help
// window keeps to the wizard's side.
#include "Shots.h"
#include "TempAccount.h"
#include "Unnamed.h"
#include "base/Settings.h"
#include "store/Statement.h"
#include "tasks/Assignments.h"
#include "tasks/Catalogue.h"
#include "tasks/TFormBudget.h"
#include "tasks/TFormDays.h"
#include "tasks/TFormDispatch.h"
#include "tasks/TFormPerson.h"
#include "tasks/TFormPersonEdit.h"
#include "tasks/TFormSelectPerson.h"
#include "tasks/TFormSelectTask.h"
#include "tasks/TFormStyleDiy.h"
#include "tasks/TaskEntryDialogs.h"
#include "tasks/TaskPane.h"
#include "widgets/Skin.h"
#include "widgets/TFormHint.h"
#include "wizard/GuidePages.h"
#include "wizard/TFormGuide.h"
#include "wizard/TFormGuideComplete.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QSqlDatabase>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Pinned date used by the days and task_pane cases. It lies 42 days before the wedding date that
// fill stores (2027-05-01), which keeps the label texts stable.
const QDate kToday(2027, 3, 20);

// An account database copied from the template beside the program, as a new account starts,
// with the tasks, preparers, budgets and wedding date a couple halfway through planning has.
class TemplateAccount
{
public:
    // App-wide settings point at the program directory from VELAMO_BIN_DIR and at the temporary
    // account. They are set before fill so the catalogue and assignment code work on this account.
    TemplateAccount()
        : m_account(u"account.ini"_s, TempAccount::From::ProgramTemplate), m_db(m_account.db())
    {
        Settings settings;
        settings.programDir = qEnvironmentVariable("VELAMO_BIN_DIR");
        settings.accountDir = m_account.dir();
        SetAppSettings(settings);
        fill();
    }

    // Handle to the copied account database, shared by every window a case opens.
    QSqlDatabase db() const { return m_db; }
    // Becomes true only when fill runs to its end. Each test checks it before opening any window.
    bool ready() const { return m_ready; }
    qint64 firstTaskId() const { return m_firstTaskId; }
    qint64 firstPersonId() const { return m_firstPersonId; }

private:
    // Chooses fourteen catalogue entries, which makes them tasks, and adds six preparers. It then
    // assigns preparers to the first eight tasks, marks some spending and sets the wedding date.
    // If fewer than ten tasks or not exactly six preparer ids come back, it stops early and ready
    // stays false.
    void fill()
    {
        const QStringList tasks = {
            u"选定结婚吉日"_s, u"双方父母见面"_s,          u"办理结婚登记"_s, u"预订婚宴酒店"_s,
            u"购买婚戒"_s,     u"预约婚纱摄影"_s,          u"预订婚车"_s,     u"聘请婚礼主持人"_s,
            u"订制结婚请柬"_s, u"选购喜糖喜烟喜酒"_s,      u"布置新房"_s,     u"预订蜜月旅行"_s,
            u"申请婚假"_s,     u"安排外地宾客住宿与接送"_s};
        for (const QString& name : tasks)
            Catalogue::SetChosen(m_db, name, true);
        const QList<Preparer> people = {{0, u"张伟"_s, u"13800138000"_s, u"zhangwei@example.com"_s},
                                        {0, u"李娜"_s, u"13912345678"_s, QString()},
                                        {0, u"王芳"_s, QString(), u"wangfang@example.com"_s},
                                        {0, u"欧阳明月"_s, u"13700001111"_s, QString()},
                                        {0, u"陈静"_s, u"13600002222"_s, QString()},
                                        {0, u"赵磊"_s, QString(), QString()}};
        QList<qint64> ids;
        // Each preparer is a non-const copy of the const list entry. Its id is read after
        // AddPreparer, and these reads make up the ids list used for the assignments.
        for (Preparer person : people) {
            Assignments::AddPreparer(m_db, person);
            ids.append(person.id);
        }
        QList<qint64> taskIds;
        // Task ids in ID order, so the positions used below are the same on every run.
        Statement s(m_db, u"SELECT ID FROM TASK ORDER BY ID"_s);
        for (s.exec(); s.next();)
            taskIds.append(s.integer(0));
        if (taskIds.size() < 10 || ids.size() != 6)
            return;
        m_firstTaskId = taskIds.first();
        m_firstPersonId = ids.first();
        // Two preparers on some tasks, one on others, none on the last few.
        for (int i = 0; i < 8; ++i) {
            Assignments::Assign(m_db, taskIds.at(i), ids.at(i % 6));
            if (i % 3 == 0)
                Assignments::Assign(m_db, taskIds.at(i), ids.at((i + 3) % 6));
        }
        // Some money already spent.
        Statement(m_db, u"UPDATE TASK SET FACT = BUDGET * 9 / 10 WHERE ID IN (?, ?, ?)"_s)
            .bind(taskIds.at(1))
            .bind(taskIds.at(3))
            .bind(taskIds.at(4))
            .exec();
        // Wedding date 2027-05-01: 11 days are left in March after kToday, plus 30 in April and 1
        // in May, which makes 42.
        Statement(m_db, u"UPDATE PARAM SET PARAM_VALUE = ? WHERE PARAM_NAME = 'MARRY_DATE'"_s)
            .bind(u"2027-05-01"_s)
            .exec();
        m_ready = true;
    }

    // Declared before m_db because m_db's initialiser reads m_account.db(). Members initialise in
    // declaration order.
    TempAccount m_account;
    QSqlDatabase m_db;
    qint64 m_firstTaskId = 0;
    qint64 m_firstPersonId = 0;
    bool m_ready = false;
};

// One window as a couple sees it: made, prepared and brought to the state named.
struct WindowCase
{
    // Row name for the data-driven tests, lookup key in labelsReadAsTheyShow and prefix of the
    // saved picture name.
    const char* name;
    // Builds the window over the given account and hands ownership to the caller.
    std::function<std::unique_ptr<QWidget>(TemplateAccount&)> open;
};

// Typed construction whose result converts to the std::unique_ptr<QWidget> that WindowCase::open
// returns.
template <typename Window, typename... Args> std::unique_ptr<Window> make(Args&&... args)
{
    return std::make_unique<Window>(std::forward<Args>(args)...);
}

// Places the window's own rectangle, without its frame, at the centre of the primary screen's
// available area.
void centre(QWidget* window)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    window->move(screen.center() - window->rect().center());
}

// The wizard with its plan read, on one page.
std::unique_ptr<QWidget> guideOnPage(TemplateAccount& account, int page)
{
    // The wizard's plan is loaded from the account before any page is shown.
    auto guide = make<TFormGuide>(account.db());
    guide->plan().Load(account.db());
    // Shown first, as the couple turns the pages: the help window stands beside it.
    centre(guide.get());
    guide->show();
    // Pages are shown one after another from 0 up to the one asked for, so page 2 runs
    // ShowPage(0), ShowPage(1), ShowPage(2).
    for (int step = 0; step <= page; ++step)
        guide->ShowPage(step);
    return guide;
}

const QList<WindowCase>& windowCases()
{
    // Built once on first use. Test rows refer to a case by its position here, so addWindowRows
    // and the tests see the same order.
    static const QList<WindowCase> cases = {
        {"person",
         [](TemplateAccount& a) {
             auto window = make<TFormPerson>(a.db());
             window->Prepare();
             return window;
         }},
        {"person_insert",
         [](TemplateAccount& a) {
             auto window = make<TFormPerson>(a.db());
             window->Prepare();
             // After Prepare, starts an insertion so the window is captured in its editing state.
             window->ActionInsertExecute();
             return window;
         }},
        {"person_add",
         [](TemplateAccount& a) {
             auto dialog = make<TFormPersonAdd>(a.db());
             dialog->Prepare();
             return dialog;
         }},
        {"person_modify",
         [](TemplateAccount& a) {
             auto dialog = make<TFormPersonModify>(a.db());
             // Opens the edit dialog on the first preparer that fill added.
             dialog->Prepare(Assignments::ReadPreparer(a.db(), a.firstPersonId()));
             return dialog;
         }},
        {"dispatch",
         [](TemplateAccount& a) {
             auto window = make<TFormDispatch>(a.db());
             window->Prepare();
             return window;
         }},
        {"dispatch_overview",
         [](TemplateAccount& a) {
             auto window = make<TFormDispatch>(a.db());
             window->Prepare();
             // Switches the prepared dispatch window to its overview.
             window->LinkOverviewClick();
             return window;
         }},
        {"select_person",
         [](TemplateAccount& a) {
             auto window = make<TFormSelectPerson>(a.db());
             // firstTaskId is the task at position 0, which fill gave two preparers, so the window
             // opens with ticks already set.
             window->Prepare(a.firstTaskId());
             return window;
         }},
        {"select_task",
         [](TemplateAccount& a) {
             auto window = make<TFormSelectTask>(a.db());
             window->Prepare();
             return window;
         }},
        {"add_task",
         [](TemplateAccount& a) {
             auto dialog = make<TFormAddTask>(a.db());
             dialog->Prepare();
             // Category set after Prepare, once the dialog's lists are filled.
             dialog->setCategory(20);
             return dialog;
         }},
        {"task_add",
         [](TemplateAccount& a) {
             auto dialog = make<TFormTaskAdd>(a.db());
             dialog->Prepare();
             return dialog;
         }},
        {"style_diy",
         [](TemplateAccount& a) {
             auto window = make<TFormStyleDiy>(a.db());
             window->Prepare(2);
             return window;
         }},
        {"budget",
         [](TemplateAccount& a) {
             auto window = make<TFormBudget>(a.db());
             window->Prepare();
             return window;
         }},
        {"days",
         [](TemplateAccount& a) {
             auto window = make<TFormDays>(a.db());
             // Today is set before Prepare so the window's dates are computed from kToday, not the
             // clock.
             window->setToday(kToday);
             window->Prepare();
             return window;
         }},
        {"task_pane",
         [](TemplateAccount& a) {
             auto pane = make<TaskPane>(a.db());
             pane->setToday(kToday);
             // The tasks are reloaded before the countdown is updated.
             pane->ReloadTasks();
             pane->UpdateCountdown();
             pane->resize(420, 640);
             return pane;
         }},
        {"guide_intro", [](TemplateAccount& a) { return guideOnPage(a, 0); }},
        {"guide_tasks", [](TemplateAccount& a) { return guideOnPage(a, 1); }},
        {"guide_budget", [](TemplateAccount& a) { return guideOnPage(a, 2); }},
        {"guide_persons", [](TemplateAccount& a) { return guideOnPage(a, 3); }},
        {"guide_dispatch", [](TemplateAccount& a) { return guideOnPage(a, 4); }},
        {"guide_complete",
         [](TemplateAccount&) {
             auto window = make<TFormGuideComplete>();
             // Any progress bar in the window is set to 60.
             window->findChild<QProgressBar*>()->setValue(60);
             return window;
         }},
        {"hint",
         [](TemplateAccount&) {
             auto hint = make<TFormHint>();
             hint->textBox()->setPlainText(
                 u"操作方法：\n\n点击左边的事项，再在右边勾选办这件事的人员。"_s);
             // Gives the hint window a fixed size for the checks and pictures.
             hint->resize(166, 399);
             return hint;
         }},
    };
    return cases;
}

void addWindowRows()
{
    // One row per window case, named after it and carrying its index into windowCases.
    QTest::addColumn<int>("index");
    for (int i = 0; i < windowCases().size(); ++i)
        QTest::newRow(windowCases().at(i).name) << i;
}

} // namespace

class TestTaskWindows : public QObject
{
    Q_OBJECT

private slots:
    void everyControlNamed_data();
    void everyControlNamed();
    void labelsReadAsTheyShow_data();
    void labelsReadAsTheyShow();
    void helpStandsBesideTheMovedWizard();
    void screenshots_data();
    void screenshots();
};

void TestTaskWindows::everyControlNamed_data()
{
    addWindowRows();
}

void TestTaskWindows::everyControlNamed()
{
    QFETCH(int, index);
    TemplateAccount account;
    QVERIFY(account.ready());
    // The unnamed controls are joined into one string and compared to an empty one, so a failure
    // lists every offending control.
    const std::unique_ptr<QWidget> window = windowCases().at(index).open(account);
    QCOMPARE(UnnamedControls(window.get()).join(u", "_s), QString());
}

void TestTaskWindows::labelsReadAsTheyShow_data()
{
    QTest::addColumn<QByteArray>("window");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("start");
    // Window keys match WindowCase names. The start column is the prefix the shown label text must
    // begin with.
    QTest::newRow("budget total") << "budget"_ba << u"LabelBudgetTotal"_s << u"总计： ￥"_s;
    QTest::newRow("almanac caption") << "days"_ba << u"pnUsersCaption"_s << u"黄道吉日："_s;
    QTest::newRow("chosen day") << "days"_ba << u"LabelSelect"_s << u"2027-"_s;
    QTest::newRow("countdown") << "task_pane"_ba << u"LabelCountdown"_s << u"至新婚日期"_s;
}

// A label whose text changes is read on the accessibility bus by the text it shows.
void TestTaskWindows::labelsReadAsTheyShow()
{
    QFETCH(QByteArray, window);
    QFETCH(QString, label);
    QFETCH(QString, start);
    TemplateAccount account;
    QVERIFY(account.ready());
    // Finds the case whose name equals the row's window key.
    const auto found = std::find_if(windowCases().cbegin(), windowCases().cend(),
                                    [&window](const WindowCase& c) { return window == c.name; });
    QVERIFY(found != windowCases().cend());
    const std::unique_ptr<QWidget> shown = found->open(account);
    auto* shownLabel = shown->findChild<QLabel*>(label);
    QVERIFY(shownLabel);
    QVERIFY2(shownLabel->text().startsWith(start), qPrintable(shownLabel->text()));
    // The accessible name must match the label's current text, not a fixed caption.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(shownLabel);
    QVERIFY(face);
    QCOMPARE(face->text(QAccessible::Name), shownLabel->text());
}

void TestTaskWindows::helpStandsBesideTheMovedWizard()
{
    TemplateAccount account;
    QVERIFY(account.ready());
    // The wizard opened on page 2 is already shown, so its help window should be up beside it.
    const std::unique_ptr<QWidget> guide = guideOnPage(account, 2);
    TFormHint* hint = HintWindowOf(guide.get());
    QVERIFY(hint && hint->isVisible());
    // QTRY_COMPARE retries until the expected position holds, since the move reaches the windows
    // through events. The help window's top-left should meet the wizard frame's top-right corner.
    guide->move(guide->pos() + QPoint(-120, 45));
    QTRY_COMPARE(hint->frameGeometry().topLeft(),
                 guide->frameGeometry().topLeft() + QPoint(guide->frameGeometry().width(), 0));
}

void TestTaskWindows::screenshots_data()
{
    addWindowRows();
}

// Each window shown on the screen in both skins and saved as "<row>_skin<N>.png" (run under
// Xvfb; with QT_SCALE_FACTOR=2 on a screen twice as large, as drawn for a dense screen). A
// window opens anew in each skin, as it would after the skin was switched.
void TestTaskWindows::screenshots()
{
    // The test is skipped unless the pictures directory is set.
    SKIP_WITHOUT_SHOTS_DIR();
    QFETCH(int, index);
    TemplateAccount account;
    QVERIFY(account.ready());
    const WindowCase& shown = windowCases().at(index);
    std::unique_ptr<QWidget> window;
    // The old window is dropped before the skin changes, so each picture shows a window built
    // under that skin. Cases that do not show their own window, unlike the wizard pages, are
    // centred and shown here.
    const auto openInSkin = [&](int skin) {
        window.reset();
        Skin::ApplySkin(skin);
        window = shown.open(account);
        if (!window->isVisible()) {
            centre(window.get());
            window->show();
        }
    };
    // The case name is passed as the base for the picture names. The whole test fails if saving in
    // either skin does not succeed.
    QVERIFY(Shots().screenInBothSkins(QLatin1StringView(shown.name), openInSkin));
}

QTEST_MAIN(TestTaskWindows)
#include "tst_taskwindows.moc"
