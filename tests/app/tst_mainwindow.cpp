/*
 * Drives the main window through MainFixture, which holds the database, session, dialogs and
 * recorded network traffic, and counts what the window opens, uploads or quits. Each test sets
 * fixture fields or a prepare lambda whose SQL shapes the data create() starts from, then checks
 * the window, the database or the recorded requests. ScriptedDialogs queues the answers to the
 * message boxes a test expects, and SetUrlOpener sends opened addresses to a local list until it
 * is reset with an empty function. Pure helpers such as FeatureAt, PushWindowPosition and
 * ParseNewsReply are checked from data tables without a window.
 */
#include "MainFixture.h"
#include "ScriptedDialogs.h"
#include "app/main/FeaturePage.h"
#include "community/News.h"
#include "community/PushMessage.h"
#include "community/Title.h"
#include "tasks/TaskGrid.h"
#include "tasks/TaskPane.h"
#include "tasks/TaskScheduleReport.h"
#include "widgets/ReportPreview.h"
#include "widgets/Shell.h"
#include "widgets/Skin.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

// The slots fall into four groups: start-up, the feature pages and layouts, the push and news
// windows, and the dialogs and closing. QTest feeds each slot that has a matching _data slot once
// per row of that table.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void wizardDecision_data();
    void wizardDecision();
    void caption_data();
    void caption();
    void failedLoginEndsBeforeShowing();
    void missingPicturesEndTheStart_data();
    void missingPicturesEndTheStart();
    void databaseFailuresAreShown_data();
    void databaseFailuresAreShown();
    void startUpWritesAndSends();

    void featureAt_data();
    void featureAt();
    void hoverAndClickOnFeatures();
    void menuItems();
    void layoutsAndEar();
    void featurePaneFillsItsColumn();
    void skinSwitcherWritesIsMan();

    void pushPlacement_data();
    void pushPlacement();
    void pushWindowFollowsScreen();
    void newsReply_data();
    void newsReply();
    void newsWindowAfterTimer();
    void deferredOpeningFromTaskLink();

    void aboutWindow();
    void resizeClosesBubbles();
    void bubbleDialog_data();
    void bubbleDialog();
    void closeRunsUploadThenEnds();
    void exitEndsAtOnce();
};

// The guide opens only while DISPLAY_GUIDE is "1" and task 2 is untouched; setting any one of its
// start date, remark, status or budget keeps it closed.
void TestMainWindow::wizardDecision_data()
{
    QTest::addColumn<QString>("displayGuide");
    QTest::addColumn<QString>("touch");
    QTest::addColumn<bool>("opens");
    QTest::newRow("untouched list") << u"1"_s << QString() << true;
    QTest::newRow("a start date") << u"1"_s << u"BEGIN_DATE = '2008-03-01'"_s << false;
    QTest::newRow("a remark") << u"1"_s << u"REMARK = '订金已付'"_s << false;
    QTest::newRow("done") << u"1"_s << u"STATUS = 1"_s << false;
    QTest::newRow("a budget") << u"1"_s << u"BUDGET = 10000"_s << false;
    QTest::newRow("wizard turned off") << u"0"_s << QString() << false;
}

void TestMainWindow::wizardDecision()
{
    QFETCH(QString, displayGuide);
    QFETCH(QString, touch);
    QFETCH(bool, opens);
    MainFixture f;
    // The touch text is appended after SET, so each row must be a valid assignment; an empty one
    // leaves both tasks as inserted.
    f.prepare = [&] {
        f.exec(u"UPDATE PARAM SET PARAM_VALUE = ? WHERE PARAM_NAME = 'DISPLAY_GUIDE'"_s,
               {displayGuide});
        f.exec(u"INSERT INTO TASK (ID, NAME, ITEM_ID, DEFINE_ID) VALUES (1, '拍婚纱照', 30, 1), "
               "(2, '预订酒店', 30, 2)"_s);
        if (!touch.isEmpty())
            f.exec(u"UPDATE TASK SET "_s + touch + u" WHERE ID = 2"_s);
    };
    f.create();
    QVERIFY(f.created);
    QCOMPARE(f.guideOpened, opens ? 1 : 0);
    // The guide must come up before the window is shown, not over it.
    if (opens)
        QVERIFY(f.guideOpenedWhileHidden);
    // The panel body shows whether or not the guide opened.
    QVERIFY(!f.window->centralWidget()->findChild<QWidget*>(u"PanelBody"_s)->isHidden());
}

void TestMainWindow::caption_data()
{
    // The caption is the fixed prefix and user name, with the location in parentheses only when it
    // is not empty.
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("caption");
    QTest::newRow("no location") << QString() << u"Velamo-张三"_s;
    QTest::newRow("location") << u"上海"_s << u"Velamo-张三(上海)"_s;
}

void TestMainWindow::caption()
{
    QFETCH(QString, location);
    QFETCH(QString, caption);
    MainFixture f;
    f.session.setLocation(location);
    f.create();
    QCOMPARE(f.window->windowTitle(), caption);
}

void TestMainWindow::failedLoginEndsBeforeShowing()
{
    // A refused login ends create() before the window is shown and before any request goes out.
    MainFixture f;
    f.loginSucceeds = false;
    f.create();
    QVERIFY(!f.created);
    QVERIFY(!f.window->isVisible());
    QVERIFY(f.requests.isEmpty());
}

void TestMainWindow::missingPicturesEndTheStart_data()
{
    // An empty value copies no pictures at all, so the warning names the first picture start-up
    // looks for, which the table expects to be ear_r1.png.
    QTest::addColumn<QString>("missing"); // empty: no picture at all
    QTest::addColumn<QString>("named");
    QTest::newRow("no pictures") << QString() << u"ear_r1.png"_s;
    QTest::newRow("no red background") << u"r.png"_s << u"r.png"_s;
    QTest::newRow("no blue background") << u"b.png"_s << u"b.png"_s;
    QTest::newRow("no feature picture") << u"9.png"_s << u"9.png"_s;
}

void TestMainWindow::missingPicturesEndTheStart()
{
    QFETCH(QString, missing);
    QFETCH(QString, named);
    MainFixture f;
    QTemporaryDir pictures;
    if (!missing.isEmpty()) {
        const QDir installed(qEnvironmentVariable("VELAMO_BIN_DIR"));
        for (const QString& file : installed.entryList({u"*.png"_s}, QDir::Files)) {
            // chopped(4) drops ".png", so for missing "r.png" both "r.png" and every name starting
            // "r@" are left out of the copy.
            if (file != missing && !file.startsWith(missing.chopped(4) + u"@"_s))
                QVERIFY(QFile::copy(installed.filePath(file), pictures.filePath(file)));
        }
    }
    Settings settings = AppSettings();
    // Pictures are read from programDir, which now points at the temporary folder holding the
    // partial copy.
    settings.programDir = pictures.path();
    SetAppSettings(settings);
    ScriptedDialogs dialogs;
    // Exactly one warning is expected, and its text must end with the missing picture's name.
    dialogs.expect(DialogService::Kind::Warning);
    f.create();
    QVERIFY(!f.created);
    QVERIFY2(dialogs.lastText().endsWith(named), qPrintable(dialogs.lastText()));
    QVERIFY(!f.window->isVisible());
}

namespace {

// Another program holding the account file: an exclusive transaction on a second connection.
class FileLock
{
public:
    // The connection gets a unique name, so it never replaces the fixture's own connection.
    // locked() is true only when both the open and BEGIN EXCLUSIVE succeed.
    explicit FileLock(const QString& file)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
        db.setDatabaseName(file);
        m_locked = db.open() && QSqlQuery(db).exec(u"BEGIN EXCLUSIVE"_s);
    }
    // The handle lives in an inner scope so that it is destroyed before removeDatabase, which Qt
    // needs to drop the connection without reporting it as still in use.
    ~FileLock()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name);
            QSqlQuery(db).exec(u"ROLLBACK"_s);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    bool locked() const { return m_locked; }

private:
    const QString m_name = QUuid::createUuid().toString();
    bool m_locked = false;
};

// The account file made unusable for the window's connection: locked by another program
// (the window gives up waiting after 50 ms instead of 5 s) or refusing every write.
class FileFault
{
public:
    // Both faults first cut the fixture connection's busy wait to 50 ms. "read-only" sets
    // query_only on that same connection, and any other value takes an exclusive lock on the file
    // through a second connection.
    FileFault(MainFixture& f, const QString& fault) : m_f(f), m_readOnly(fault == u"read-only"_s)
    {
        f.exec(u"PRAGMA busy_timeout = 50"_s);
        if (m_readOnly)
            f.exec(u"PRAGMA query_only = 1"_s);
        else
            m_lock = std::make_unique<FileLock>(f.data.databaseFile());
    }
    ~FileFault() { clear(); }
    // A lock that could not be taken leaves the fault inactive, which the tests check with
    // QVERIFY.
    bool active() const { return m_readOnly || (m_lock && m_lock->locked()); }
    void clear()
    {
        m_lock.reset();
        if (std::exchange(m_readOnly, false))
            m_f.exec(u"PRAGMA query_only = 0"_s);
    }

private:
    MainFixture& m_f;
    bool m_readOnly;
    std::unique_ptr<FileLock> m_lock;
};

} // namespace

// A refused or failed statement in a user action or a start-up step shows the engine's own
// message through the dialogs service, and the window goes on.
void TestMainWindow::databaseFailuresAreShown_data()
{
    // warnings is the number of warning boxes expected in a row, and engineSays is a piece of text
    // that each of them must contain. At start-up a read-only file gives 2 warnings and a locked
    // one gives 3.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("warnings");
    QTest::addColumn<QString>("engineSays");

    const QString readOnly = u"readonly database"_s;
    const QString locked = u"locked"_s;
    QTest::newRow("start-up, read-only file") << u"start-up"_s << u"read-only"_s << 2 << readOnly;
    QTest::newRow("start-up, locked file") << u"start-up"_s << u"locked"_s << 3 << locked;
    QTest::newRow("delete a task, read-only file")
        << u"delete"_s << u"read-only"_s << 1 << readOnly;
    QTest::newRow("delete a task, locked file") << u"delete"_s << u"locked"_s << 1 << locked;
    QTest::newRow("change the filter, locked file") << u"filter"_s << u"locked"_s << 1 << locked;
    QTest::newRow("print, locked file") << u"print"_s << u"locked"_s << 1 << locked;
}

void TestMainWindow::databaseFailuresAreShown()
{
    QFETCH(QString, action);
    QFETCH(QString, fault);
    QFETCH(int, warnings);
    QFETCH(QString, engineSays);
    using Kind = DialogService::Kind;

    MainFixture f;
    // The print hook renders the schedule from the fixture's database, so the print action reads
    // through the locked file.
    f.hooks.print = [&f](TFormMain& window) {
        ShowReportPreview(TaskScheduleReport::render(f.data.database(), TaskFilter::All), &window);
    };
    std::unique_ptr<FileFault> broken;
    // For start-up the fault is set inside prepare so that it is already in place while create()
    // runs. The other actions break the file only after the window is up.
    f.prepare = [&] {
        f.exec(u"INSERT INTO TASK (ID, NAME, ITEM_ID, DEFINE_ID) VALUES (1, '预订酒店', 30, 1)"_s);
        if (action == u"start-up"_s)
            broken = std::make_unique<FileFault>(f, fault);
    };
    ScriptedDialogs dialogs;
    // The delete confirmation is answered yes first, then the warnings are queued in the order
    // they must appear.
    if (action == u"delete"_s)
        dialogs.expect(Kind::Confirm, true);
    for (int i = 0; i < warnings; ++i)
        dialogs.expect(Kind::Warning);

    TFormMain& window = f.create();
    QVERIFY(f.created);
    window.show();
    TaskPane* pane = window.taskPane();
    if (action != u"start-up"_s) {
        // The first task's Name cell is made current so that delete and print act on task 1.
        broken = std::make_unique<FileFault>(f, fault);
        QVERIFY(broken->active());
        pane->grid()->setCurrentIndex(pane->grid()->model()->index(0, TaskModel::Name));
    }
    if (action == u"delete"_s)
        pane->findChild<QPushButton*>(u"LinkDeleteTask"_s)->click();
    else if (action == u"filter"_s)
        QTest::mouseClick(pane->findChild<QPushButton*>(u"ButtonDone"_s), Qt::LeftButton);
    else if (action == u"print"_s)
        window.findChild<QAction*>(u"ActionPrint"_s)->trigger();

    // Every queued box must have been shown, and each warning must carry the engine's text.
    QVERIFY(dialogs.allShown());
    for (const ScriptedDialogs::Box& box : dialogs.shown()) {
        if (box.kind == Kind::Warning)
            QVERIFY2(box.text.contains(engineSays), qPrintable(box.text));
    }
    // The window is still there and works once the file is usable again.
    broken->clear();
    QVERIFY(window.isVisible());
    QVERIFY(window.findChild<QWidget*>(u"PanelBody"_s)->isVisible());
    // The refused delete left task 1 in place. Once the file works again, the same link deletes
    // it.
    if (action == u"delete"_s) {
        QCOMPARE(f.value(u"SELECT COUNT(*) FROM TASK WHERE ID = 1"_s).toInt(), 1);
        dialogs.expect(Kind::Confirm, true);
        pane->findChild<QPushButton*>(u"LinkDeleteTask"_s)->click();
        QCOMPARE(f.value(u"SELECT COUNT(*) FROM TASK WHERE ID = 1"_s).toInt(), 0);
    }
}

void TestMainWindow::startUpWritesAndSends()
{
    MainFixture f;
    f.session.setUserName(u"张三 "_s); // typed with a blank; the profile is asked for by the name
    f.prepare = [&] {
        f.exec(
            u"INSERT INTO TASK (ID, NAME, ITEM_ID, DEFINE_ID) VALUES (1, '确定婚礼预算', 30, 1)"_s);
        f.exec(u"INSERT INTO DEFINE (ID, NAME, ITEM_ID) VALUES (999, '确定婚礼预算', 30)"_s);
    };
    TFormMain& window = f.create();
    // After start-up, both the task and the definition with this name are gone.
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM TASK WHERE NAME = '确定婚礼预算'"_s).toInt(), 0);
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM DEFINE WHERE NAME = '确定婚礼预算'"_s).toInt(), 0);
    // The profile request goes out; the skin choice is written back.
    QCOMPARE(f.requests.size(), 1);
    // The first request is the profile request, and the blank typed after the name is gone from
    // uname.
    const TXMLClientReceive getInfo(f.requests.first());
    QCOMPARE(getInfo.GetCmd(), u"USER_GET_INFO"_s);
    QCOMPARE(getInfo.GetValue(u"uname"_s), u"张三"_s);
    QCOMPARE(f.value(u"SELECT PARAM_VALUE FROM PARAM WHERE PARAM_NAME = 'IS_MAN'"_s).toString(),
             u"0"_s);
    // The heartbeat repeats every 15 s, and the news timer fires once after 10 s.
    auto* heart = window.findChild<QTimer*>(u"TimerHeart"_s);
    QVERIFY(heart->isActive());
    QCOMPARE(heart->interval(), 15000);
    auto* news = window.findChild<QTimer*>(u"TimerNews"_s);
    QVERIFY(news->isActive() && news->isSingleShot());
    QCOMPARE(news->interval(), 10000);

    // The heartbeat sends HEART_BEAT; a rule from the server retunes it.
    heart->setInterval(1);
    QTRY_VERIFY(f.requests.size() >= 2);
    QVERIFY(f.requests.at(1).contains(u"HEART_BEAT"_s));
    // The test checks only the outcome of this reply's rule field: the heartbeat interval becomes
    // 30000 ms.
    const QString rule = u"<htep><cmd>HEART_BEAT_RESP</cmd><para><res>YWN0aW9u</res>"
                         "<action>cnVsZQ==</action><rule>MzB8MXwx</rule></para></htep>"_s;
    window.ApplyHeartbeatRule(TXMLClientReceive(rule));
    QCOMPARE(heart->interval(), 30000);
}

void TestMainWindow::featureAt_data()
{
    // The table fixes the grid. Feature 1 covers x 60 to 142 and y 30 to 110, with both ends
    // included. Columns start at x 60, 230 and 400, and rows at y 30, 150 and 270. Page 0 holds 1
    // to 3, 4 to 6, and 7 and 8. Page 1 holds 9 to 11, 12 to 14, and 15 and 16.
    QTest::addColumn<int>("page");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("feature");
    QTest::newRow("corner of 1") << 0 << QPoint(60, 30) << 1;
    QTest::newRow("far corner of 1") << 0 << QPoint(142, 110) << 1;
    QTest::newRow("right of 1") << 0 << QPoint(143, 110) << 0;
    QTest::newRow("below 1") << 0 << QPoint(142, 111) << 0;
    QTest::newRow("left of 1") << 0 << QPoint(59, 30) << 0;
    QTest::newRow("8 in row 2") << 0 << QPoint(230, 270) << 8;
    QTest::newRow("no 9th on page 0") << 0 << QPoint(400, 270) << 0;
    QTest::newRow("9") << 1 << QPoint(60, 30) << 9;
    QTest::newRow("11") << 1 << QPoint(400, 30) << 11;
    QTest::newRow("12 starts row 1") << 1 << QPoint(60, 150) << 12;
    QTest::newRow("15 alone in row 2") << 1 << QPoint(60, 270) << 15;
    QTest::newRow("16 beside 15") << 1 << QPoint(230, 270) << 16;
    QTest::newRow("nothing beside 16") << 1 << QPoint(400, 270) << 0;
}

void TestMainWindow::featureAt()
{
    QFETCH(int, page);
    QFETCH(QPoint, point);
    QFETCH(int, feature);
    // FeatureNumber gives 0 where the table expects no feature.
    QCOMPARE(FeatureNumber(FeaturePage::FeatureAt(page, point)), feature);
}

void TestMainWindow::hoverAndClickOnFeatures()
{
    MainFixture f;
    TFormMain& window = f.create();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* page = window.findChild<FeaturePage*>(u"PageFeaturesFlow"_s);
    auto* status1 = window.findChild<QLabel*>(u"PanelStatusFlow"_s);
    auto* status2 = window.findChild<QLabel*>(u"PanelStatusAssistant"_s);
    // The far corner of feature 1 still counts, so its hint and the pointing hand appear. One
    // pixel further right, both status lines hide.
    QTest::mouseMove(page, QPoint(142, 110));
    QTRY_COMPARE(status1->text(), FeatureInfo(Feature::Guide).hint);
    QVERIFY(status1->isVisible() && !status2->isHidden());
    QCOMPARE(page->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(page, QPoint(143, 110));
    QTRY_VERIFY(status1->isHidden());
    QVERIFY(status2->isHidden());

    QStringList opened;
    SetUrlOpener([&opened](const QString& url) { opened << url; });
    // On page 0 the point (270, 190) falls in column 1 of row 1, which is 3 + 2 = 5. Feature 5
    // reaches the fixture's list, feature 7 opens an address, and the gap does nothing.
    QTest::mousePress(page, Qt::LeftButton, {}, QPoint(230 + 40, 150 + 40)); // feature 5
    QTest::mousePress(page, Qt::LeftButton, {}, QPoint(60, 270));            // feature 7
    QTest::mousePress(page, Qt::LeftButton, {}, QPoint(150, 200));           // between features
    SetUrlOpener({});
    QCOMPARE(f.features, QList<int>{5});
    QCOMPARE(opened.size(), 1);
    QVERIFY(opened.first().endsWith(u"/weddingzone/index.php"_s));

    // The second caption panel shows page 1, whose status line takes features 9-15.
    window.findChild<QPushButton*>(u"TabAssistant"_s)->click();
    auto* page2 = window.findChild<FeaturePage*>(u"PageFeaturesAssistant"_s);
    QTRY_VERIFY(page2->isVisible());
    // On page 1, (61, 271) is inside feature 15, whose hint is the forum's.
    QTest::mouseMove(page2, QPoint(61, 271));
    QTRY_COMPARE(status2->text(), FeatureInfo(Feature::Forum).hint);
}

void TestMainWindow::menuItems()
{
    MainFixture f;
    TFormMain& window = f.create();
    const int guideAtStart = f.guideOpened;
    QStringList opened;
    SetUrlOpener([&opened](const QString& url) { opened << url; });
    // Of the eight actions, one opens the guide, four reach the fixture as features 3, 8, 12 and
    // 16 in order, and three open addresses.
    for (const char16_t* name :
         {u"ActionGuide", u"ActionBudget", u"ActionQueryAssistant", u"ActionDesk", u"ActionBbs",
          u"ActionChangePass", u"ActionShop", u"ActionSignIn"})
        window.findChild<QAction*>(QStringView(name).toString())->trigger();
    SetUrlOpener({});
    QCOMPARE(f.guideOpened, guideAtStart + 1);
    QCOMPARE(f.features, (QList<int>{3, 8, 12, 16}));
    QCOMPARE(opened.size(), 3);
    QVERIFY(opened.at(0).contains(u"rurl="_s) && opened.at(0).endsWith(u"/bbs/?source=soft"_s));
    QVERIFY(opened.at(1).endsWith(u"/member/chgpswd.php?f=client&n=%D5%C5%C8%FD"_s));
    QCOMPARE(opened.at(2), AppSettings().shopBaseUrl + u"/"_s);
    // Triggering the actions leaves every action enabled.
    for (QAction* action : window.findChildren<QAction*>())
        QVERIFY2(action->isEnabled(), qPrintable(action->objectName()));
}

void TestMainWindow::layoutsAndEar()
{
    MainFixture f;
    TFormMain& window = f.create();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    TaskGrid* grid = window.taskPane()->grid();
    auto* right = window.findChild<QWidget*>(u"PanelRight"_s);
    auto* ear = window.findChild<QLabel*>(u"ImageEar"_s);
    // The window starts in the compact layout: a 383-pixel pane, no header, a hidden budget column
    // and rows 34 high.
    QVERIFY(window.isCompactLayout());
    QVERIFY(right->isVisible());
    QCOMPARE(window.taskPane()->width(), 383);
    QVERIFY(grid->horizontalHeader()->isHidden());
    QVERIFY(grid->isColumnHidden(TaskModel::Budget));
    QCOMPARE(grid->verticalHeader()->defaultSectionSize(), 34);

    // The ear switches to the full layout. The right panel hides, the remark column shows,
    // DefineId stays hidden and rows become 24 high. The pane's width changes only after layout,
    // hence the QTRY wait.
    QTest::mouseClick(ear, Qt::LeftButton);
    QVERIFY(!window.isCompactLayout());
    QVERIFY(right->isHidden());
    QVERIFY(!grid->horizontalHeader()->isHidden());
    QVERIFY(!grid->isColumnHidden(TaskModel::Remark));
    QVERIFY(grid->isColumnHidden(TaskModel::DefineId));
    QCOMPARE(grid->verticalHeader()->defaultSectionSize(), 24);
    QTRY_VERIFY(window.taskPane()->width() > 383);

    // A second click goes back to the compact layout and its 383-pixel pane.
    QTest::mouseClick(ear, Qt::LeftButton);
    QVERIFY(window.isCompactLayout());
    QTRY_COMPARE(window.taskPane()->width(), 383);
}

// On a 1366 x 768 screen the feature pages and their background reach down to the footer:
// no blank band under them while no task page is open.
void TestMainWindow::featurePaneFillsItsColumn()
{
    MainFixture f;
    TFormMain& window = f.create();
    // The bottom of the feature pages must meet the bottom of the right panel, and they must be
    // more than 420 pixels tall.
    window.resize(1366, 740);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* right = window.findChild<QWidget*>(u"PanelRight"_s);
    auto* pages = window.findChild<QWidget*>(u"PageControlFeatures"_s);
    QTRY_COMPARE(pages->geometry().bottom(), right->rect().bottom());
    QVERIFY(pages->height() > 420);
}

void TestMainWindow::skinSwitcherWritesIsMan()
{
    MainFixture f;
    // With IS_MAN set to '1' the blue skin is active at start. Red writes 0, and blue writes 1
    // back into the same single row.
    f.prepare = [&] { f.exec(u"INSERT INTO PARAM VALUES ('IS_MAN', '1')"_s); };
    TFormMain& window = f.create();
    QCOMPARE(Skin::CurrentSkin(), int(Skin::Blue));
    QTest::mouseClick(window.findChild<QLabel*>(u"ImageSkinRed"_s), Qt::LeftButton);
    QCOMPARE(Skin::CurrentSkin(), int(Skin::Red));
    QCOMPARE(f.value(u"SELECT PARAM_VALUE FROM PARAM WHERE PARAM_NAME = 'IS_MAN'"_s).toString(),
             u"0"_s);
    QTest::mouseClick(window.findChild<QLabel*>(u"ImageSkinBlue"_s), Qt::LeftButton);
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM PARAM WHERE PARAM_NAME = 'IS_MAN'"_s).toInt(), 1);
    QCOMPARE(f.value(u"SELECT PARAM_VALUE FROM PARAM WHERE PARAM_NAME = 'IS_MAN'"_s).toString(),
             u"1"_s);
}

void TestMainWindow::pushPlacement_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("position");
    // All rows use a 312 x 228 window on a 1024 x 768 screen. It sits 5 px inside the available
    // right edge and 22 px above the available bottom. With no taskbar that gives 1024 - 317 = 707
    // and 768 - 250 = 518. A bottom taskbar of 30 gives 488, and a right one of 40 gives 667. A
    // top taskbar changes nothing.
    const QRect screen(0, 0, 1024, 768);
    QTest::newRow("taskbar at the bottom") << screen.adjusted(0, 0, 0, -30) << QPoint(707, 488);
    QTest::newRow("taskbar at the right") << screen.adjusted(0, 0, -40, 0) << QPoint(667, 518);
    QTest::newRow("taskbar at the top") << screen.adjusted(0, 30, 0, 0) << QPoint(707, 518);
    QTest::newRow("no taskbar") << screen << QPoint(707, 518);
}

void TestMainWindow::pushPlacement()
{
    QFETCH(QRect, available);
    QFETCH(QPoint, position);
    QCOMPARE(PushWindowPosition(QRect(0, 0, 1024, 768), available, QSize(312, 228)), position);
}

void TestMainWindow::pushWindowFollowsScreen()
{
    MainFixture f;
    TFormMain& window = f.create();
    window.ShowPushMessage(u"有新的婚礼资讯"_s, u"http://127.0.0.1:1/x"_s);
    TFormPushMessage* push = window.pushWindow();
    QVERIFY(push->isVisible());
    QCOMPARE(push->text(), u"有新的婚礼资讯"_s);
    const QScreen* screen = window.screen();
    // The push window's position comes from the same helper, fed with the window's actual screen.
    QCOMPARE(push->pos(),
             PushWindowPosition(screen->geometry(), screen->availableGeometry(), push->size()));
}

void TestMainWindow::newsReply_data()
{
    // A valid reply has three tab-separated fields: w, h and url. The url keeps its own "=" and
    // "&". Fewer fields, an empty reply or a width that is not a number give no page.
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("address");
    QTest::newRow("news") << u"w=400\th=300\turl=http://p/n.php?a=1&b=2"_s << true
                          << u"http://p/n.php?a=1&b=2"_s;
    QTest::newRow("empty") << QString() << false << QString();
    QTest::newRow("two fields") << u"w=400\th=300"_s << false << QString();
    QTest::newRow("width not a number") << u"w=x\th=300\turl=http://p/"_s << false << QString();
}

void TestMainWindow::newsReply()
{
    QFETCH(QString, reply);
    QFETCH(bool, valid);
    QFETCH(QString, address);
    const std::optional<NewsPage> page = ParseNewsReply(reply);
    QCOMPARE(page.has_value(), valid);
    if (valid) {
        QCOMPARE(page->address, address);
        QCOMPARE(page->width, 400);
        QCOMPARE(page->height, 300);
    }
}

void TestMainWindow::newsWindowAfterTimer()
{
    MainFixture f;
    f.newsReply = u"width=400\theight=300\turl=http://127.0.0.1:1/news.php?id=7"_s;
    TFormMain& window = f.create();
    auto* news = window.findChild<QTimer*>(u"TimerNews"_s);
    // A 1 ms interval fires the single-shot news timer at once. It then stays stopped, one GET
    // with cid and version goes out, and the window ends at 425 x 362.
    news->setInterval(1);
    QTRY_VERIFY(window.newsWindow() && window.newsWindow()->isVisible());
    QVERIFY(!news->isActive());
    QCOMPARE(f.gets,
             QStringList{AppSettings().portalBaseUrl + u"/cli/news.php?cid=c1&version=2.00"_s});
    QCOMPARE(window.newsWindow()->address(), u"http://127.0.0.1:1/news.php?id=7"_s);
    QCOMPARE(window.newsWindow()->size(), QSize(425, 362));
}

void TestMainWindow::deferredOpeningFromTaskLink()
{
    MainFixture f;
    f.prepare = [&] {
        f.exec(u"INSERT INTO TASK (ID, NAME, ITEM_ID, DEFINE_ID, GO, GO_IMAGE) VALUES "
               "(1, '制定预算', 40, 1, 'do://FormBudget', 1), "
               "(2, '人员分工', 40, 2, 'do://FormDispatch', 1)"_s);
    };
    TFormMain& window = f.create();
    window.show();
    // The ear opens the full layout, where the action column has a width that can be clicked.
    QTest::mouseClick(window.findChild<QLabel*>(u"ImageEar"_s), Qt::LeftButton);
    TaskGrid* grid = window.taskPane()->grid();
    QTRY_VERIFY(grid->isVisible() && grid->columnWidth(TaskModel::Action) > 0);
    for (int row : {0, 1}) {
        const QRect cell = grid->visualRect(grid->model()->index(row, TaskModel::Action));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        // The click only schedules the opening, so the feature list grows by one after the event
        // loop runs. The two links record features 3 and 5.
        QVERIFY(f.features.size() == row); // not yet: the window opens after the click
        QTRY_COMPARE(f.features.size(), row + 1);
    }
    QCOMPARE(f.features, (QList<int>{3, 5}));
}

void TestMainWindow::aboutWindow()
{
    MainFixture f;
    TFormMain& window = f.create();
    QStringList opened;
    SetUrlOpener([&opened](const QString& url) { opened << url; });
    bool seen = false;
    // The zero-delay callback runs inside the modal loop that trigger() enters, so it must be
    // queued before trigger(). It clicks the portal link, which opens one redirect address, and
    // then OK, which ends the loop.
    QTimer::singleShot(0, &window, [&] {
        auto* about = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(about);
        QCOMPARE(about->windowTitle(), u"关于..."_s);
        QCOMPARE(about->findChild<QLabel*>(u"LabelVersion"_s)->text(), u"版本：2.0"_s);
        QVERIFY(about->findChild<QLabel*>(u"LabelEmail"_s)->text().startsWith(u"客服Email："_s));
        about->findChild<QPushButton*>(u"LinkPortal"_s)->click();
        about->findChild<QPushButton*>(u"ButtonOk"_s)->click();
        seen = true;
    });
    window.findChild<QAction*>(u"ActionAbout"_s)->trigger();
    SetUrlOpener({});
    QVERIFY(seen);
    QCOMPARE(opened.size(), 1);
    QVERIFY(opened.first().contains(u"/redirect.php?"_s));
}

void TestMainWindow::resizeClosesBubbles()
{
    MainFixture f;
    TFormMain& window = f.create();
    window.show();
    // A bubble appears after the window is shown, and a resize hides it or removes it.
    QTRY_VERIFY(window.expandBubble() && window.expandBubble()->isVisible());
    window.resize(window.size() + QSize(40, 20));
    QTRY_VERIFY(!window.expandBubble() || !window.expandBubble()->isVisible());
}

void TestMainWindow::bubbleDialog_data()
{
    QTest::addColumn<bool>("tick");
    QTest::newRow("ticked") << true;
    QTest::newRow("not ticked") << false;
}

void TestMainWindow::bubbleDialog()
{
    QFETCH(bool, tick);
    MainFixture f;
    TFormMain& window = f.create();
    window.show();
    QTRY_VERIFY(window.expandBubble() && window.expandBubble()->isVisible());
    // The bubble sits 42 px left of and 60 px above the ear's top-left corner; the 9 x 51 size
    // only builds the rectangle.
    const QRect ear(window.findChild<QLabel*>(u"ImageEar"_s)->mapToGlobal(QPoint()), QSize(9, 51));
    QCOMPARE(window.expandBubble()->pos(), ear.topLeft() + QPoint(-42, -60));

    bool answered = false;
    // The callback runs in the bubble's modal dialog. It sets the never-show box and closes the
    // dialog, and a DISPLAY_HINT row is written only when the box was ticked.
    QTimer::singleShot(0, &window, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        dialog->findChild<QCheckBox*>(u"CheckNeverShow"_s)->setChecked(tick);
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"ButtonClose"_s), Qt::LeftButton);
        answered = true;
    });
    QTest::mouseClick(window.expandBubble(), Qt::LeftButton);
    QVERIFY(answered);
    QVERIFY(!window.expandBubble()->isVisible());
    QVERIFY(!window.showBubbles());
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM PARAM WHERE PARAM_NAME = 'DISPLAY_HINT'"_s).toInt(),
             tick ? 1 : 0);
    // No bubble for the rest of the run.
    QTest::mouseClick(window.findChild<QLabel*>(u"ImageEar"_s), Qt::LeftButton);
    QVERIFY(!window.collapseBubble() || !window.collapseBubble()->isVisible());

    // Nor in a later run, when the box was ticked.
    window.close();
    // The window is destroyed and built again on the same database, so showBubbles reads the
    // stored choice: off after a tick, on otherwise.
    f.window.reset();
    f.create().show();
    QTest::qWait(0);
    QCOMPARE(f.window->showBubbles(), !tick);
}

void TestMainWindow::closeRunsUploadThenEnds()
{
    MainFixture f;
    TFormMain& window = f.create();
    window.show();
    // The first close is refused and hides the window. It runs one upload, stops the heartbeat and
    // closes the task model, but does not quit.
    QVERIFY(!window.close());
    QVERIFY(window.isHidden());
    QCOMPARE(f.uploads, 1);
    QCOMPARE(f.quits, 0);
    QVERIFY(!window.findChild<QTimer*>(u"TimerHeart"_s)->isActive());
    QVERIFY(!window.taskPane()->model()->isOpen());
    // A second close before the final one neither uploads again nor ends the program.
    QVERIFY(!window.close());
    QCOMPARE(f.uploads, 1);
    // Quitting waits for a 3000 ms timer. Shortening it and starting it again lets the single quit
    // happen without a second upload.
    auto* finalClose = window.findChild<QTimer*>(u"TimerFinalClose"_s);
    QVERIFY(finalClose->isActive());
    QCOMPARE(finalClose->interval(), 3000);
    finalClose->setInterval(1);
    finalClose->start();
    QTRY_COMPARE(f.quits, 1);
    QCOMPARE(f.uploads, 1);
}

void TestMainWindow::exitEndsAtOnce()
{
    MainFixture f;
    TFormMain& window = f.create();
    window.show();
    // Exit quits at once. The later close is accepted, no upload runs and the heartbeat has
    // stopped.
    window.findChild<QAction*>(u"ActionExit"_s)->trigger();
    QCOMPARE(f.quits, 1);
    // The application closes every window on its way out: the main window lets itself go.
    QVERIFY(window.close());
    QCOMPARE(f.uploads, 0);
    QVERIFY(!window.findChild<QTimer*>(u"TimerHeart"_s)->isActive());
}

// QTEST_MAIN creates the application object and runs the slots in their declared order. The moc
// include is needed because Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
