/*
 * Builds the menu bar and carries out its plain commands. addAction wraps a member slot in a named
 * QAction, and addFeatureAction routes a trigger to OpenFeature. buildMenu lays out four menus and
 * one bare entry on the bar itself. The handlers below open portal or shop links, the about dialog
 * and the backup dialog, or hand work to the installed hooks.
 */
#include "app/main/TFormMain.h"

#include "base/TextHelpers.h"
#include "community/About.h"
#include "net/Htep.h"
#include "net/PortalUrls.h"
#include "store/DataModule.h"
#include "widgets/ActionGuard.h"
#include "widgets/Shell.h"
#include "widgets/TFormBackups.h"

#include <QAction>
#include <QMenuBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

// A null menu leaves the action unattached, so the caller can place it elsewhere, as the shop
// entry on the bar.
QAction* TFormMain::addAction(QMenu* menu, const QString& name, const QString& text,
                              void (TFormMain::*slot)())
{
    auto* action = new QAction(text, this);
    action->setObjectName(name);
    connect(action, &QAction::triggered, this, slot);
    if (menu)
        menu->addAction(action);
    return action;
}

QAction* TFormMain::addFeatureAction(QMenu* menu, const QString& name, const QString& text,
                                     Feature feature)
{
    // Items that appear in two menus share one action.
    QAction* action = findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
    // The lookup is by object name among direct children, so a repeated name adds the first action
    // again and its own text and feature are ignored.
    if (!action) {
        action = new QAction(text, this);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, [this, feature] { OpenFeature(feature); });
    }
    menu->addAction(action);
    return action;
}

void TFormMain::buildMenu()
{
    QMenuBar* bar = menuBar();
    // The letter after & in each title is that item's keyboard accelerator within its menu.
    QMenu* system = bar->addMenu(u"系统(&Y)"_s);
    addAction(system, u"ActionPrint"_s, u"打印结婚事项进度安排表(&Z)"_s,
              &TFormMain::ActionPrintExecute);
    addAction(system, u"ActionChangePass"_s, u"修改密码(&Y)"_s,
              &TFormMain::ActionChangePassExecute);
    addAction(system, u"ActionBackups"_s, u"恢复备份(&B)"_s, &TFormMain::ActionBackupsExecute);
    addAction(system, u"ActionExit"_s, u"退出(&X)"_s, &TFormMain::ActionExitExecute);

    QMenu* flow = bar->addMenu(u"结婚流程(&V)"_s);
    addFeatureAction(flow, u"ActionGuide"_s, u"结婚向导(&V)"_s, Feature::Guide);
    addFeatureAction(flow, u"ActionTask"_s, u"结婚事项管理(&Y)"_s, Feature::Tasks);
    addFeatureAction(flow, u"ActionBudget"_s, u"结婚预算管理(&Z)"_s, Feature::Budget);
    addFeatureAction(flow, u"ActionPerson"_s, u"筹备人员管理(&W)"_s, Feature::Preparers);
    addFeatureAction(flow, u"ActionDispatch"_s, u"筹备人员分工(&X)"_s, Feature::Dispatch);
    addFeatureAction(flow, u"ActionChat"_s, u"在线交流(&U)"_s, Feature::Chat);
    addFeatureAction(flow, u"ActionZone"_s, u"结婚告白(&T)"_s, Feature::Announcement);
    addFeatureAction(flow, u"ActionQuery"_s, u"商家查询(&S)"_s, Feature::Shops);

    QMenu* helper = bar->addMenu(u"结婚助手(&W)"_s);
    addFeatureAction(helper, u"ActionGuest"_s, u"客人管理(&Y)"_s, Feature::Guests);
    addFeatureAction(helper, u"ActionCash"_s, u"红包记账(&W)"_s, Feature::Cash);
    addFeatureAction(helper, u"ActionSelectDay"_s, u"选择吉日(&V)"_s, Feature::Days);
    addFeatureAction(helper, u"ActionDesk"_s, u"座次安排(&Z)"_s, Feature::Seating);
    // The merchant search appears in both menus; the second item has its own accelerator.
    auto* query = new QAction(u"商家查询(&T)"_s, this);
    query->setObjectName(u"ActionQueryAssistant"_s);
    connect(query, &QAction::triggered, this, [this] { OpenFeature(Feature::Shops); });
    helper->addAction(query);
    addFeatureAction(helper, u"ActionPhoto"_s, u"婚礼相册(&U)"_s, Feature::Album);
    addFeatureAction(helper, u"ActionXiTie"_s, u"电子喜帖(&X)"_s, Feature::Invitation);
    addFeatureAction(helper, u"ActionBbs"_s, u"婚礼论坛(&R)"_s, Feature::Forum);
    addFeatureAction(helper, u"ActionSignIn"_s, u"婚礼签到(&D)"_s, Feature::SignIn);
    // The separator sets the data restore apart from the feature items above it.
    helper->addSeparator();
    addAction(helper, u"ActionRestore"_s, u"数据恢复(&Q)"_s, &TFormMain::ActionRestoreExecute);

    // "婚礼购物(&Z)" is an entry of its own that acts when chosen.
    QAction* shop =
        addAction(nullptr, u"ActionShop"_s, u"婚礼购物(&Z)"_s, &TFormMain::ActionShopExecute);
    bar->addAction(shop);

    QMenu* help = bar->addMenu(u"帮助(&X)"_s);
    addAction(help, u"ActionHome"_s, u"Corvana(&Y)"_s, &TFormMain::ActionHomeExecute);
    addAction(help, u"ActionAbout"_s, u"关于(&Z)..."_s, &TFormMain::ActionAboutExecute);

    // The arrow Qt shows when the window is too narrow for every menu has no text of its own.
    if (auto* more = bar->findChild<QToolButton*>(u"qt_menubar_ext_button"_s))
        more->setAccessibleName(u"更多菜单"_s);
}

void TFormMain::ActionPrintExecute()
{
    if (m_hooks.print)
        RunGuarded([this] { m_hooks.print(*this); });
}

void TFormMain::ActionChangePassExecute()
{
    // The user name is URL-encoded and appended after the n= parameter, so the portal page
    // receives the account whose password is to change.
    OpenUrl(PortalUrl(u"/member/chgpswd.php?f=client&n="_s) +
            UrlEncode(m_session.userName(), true));
}

void TFormMain::ActionShopExecute()
{
    OpenUrl(ShopUrl(u"/"_s));
}

void TFormMain::ActionHomeExecute()
{
    OpenPortalLink(PortalUrl(QString()));
}

void TFormMain::ActionAboutExecute()
{
    // The about dialog is created on first use as a direct child of the window and found again on
    // later calls; exec shows it modally.
    auto* about = findChild<TFormAbout*>(QString(), Qt::FindDirectChildrenOnly);
    if (!about)
        about = new TFormAbout(this);
    about->exec();
}

void TFormMain::ActionRestoreExecute()
{
    if (m_hooks.restore)
        m_hooks.restore(*this);
}

void TFormMain::ActionBackupsExecute()
{
    RunGuarded([this] {
        // The dialog lives on the stack only for its modal exec; it is handed ReloadTasks as a
        // callback, and it runs through RunGuarded like the feature windows.
        TFormBackups backups(
            m_data.database(), [this] { ReloadTasks(); }, this);
        backups.exec();
    });
}

void TFormMain::ActionDeskExecute()
{
    // The task grid reaches the seating window through this same handler from
    // onTaskWindowRequested.
    OpenFeature(Feature::Seating);
}
