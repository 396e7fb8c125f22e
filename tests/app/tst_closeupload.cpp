// The main window against a real velamo-server: the real login opens it, and at close the local
// data reach the portal, UPLOAD_SUCCESS records it, LOGOUT goes out, and the program ends on the
// second pass.
#include "E2eSupport.h"
#include "FakePortal.h"
#include "MainFixture.h"
#include "app/login/TFormLogin.h"
#include "app/main/RealHooks.h"
#include "net/Http.h"
#include "store/Transaction.h"
#include "sync/SyncBase.h"
#include "sync/SyncFlows.h"
#include "tasks/TaskPane.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

using namespace Qt::StringLiterals;

class TestCloseUpload : public QObject
{
    Q_OBJECT

private slots:
    void realLoginOpensTheWindow();
    void closeUploadsChangedData();
    void closeWithPortalUnreachable();
    void exitEndsAtOnceThroughTheRealQuit();
    void mergeNoticeNamedOnceInTheStatusLine();

private:
    static void logIn(TestClient& client);
    static void closeAndFinish(MainFixture& f);
};

void TestCloseUpload::logIn(TestClient& client)
{
    QCOMPARE(client.login(u"demo"_s, u"demo"_s), u"0"_s);
    const std::optional<TXMLClientReceive> response = client.last(u"LOGIN_RESP"_s);
    QVERIFY(response);
    client.session.setUserName(u"demo"_s);
    client.session.setCid(client.cid);
    client.session.setSyncSetUrl(response->GetValue(u"syn_set"_s));
    client.session.setSyncGetUrl(response->GetValue(u"syn_get"_s));
    QVERIFY(!client.session.syncSetUrl().isEmpty());
}

void TestCloseUpload::closeAndFinish(MainFixture& f)
{
    QVERIFY(!f.window->close());
    QVERIFY(f.window->isHidden());
    auto* finalClose = f.window->findChild<QTimer*>(u"TimerFinalClose"_s);
    QVERIFY(finalClose->isActive());
    finalClose->setInterval(1);
    finalClose->start();
    QTRY_COMPARE(f.quits, 1);
}

void TestCloseUpload::realLoginOpensTheWindow()
{
    MainFixture f;
    TestServer server;
    QVERIFY(server.start());
    TDataModuleRudp transport;
    TMessageDispatcher dispatcher(transport, f.session);
    MainHooks hooks = RealHooks(f.data, transport, dispatcher, f.session);
    hooks.openGuide = {}; // a new account would be led through the wizard, modally
    int quits = 0;
    hooks.quit = [&quits] { ++quits; };
    TFormMain window(f.data, f.session, hooks);
    ConnectServerMessages(dispatcher, f.session, window);

    // The user types the demo account into the login window; a login that never ends is
    // cancelled so the test stops by itself.
    QTimer::singleShot(0, &window, [] {
        auto* login = qobject_cast<TFormLogin*>(QApplication::activeModalWidget());
        QVERIFY(login);
        login->UserName->setCurrentText(u"demo"_s);
        login->UserPass->setText(u"demo"_s);
        QTest::mouseClick(login->BtnLogin, Qt::LeftButton);
    });
    QTimer::singleShot(30000, &window, [] {
        if (auto* login = qobject_cast<TFormLogin*>(QApplication::activeModalWidget()))
            login->reject();
    });
    QVERIFY(window.FormCreate());
    window.show();
    QCOMPARE(window.windowTitle(), u"Velamo-demo(上海)"_s);
    QVERIFY(window.taskPane()->model()->isOpen());
    QVERIFY(f.data.databaseFile().endsWith(TDataModule1::UserDatabaseName(u"demo"_s) + u".ini"_s));

    // The profile request was answered: the server's nickname arrived.
    QTRY_VERIFY(!f.session.nickname().isEmpty());

    QVERIFY(!window.close());
    auto* finalClose = window.findChild<QTimer*>(u"TimerFinalClose"_s);
    finalClose->setInterval(1);
    finalClose->start();
    QTRY_COMPARE(quits, 1);
}

void TestCloseUpload::closeUploadsChangedData()
{
    MainFixture f;
    TestServer server;
    QVERIFY(server.start());
    TestClient client;
    logIn(client);
    f.hooks.closeUpload = [&](TFormMain&) {
        CloseTimeUpload(f.data.database(), client.dispatcher, client.session);
    };
    f.prepare = [&] {
        f.exec(u"INSERT INTO TASK (ID, NAME, ITEM_ID, DEFINE_ID, FACT) VALUES (1, '预订酒店', 30, "
               "1, 120000000)"_s);
        f.exec(u"INSERT INTO PARAM VALUES ('UPLOAD_SUCCESS', '0')"_s);
    };
    f.create();
    f.window->show();
    QCOMPARE(HttpGet(SyncSession::of(client.session).digestUrl()), u"NULL"_s);

    closeAndFinish(f);
    QCOMPARE(
        f.value(u"SELECT PARAM_VALUE FROM PARAM WHERE PARAM_NAME = 'UPLOAD_SUCCESS'"_s).toString(),
        u"1"_s);
    // LOGOUT was queued at the close and the server has acknowledged it; it ended the session,
    // so the portal's copy is read through a new one.
    QTRY_COMPARE(client.transport.queueLength(), 0);
    TestClient next;
    logIn(next);
    const PortalDigest portal =
        PortalDigest::parse(HttpGet(SyncSession::of(next.session).digestUrl()));
    QVERIFY(portal.matches(LocalDocument::build(f.data.database(), next.cid).digest));
}

void TestCloseUpload::closeWithPortalUnreachable()
{
    MainFixture f;
    TestServer server;
    QVERIFY(server.start());
    TestClient client;
    logIn(client);
    f.hooks.closeUpload = [&](TFormMain&) {
        CloseTimeUpload(f.data.database(), client.dispatcher, client.session);
    };
    f.prepare = [&] { f.exec(u"INSERT INTO PARAM VALUES ('UPLOAD_SUCCESS', '1')"_s); };
    f.create();
    f.window->show();
    // The portal goes away; the close still ends the program, and the next login keeps the data.
    Settings settings = AppSettings();
    settings.portalBaseUrl = u"http://127.0.0.1:1"_s;
    settings.httpTimeoutMs = 2000;
    SetAppSettings(settings);
    closeAndFinish(f);
    QCOMPARE(
        f.value(u"SELECT PARAM_VALUE FROM PARAM WHERE PARAM_NAME = 'UPLOAD_SUCCESS'"_s).toString(),
        u"0"_s);
}

// "退出(&X)" through the program's own quit: the application closes its windows on the way
// out, and the main window must let itself go without the digest query, the upload or LOGOUT.
void TestCloseUpload::exitEndsAtOnceThroughTheRealQuit()
{
    MainFixture f;
    FakePortal portal; // records every request
    portal.answer(u"/cli/syncc.php"_s, 200, "NULL");
    portal.answer(u"/sync/set"_s, 200, "success");
    QUdpSocket silentServer; // a message server that never answers: LOGOUT would stay queued
    QVERIFY(silentServer.bind(QHostAddress::LocalHost, 0));
    Settings settings = AppSettings();
    settings.portalBaseUrl = portal.baseUrl();
    settings.serverAddress = u"127.0.0.1"_s;
    settings.serverPort = silentServer.localPort();
    SetAppSettings(settings);
    f.session.setSyncSetUrl(portal.baseUrl() + u"/sync/set"_s);
    f.prepare = [&] { f.exec(u"INSERT INTO PARAM VALUES ('UPLOAD_SUCCESS', '0')"_s); };

    TDataModuleRudp transport;
    TMessageDispatcher dispatcher(transport, f.session);
    MainHooks hooks = RealHooks(f.data, transport, dispatcher, f.session);
    hooks.openGuide = {};        // a new account would be led through the wizard, modally
    hooks.login = f.hooks.login; // the account database without a server
    TFormMain window(f.data, f.session, hooks);
    QVERIFY(window.FormCreate());
    window.show();
    const int queued = transport.queueLength(); // the profile request, unanswered

    QTimer::singleShot(0, &window,
                       [&window] { window.findChild<QAction*>(u"ActionExit"_s)->trigger(); });
    QTimer::singleShot(20000, &window, [] { QCoreApplication::exit(1); }); // never hang
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(window.isHidden());
    // The start fetched the guests' replies; the exit itself asks the portal nothing.
    QStringList calls = portal.calls();
    calls.removeIf([](const QString& call) { return call.contains(u"/cli/replies.php"_s); });
    QCOMPARE(calls, QStringList());
    QCOMPARE(transport.queueLength(), queued);
    QCOMPARE(
        f.value(u"SELECT PARAM_VALUE FROM PARAM WHERE PARAM_NAME = 'UPLOAD_SUCCESS'"_s).toString(),
        u"0"_s);
}

// A merge at the last close (or at this login) found rows changed on both computers: the main
// window names them in page 0's status line at its start, and only at this start.
void TestCloseUpload::mergeNoticeNamedOnceInTheStatusLine()
{
    MainFixture f;
    f.prepare = [&] {
        Transaction transaction(f.data.database());
        AddMergeNotice(f.data.database(), {u"宾客“王芳”"_s, u"任务“订酒店”"_s});
        transaction.commit();
    };
    f.create();
    QVERIFY(f.created);
    f.window->show();
    auto* status = f.window->findChild<QLabel*>(u"PanelStatusFlow"_s);
    QVERIFY(status->isVisible());
    QCOMPARE(status->text().trimmed(),
             u"已合并另一台电脑上的修改；两边都改过的记录：宾客“王芳”、任务“订酒店”"_s);
    QVERIFY(TakeMergeNotice(f.data.database()).isEmpty());
}

QTEST_MAIN(TestCloseUpload)
#include "tst_closeupload.moc"
