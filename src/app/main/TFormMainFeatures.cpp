#include "app/main/TFormMain.h"

#include "app/main/FeaturePage.h"
#include "net/PortalUrls.h"
#include "tasks/TaskRules.h"
#include "widgets/ActionGuard.h"
#include "widgets/Shell.h"
#include "widgets/Skin.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// The portal page a feature opens in the user's browser; empty for the program's own windows.
QString PortalPage(Feature feature)
{
    switch (feature) {
    case Feature::Announcement:
        return u"/weddingzone/index.php"_s;
    case Feature::Album:
        return u"/album/"_s;
    case Feature::Invitation:
        return u"/card/"_s;
    case Feature::Forum:
        return u"/bbs/?source=soft"_s;
    default:
        return {};
    }
}

} // namespace

void TFormMain::OpenFeature(Feature feature)
{
    // Portal pages open in the user's browser; the others are windows of the program.
    if (const QString page = PortalPage(feature); !page.isEmpty()) {
        OpenPortalLink(PortalUrl(page));
        return;
    }
    // A window that cannot read its data says why and stays closed; the main window goes on.
    if (feature == Feature::Guide) {
        if (m_hooks.openGuide)
            RunGuarded([this] { m_hooks.openGuide(*this); });
        return;
    }
    if (m_hooks.openFeature)
        RunGuarded([&] { m_hooks.openFeature(*this, feature); });
}

void TFormMain::SelectPage(int page)
{
    m_pages->setCurrentIndex(page);
    // The caption panel of the shown page is drawn plain, the other two with their gradient.
    for (int tab = 0; tab < 3; ++tab) {
        m_tabs[tab]->setProperty("current", tab == page);
        Skin::RefreshSkin(m_tabs[tab]);
    }
}

void TFormMain::ShowFeatureHint(Feature feature)
{
    if (feature == Feature::None) {
        m_status[0]->hide();
        m_status[1]->hide();
        return;
    }
    m_status[0]->show();
    m_status[1]->show();
    m_status[FeaturePage::pageOf(feature)]->setText(FeatureInfo(feature).hint);
}

void TFormMain::onTaskWindowRequested(TaskAction action)
{
    switch (action) {
    case TaskAction::SelectDate:
        OpenFeature(Feature::Days);
        break;
    case TaskAction::Desk:
        ActionDeskExecute();
        break;
    case TaskAction::Cash:
        OpenFeature(Feature::Cash);
        break;
    case TaskAction::Guest:
        OpenFeature(Feature::Guests);
        break;
    case TaskAction::Budget:
    case TaskAction::Dispatch:
        // Opened once the grid's click has finished.
        m_deferredFeature = action == TaskAction::Budget ? Feature::Budget : Feature::Dispatch;
        m_timerDeferredOpen->start();
        break;
    case TaskAction::Portal:
    case TaskAction::None:
        break;
    }
}
