// From "登录" to the main window, with the real transport, login window and login sync against
// velamo-server on loopback, for an account whose local data match the portal's copy (the
// digest query answers, nothing is fetched or posted). The transport's session is open before
// the click, as it is by the time a person has typed a name and password.
#include "E2eSupport.h"
#include "app/login/TFormLogin.h"
#include "app/main/RealHooks.h"
#include "app/main/TFormMain.h"
#include "base/Settings.h"
#include "net/PortalUrls.h"
#include "store/DataModule.h"
#include "sync/SyncFlows.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

struct LoginRun
{
    bool loggedIn = false;
    double seconds = 0;
};

// One start of the program up to its main window; the main window then ends through
// "退出(&X)" (no upload) unless uploadAtClose, which stores the local data on the portal.
LoginRun runLogin(bool uploadAtClose)
{
    LoginSession session;
    TDataModuleRudp transport;
    TDataModule1 data;
    TMessageDispatcher dispatcher(transport, session);
    MainHooks hooks = RealHooks(data, transport, dispatcher, session);
    hooks.quit = [] {};
    hooks.openGuide = {};
    TFormMain window(data, session, hooks);
    ConnectServerMessages(dispatcher, session, window);
    if (!QTest::qWaitFor([&] { return transport.isConnected(); }, 5000))
        return {};

    QElapsedTimer clock;
    QTimer::singleShot(0, &window, [&clock] {
        auto* login = qobject_cast<TFormLogin*>(QApplication::activeModalWidget());
        if (!login)
            return;
        login->UserName->setCurrentText(QStringLiteral("demo"));
        login->UserPass->setText(QStringLiteral("demo"));
        clock.start();
        QTest::mouseClick(login->BtnLogin, Qt::LeftButton);
    });
    QTimer::singleShot(20000, &window, [] {
        if (auto* login = qobject_cast<TFormLogin*>(QApplication::activeModalWidget()))
            login->reject();
    });
    LoginRun run;
    run.loggedIn = window.FormCreate();
    run.seconds = double(clock.nsecsElapsed()) / 1e9;
    if (run.loggedIn && uploadAtClose)
        CloseTimeUpload(data.database(), dispatcher, session);
    window.ActionExitExecute();
    return run;
}

void BM_LoginToMainWindow(benchmark::State& state)
{
    TestServer server;
    QTemporaryDir accounts;
    if (!server.start()) {
        state.SkipWithError("velamo-server did not start");
        return;
    }
    Settings settings = AppSettings();
    settings.programDir = QStringLiteral(VELAMO_BIN_DIR);
    settings.accountDir = accounts.path();
    SetAppSettings(settings);
    // The first login makes the account file; its close stores the data on the portal.
    if (!runLogin(true).loggedIn) {
        state.SkipWithError("the first login failed");
        return;
    }
    for (auto _ : state) {
        const LoginRun run = runLogin(false);
        if (!run.loggedIn) {
            state.SkipWithError("login failed");
            return;
        }
        state.SetIterationTime(run.seconds);
    }
}
BENCHMARK(BM_LoginToMainWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
