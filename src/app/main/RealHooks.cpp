/*
 * Wires the main window's hooks to the real login window, message dispatcher, HTTP, sync, reply
 * fetch and report code, then connects the dispatcher's server messages to the window. Every
 * lambda captures the modules by reference, so data, transport, dispatcher and session must
 * outlive the hooks and the window that holds them. RealHooks fills the network and sync hooks,
 * then passes the same struct to AddFeatureWindows for the window openers.
 */
#include "app/main/RealHooks.h"

#include "app/login/TFormLogin.h"
#include "app/main/FeatureWindows.h"
#include "app/main/TFormMain.h"
#include "community/CommunityWindows.h"
#include "guests/TFormNewReplies.h"
#include "net/Dispatcher.h"
#include "net/Http.h"
#include "net/LoginSession.h"
#include "net/Rudp.h"
#include "store/DataModule.h"
#include "sync/RestoreAction.h"
#include "sync/SyncFlows.h"
#include "tasks/TaskPane.h"
#include "tasks/TaskScheduleReport.h"
#include "widgets/ReportPreview.h"

#include <QCoreApplication>

MainHooks RealHooks(TDataModule1& data, TDataModuleRudp& transport, TMessageDispatcher& dispatcher,
                    LoginSession& session)
{
    MainHooks hooks;
    hooks.login = [&](TFormMain& window) {
        // The login window ends with the login; the dispatcher takes the cid of later answers.
        TFormLogin login(transport, dispatcher, session, data, &window);
        return login.exec() == QDialog::Accepted;
    };
    hooks.fetchReplies = [&data, &session](TFormMain&, QWidget* parent) {
        return ReplyWindows::FetchAndShow(data.database(), session.cid(), parent);
    };
    hooks.closeUpload = [&](TFormMain&) {
        // Replies that came since the last fetch travel with this upload to the partner.
        ReplyWindows::FetchAndShow(data.database(), session.cid(), nullptr);
        // The replies are fetched before the upload so they are part of it; with a null parent the
        // fetch shows no window.
        CloseTimeUpload(data.database(), dispatcher, session);
    };
    hooks.restore = [&](TFormMain& window) {
        RestoreOnDemand(data.database(), session, [&window] { window.ReloadTasks(); });
    };
    hooks.sendRequest = [&dispatcher](const TXMLClientSend& request) {
        dispatcher.SendRequest(request);
    };
    hooks.httpGet = [](const QString& url) { return HttpGet(url); };
    hooks.print = [&data](TFormMain& window) {
        // The pane's status filter picks what is printed: no filter prints every task, 1 the done
        // ones, any other value the open ones, so a filter of 0 gives TaskFilter::Open.
        const std::optional<int> status = window.taskPane()->model()->statusFilter();
        const TaskFilter filter = !status        ? TaskFilter::All
                                  : *status == 1 ? TaskFilter::Done
                                                 : TaskFilter::Open;
        ShowReportPreview(TaskScheduleReport::render(data.database(), filter), &window);
    };
    hooks.quit = [] { QCoreApplication::quit(); };
    // AddFeatureWindows sets only openFeature, openGuide, openTaskAdd and openPreparerPicker, none
    // of which the lambdas above touch.
    AddFeatureWindows(hooks, data);
    return hooks;
}

void ConnectServerMessages(TMessageDispatcher& dispatcher, LoginSession& session, TFormMain& window)
{
    QObject::connect(&dispatcher, &TMessageDispatcher::heartbeatResponse, &window,
                     &TFormMain::ApplyHeartbeatRule);
    // qOverload picks the overload that takes the received message, the one the signal matches.
    QObject::connect(&dispatcher, &TMessageDispatcher::pushReceived, &window,
                     qOverload<const TXMLClientReceive&>(&TFormMain::ShowPushMessage));
    // The chat, profile and merchant-search windows live beside the main window.
    auto* community = new CommunityWindows(SenderOf(dispatcher), session, &window);
    // The community object is a Qt child of the window, so it goes when the window goes; the
    // feature openers find it with findChild for the chat and shop features.
    community->Listen(dispatcher);
}
