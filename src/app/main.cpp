#include "DataModule.h"
#include "Dispatcher.h"
#include "Http.h"
#include "RestoreAction.h"
#include "Rudp.h"
#include "Settings.h"
#include "SyncFlows.h"
#include "TFormLogin.h"
#include "TFormMain.h"
#include "TaskPane.h"
#include "TaskScheduleReport.h"

#include <QApplication>

using namespace Qt::StringLiterals;

namespace {
// The program's own answers to what the main window asks.
MainHooks RealHooks(TDataModule1& data, TDataModuleRudp& transport, TMessageDispatcher& dispatcher)
{
    MainHooks hooks;
    hooks.login = [&](TFormMain& window) {
        // The login window lives for the run: it answers every later LOGIN_RESP too.
        auto* login = new TFormLogin(transport, dispatcher, data, &window);
        return login->exec() == QDialog::Accepted;
    };
    hooks.closeUpload = [&](TFormMain&) { CloseTimeUpload(data.database(), dispatcher); };
    hooks.restore = [&](TFormMain& window) {
        RestoreOnDemand(data.database(), [&window] { window.ReloadTasks(); });
    };
    hooks.sendRequest = [&dispatcher](const QString& request) { dispatcher.SendRequest(request); };
    hooks.httpGet = [](const QString& url) { return HttpGet(url); };
    hooks.print = [&data](TFormMain& window) {
        const std::optional<int> status = window.taskPane()->model()->statusFilter();
        const TaskFilter filter = !status        ? TaskFilter::All
                                  : *status == 1 ? TaskFilter::Done
                                                 : TaskFilter::Open;
        TaskScheduleReport::preview(data.database(), filter, &window);
    };
    hooks.quit = [] { QCoreApplication::quit(); };
    return hooks;
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Velamo"_s);
    InitSettings();

    TDataModuleRudp transport;
    TDataModule1 data;
    TMessageDispatcher dispatcher(transport);
    TFormMain window(data, RealHooks(data, transport, dispatcher));
    QObject::connect(&dispatcher, &TMessageDispatcher::heartbeatResponse, &window,
                     qOverload<const TXMLClientReceive&>(&TFormMain::ApplyHeartbeatRule));
    QObject::connect(&dispatcher, &TMessageDispatcher::pushReceived, &window,
                     qOverload<const TXMLClientReceive&>(&TFormMain::ShowPushMessage));
    if (!window.FormCreate())
        return 0;
    window.show();
    return QApplication::exec();
}
