#include "TFormMain.h"

#include "ActionGuard.h"
#include "FeaturePage.h"
#include "Shell.h"
#include "Skin.h"
#include "TaskRules.h"
#include "net/PortalUrls.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

using namespace Qt::StringLiterals;

void TFormMain::OpenFeature(int feature)
{
    // Portal pages open in the user's browser; the others are windows of the program.
    static const QHash<int, QString> portalPages = {{7, u"/weddingzone/index.php"_s},
                                                    {13, u"/album/"_s},
                                                    {14, u"/card/"_s},
                                                    {15, u"/bbs/?source=soft"_s}};
    if (portalPages.contains(feature)) {
        OpenPortalLink(PortalUrl(portalPages.value(feature)));
        return;
    }
    // A window that cannot read its data says why and stays closed; the main window goes on.
    if (feature == 1) {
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

void TFormMain::ShowFeatureHint(int feature)
{
    if (feature == 0) {
        m_status[0]->hide();
        m_status[1]->hide();
        return;
    }
    m_status[0]->show();
    m_status[1]->show();
    m_status[feature <= 8 ? 0 : 1]->setText(FeatureInfo(feature).hint);
}

void TFormMain::onTaskWindowRequested(TaskAction action)
{
    switch (action) {
    case TaskAction::SelectDate:
        OpenFeature(11);
        break;
    case TaskAction::Desk:
        ActionDeskExecute();
        break;
    case TaskAction::Cash:
        OpenFeature(10);
        break;
    case TaskAction::Guest:
        OpenFeature(9);
        break;
    case TaskAction::Budget:
    case TaskAction::Dispatch:
        // Opened once the grid's click has finished.
        m_deferredFeature = action == TaskAction::Budget ? 3 : 5;
        m_timerDeferredOpen->start();
        break;
    case TaskAction::Portal:
    case TaskAction::None:
        break;
    }
}
