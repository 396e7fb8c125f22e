// The login window, the main window and the windows they open themselves (registration,
// "关于...", the bubble dialog, the news and the merchant search) name every control for a
// screen reader; and, for looking at them under a real X server, the same windows saved as
// pictures in both skins.
#include "MainFixture.h"
#include "ScriptedDialogs.h"
#include "Shots.h"
#include "Unnamed.h"
#include "app/login/TFormLogin.h"
#include "community/About.h"
#include "community/Display.h"
#include "community/News.h"
#include "community/Reg.h"
#include "community/Shop.h"
#include "net/Dispatcher.h"
#include "net/Rudp.h"
#include "widgets/Skin.h"

#include <QAbstractButton>
#include <QtTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// What a window needs around it: a main window over a fresh account, and a login's transport.
struct AppWorld
{
    MainFixture main;
    TDataModuleRudp transport;
    TDataModule1 loginData;
    TMessageDispatcher dispatcher{transport, main.session};
};

// Makes one window of the table (owned by the caller) and gives it back shown.
using WindowMaker = std::function<std::unique_ptr<QWidget>(AppWorld&)>;

std::unique_ptr<QWidget> Login(AppWorld& world)
{
    return std::make_unique<TFormLogin>(world.transport, world.dispatcher, world.main.session,
                                        world.loginData);
}

// The main window belongs to the fixture: nothing made for the caller.
std::unique_ptr<QWidget> MainWindow(AppWorld& world)
{
    world.main.create();
    return nullptr;
}

template <typename Window> std::unique_ptr<QWidget> Plain(AppWorld&)
{
    return std::make_unique<Window>();
}

std::unique_ptr<QWidget> BubbleDialog(AppWorld& world)
{
    world.main.create();
    return std::make_unique<TFormDisplay>(world.main.data.database());
}

std::unique_ptr<QWidget> Shop(AppWorld&)
{
    auto shop = std::make_unique<TFormShop>();
    shop->Prepare();
    return shop;
}

// The window a row looks at: the one made, or the fixture's main window.
QWidget* Looked(AppWorld& world, const std::unique_ptr<QWidget>& made)
{
    return made ? made.get() : world.main.window.get();
}

} // namespace

Q_DECLARE_METATYPE(WindowMaker)

class TestAppAccess : public QObject
{
    Q_OBJECT

private slots:
    void everyControlIsNamed_data();
    void everyControlIsNamed();
    void screenshots_data() { everyControlIsNamed_data(); }
    void screenshots();
};

void TestAppAccess::everyControlIsNamed_data()
{
    QTest::addColumn<WindowMaker>("make");
    QTest::newRow("用户登录") << WindowMaker(Login);
    QTest::newRow("用户注册") << WindowMaker(Plain<TFormReg>);
    QTest::newRow("主窗口") << WindowMaker(MainWindow);
    QTest::newRow("关于") << WindowMaker(Plain<TFormAbout>);
    QTest::newRow("气泡提示") << WindowMaker(BubbleDialog);
    QTest::newRow("婚庆资讯") << WindowMaker(Plain<TFormNews>);
    QTest::newRow("商家查询") << WindowMaker(Shop);
}

void TestAppAccess::everyControlIsNamed()
{
    QFETCH(WindowMaker, make);
    AppWorld world;
    ScriptedDialogs dialogs;
    const std::unique_ptr<QWidget> made = make(world);
    QWidget* window = Looked(world, made);
    window->show();
    QCOMPARE(UnnamedControls(window).join(u", "_s), QString());
}

// Each window in both skins, the whole screen saved to VELAMO_SHOTS_DIR as
// "app_<row>_skin<n>.png" (run under Xvfb at 1366x768).
void TestAppAccess::screenshots()
{
    SKIP_WITHOUT_SHOTS_DIR();
    QFETCH(WindowMaker, make);
    AppWorld world;
    ScriptedDialogs dialogs;
    const std::unique_ptr<QWidget> made = make(world);
    QWidget* window = Looked(world, made);
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        QSKIP("the window shows only with its page");
    auto* main = qobject_cast<TFormMain*>(window);
    // The main window switches its pictures with the skin, as its footer's switch does.
    const Shots::SkinSwitch switchSkin =
        main ? Shots::SkinSwitch([main](int skin) { main->SkinClick(skin); }) : Skin::ApplySkin;
    const Shots shots(u"app"_s);
    const QString row = QString::fromUtf8(QTest::currentDataTag());
    QVERIFY(shots.screenInBothSkins(row, switchSkin));
    if (main) {
        // The second feature page, then the other layout of the task list.
        main->findChild<QAbstractButton*>(u"TabAssistant"_s)->click();
        QVERIFY(shots.screenInBothSkins(row + u"_结婚助手"_s, switchSkin));
        QTest::mouseClick(main->findChild<QWidget*>(u"ImageEar"_s), Qt::LeftButton);
        QVERIFY(shots.screenInBothSkins(row + u"_耳朵"_s, switchSkin));
    }
    window->hide();
}

QTEST_MAIN(TestAppAccess)
#include "tst_appaccess.moc"
