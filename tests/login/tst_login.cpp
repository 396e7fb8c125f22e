/*
 * End-to-end tests of the login window: each test builds a Machine, which holds a session,
 * transport, data module, dispatcher and login form, against a TestServer started in init() and a
 * fresh temporary account folder. A test then types a name and password and checks the outcome
 * through the scripted dialogs, the account database file, user.ini, the session, the form's
 * timers and the finished signal count. Some tests swap in a FakePortal so sync calls can be
 * answered, failed or held. Others reset m_server and feed a hand-made LOGIN_RESP straight to the
 * form or dispatcher, so only that answer arrives. init() must install the URL opener, start the
 * server and set the account folder before a test builds its Machine; cleanup() undoes all three.
 */
#include "E2eSupport.h"
#include "FakePortal.h"
#include "ScriptedDialogs.h"
#include "app/login/TFormLogin.h"
#include "base/DebugLog.h"
#include "base/Gbk.h"
#include "base/Settings.h"
#include "net/Dispatcher.h"
#include "net/Htep.h"
#include "net/PortalUrls.h"
#include "net/Rudp.h"
#include "protocol/Codec.h"
#include "store/DataModule.h"
#include "store/Statement.h"
#include "sync/SynThread.h"
#include "sync/SyncFlows.h"
#include "widgets/Shell.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

using namespace Qt::StringLiterals;
using Kind = DialogService::Kind;

namespace {

// Upper bound for every QTRY wait and for finding the sync thread: 20 seconds, far above a normal
// login so only a hang trips it.
constexpr int kLoginTimeoutMs = 20000;

// One installation of the program: its transport, data module, dispatcher and login window.
struct Machine
{
    // Members are constructed in declaration order, so the dispatcher and form receive references
    // to a transport, session and data module that already exist; destruction runs in reverse, so
    // the form and dispatcher go before what they refer to.
    LoginSession session;
    TDataModuleRudp transport;
    TDataModule1 data;
    TMessageDispatcher dispatcher{transport, session};
    TFormLogin form{transport, dispatcher, session, data};
    // Counts QDialog::finished emissions: 1 means the window accepted or rejected, and 0 means it
    // is still open after the step under test.
    QSignalSpy finished{&form, &QDialog::finished};

    // The form is shown at once because isVisible() on a child such as PanelWaiting only returns
    // true once its window is shown.
    Machine() { form.show(); }

    // Drives the same path a user takes: fills the name combo's edit text and the password box,
    // then clicks the login button.
    void typeAndLogin(const QString& name, const QString& password)
    {
        form.UserName->setCurrentText(name);
        form.UserPass->setText(password);
        QTest::mouseClick(form.BtnLogin, Qt::LeftButton);
    }
    // Returns "missing" when no PARAM row exists, which tells an absent flag apart from a stored
    // "0"; the cancel and close tests rely on that.
    QString param(const QString& key)
    {
        Statement query(data.database(), u"SELECT PARAM_VALUE FROM PARAM WHERE PARAM_NAME = ?"_s);
        query.bind(key).exec();
        return query.next() ? query.text(0) : u"missing"_s;
    }
    // Runs arbitrary SQL on the account database; a temporary Statement executes it and is
    // discarded.
    void exec(const QString& sql) { Statement(data.database(), sql).exec(); }
    // Ordered by ID so that comparisons against an expected list do not depend on the database's
    // row order.
    QStringList guests()
    {
        Statement query(data.database(), u"SELECT NAME FROM GUEST ORDER BY ID"_s);
        query.exec();
        QStringList names;
        while (query.next())
            names << query.text(0);
        return names;
    }
};

// Maps a login name to its database path through the data module's own two functions, so the tests
// predict the exact file the form creates; "demo " and "demo" give different files.
QString accountFile(const QString& name)
{
    return TDataModule1::UserDatabaseFile(TDataModule1::UserDatabaseName(name));
}

// A LOGIN_RESP as the server would send it.
TXMLClientReceive loginResponse(const QList<std::pair<QString, QString>>& paras,
                                const QString& cid = u"CID-X"_s)
{
    // The answer is built as an outgoing message, rendered to text by RequestText and parsed back
    // into a received message, so the form gets an object that went through the same text form as
    // a network answer.
    TXMLClientSend answer(u"LOGIN_RESP"_s);
    for (const auto& [name, value] : paras)
        answer.AddPara(name, value);
    answer.SetCid(cid);
    return TXMLClientReceive(RequestText(answer, 1));
}

// The login sync the window runs now, once it has started (it is the window's child until it
// is let go).
TSynThread* currentSync(TFormLogin& form)
{
    // Polls up to kLoginTimeoutMs for a TSynThread among the form's descendants; returns nullptr
    // on timeout, which the callers turn into a failure with QVERIFY.
    if (!QTest::qWaitFor([&form] { return form.findChild<TSynThread*>() != nullptr; },
                         kLoginTimeoutMs))
        return nullptr;
    return form.findChild<TSynThread*>();
}

// Closes the registration window as soon as it shows modally.
void closeRegistrationWhenShown(QObject* owner)
{
    // Parented to owner so that it is deleted with the owner if the registration window never
    // appears. It polls every 20 ms because the link handler shows the window modally and does not
    // return until it closes; the timer still fires inside that nested event loop. After one close
    // it deletes itself.
    auto* timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, owner, [timer] {
        if (QWidget* modal = QApplication::activeModalWidget();
            modal && modal->objectName() == u"FormReg"_s) {
            modal->close();
            timer->deleteLater();
        }
    });
    timer->start(20);
}

} // namespace

// QtTest calls init() before and cleanup() after every test function, and once per data row for
// the data-driven ones, so each run gets its own server, account folder and opener list.
class TestLogin : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstLoginOfNewAccount();
    void secondMachineRestoresWhatFirstPosted();
    void uploadFlagZeroKeepsLocalData();
    void emptyFieldsRefused_data();
    void emptyFieldsRefused();
    void links();
    void serverResultCodes_data();
    void serverResultCodes();
    void answerCodes_data();
    void answerCodes();
    void laterAnswerIgnoredButCidTaken();
    void trailingBlankNamesAnotherFile();
    void fallbackWhenUdpSilent();
    void syncFailureDropsNewFile();
    void damagedDatabase_data();
    void damagedDatabase();
    void watchdog_data();
    void watchdog();
    void cancelKeepsFileAndIgnoresThread();
    void closingEndsSync();
    void udpAnswerWinsWhileFallbackWaits();
    void refusingPortalReportsAtOnce();
    void exitWaitsForAbandonedSync();
    void namesFileFailureIsReported();

private:
    // Replaces the running server with a new one; adjust edits the configuration before start, for
    // example a minimum tool version or a public URL.
    void startServer(const std::function<void(ServerConfig&)>& adjust = {});
    // The portal of the server replaced by the fake one (syn_get, syn_set and the digest).
    void useFakePortal();
    void newMachineFolder();

    // The live test server; tests that reset it make sure no real answer reaches the form.
    std::unique_ptr<TestServer> m_server;
    // Set only by useFakePortal(); null otherwise.
    std::unique_ptr<FakePortal> m_portal;
    // The current account folder; replacing it deletes the previous folder, since QTemporaryDir
    // removes its directory when destroyed by default.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Every URL the program asked to open, in order; the tests compare it to the expected forget,
    // download or empty list.
    QStringList m_opened;
};

// Order: the opener first, so nothing opened during start-up is lost, then the server, then the
// account folder the Machine will use.
void TestLogin::init()
{
    m_opened.clear();
    SetUrlOpener([this](const QString& url) { m_opened << url; });
    startServer();
    newMachineFolder();
}

// The opener is cleared first because its lambda captures this and must not run after the test
// ends.
void TestLogin::cleanup()
{
    SetUrlOpener({});
    m_server.reset();
    m_portal.reset();
    m_dir.reset();
}

void TestLogin::startServer(const std::function<void(ServerConfig&)>& adjust)
{
    m_server = std::make_unique<TestServer>();
    QVERIFY(m_server->start(adjust));
}

// Points both sides at the fake portal: the server's publicUrl, which the server's answers are
// expected to carry as syn_get and syn_set, and the client's portalBaseUrl for its own portal
// calls.
void TestLogin::useFakePortal()
{
    m_portal = std::make_unique<FakePortal>();
    const QString base = m_portal->baseUrl();
    startServer([base](ServerConfig& config) { config.publicUrl = base; });
    Settings settings = AppSettings();
    settings.portalBaseUrl = base;
    SetAppSettings(settings);
}

// A fresh account folder stands for another installation: program files still come from
// VELAMO_BIN_DIR, but no account database or user.ini carries over.
void TestLogin::newMachineFolder()
{
    m_dir = std::make_unique<QTemporaryDir>();
    Settings settings = AppSettings();
    settings.programDir = qEnvironmentVariable("VELAMO_BIN_DIR");
    settings.accountDir = m_dir->path();
    SetAppSettings(settings);
}

// Traces are collected through the debug sink; the sink is removed right after the wait so nothing
// writes into the local list once assertions start.
void TestLogin::firstLoginOfNewAccount()
{
    ScriptedDialogs dialogs;
    QStringList traces;
    SetDebugSink([&traces](const QString& text) { traces << text; });
    Machine machine;
    machine.typeAndLogin(u"demo"_s, u"demo"_s);
    // Checked right after the click, before any answer: the waiting panel shows while the request
    // is in flight.
    QVERIFY(machine.form.PanelWaiting->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(machine.finished.count(), 1, kLoginTimeoutMs);
    SetDebugSink(nullptr);

    QCOMPARE(machine.form.result(), int(QDialog::Accepted));
    QVERIFY(QFile::exists(accountFile(u"demo"_s)));
    QCOMPARE(machine.param(u"UPLOAD_SUCCESS"_s), u"0"_s);
    QVERIFY(machine.data.isOpen());
    QCOMPARE(machine.session.userName(), u"demo"_s);
    QCOMPARE(machine.session.location(), u"上海"_s);
    QVERIFY(!machine.session.cid().isEmpty());
    QVERIFY(machine.session.syncGetUrl().endsWith(u"/cli/synget.php"_s));
    QVERIFY(!machine.form.TimerWaitAnimation.isActive() &&
            !machine.form.TimerSyncWatchdog.isActive());
    // user.ini keeps one login name per line with CRLF endings; a first login of "demo" writes
    // exactly "demo\r\n".
    QFile names(AccountFile(u"user.ini"_s));
    QVERIFY(names.open(QIODevice::ReadOnly));
    QCOMPARE(names.readAll(), QByteArray("demo\r\n"));
    // Only the presence of each trace is checked, not their order.
    for (const QString& trace : {u"send request"_s, u"rece response"_s, u"begin gen db"_s,
                                 u"end gen db"_s, u"begin synthread"_s, u"end synthread"_s})
        QVERIFY2(traces.contains(trace), qPrintable(trace));
    QVERIFY(dialogs.shown().isEmpty());
}

// Round trip across installations: the first machine adds a guest and uploads at close, which sets
// UPLOAD_SUCCESS to "1". A new folder then forces the second machine to restore from the server.
// The restored copy's flag reads "0" again.
void TestLogin::secondMachineRestoresWhatFirstPosted()
{
    ScriptedDialogs dialogs;
    {
        // The inner scope destroys the first Machine, and with it the open database, before the
        // folder is replaced.
        Machine first;
        first.typeAndLogin(u"li ming"_s, u"secret"_s);
        QTRY_COMPARE_WITH_TIMEOUT(first.finished.count(), 1, kLoginTimeoutMs);
        first.exec(u"INSERT INTO GUEST (ID, NAME) VALUES (1, '王阿姨')"_s);
        QVERIFY(CloseTimeUpload(first.data.database(), first.dispatcher, first.session));
        QCOMPARE(first.param(u"UPLOAD_SUCCESS"_s), u"1"_s);
    }
    newMachineFolder();
    Machine second;
    second.typeAndLogin(u"li ming"_s, u"secret"_s);
    QTRY_COMPARE_WITH_TIMEOUT(second.finished.count(), 1, kLoginTimeoutMs);
    QCOMPARE(second.form.result(), int(QDialog::Accepted));
    QCOMPARE(second.guests(), QStringList{u"王阿姨"_s});
    QCOMPARE(second.param(u"UPLOAD_SUCCESS"_s), u"0"_s);
}

// Guest 1 is uploaded, then the flag is forced back to "0" and guest 2 is added locally only. The
// next login must keep the local file, with both rows, instead of replacing it by the server copy
// that holds only guest 1.
void TestLogin::uploadFlagZeroKeepsLocalData()
{
    ScriptedDialogs dialogs;
    {
        Machine machine;
        machine.typeAndLogin(u"demo"_s, u"demo"_s);
        QTRY_COMPARE_WITH_TIMEOUT(machine.finished.count(), 1, kLoginTimeoutMs);
        machine.exec(u"INSERT INTO GUEST (ID, NAME) VALUES (1, '上传的')"_s);
        QVERIFY(CloseTimeUpload(machine.data.database(), machine.dispatcher, machine.session));
        // The next run ends without its close-time upload: UPLOAD_SUCCESS stays "0".
        machine.exec(u"DELETE FROM PARAM WHERE PARAM_NAME = 'UPLOAD_SUCCESS'"_s);
        // Deleted and inserted again rather than updated, so the row exists with "0" whatever
        // state the upload left it in.
        machine.exec(u"INSERT INTO PARAM VALUES ('UPLOAD_SUCCESS', '0')"_s);
        machine.exec(u"INSERT INTO GUEST (ID, NAME) VALUES (2, '没上传的')"_s);
    }
    Machine again;
    again.typeAndLogin(u"demo"_s, u"demo"_s);
    QTRY_COMPARE_WITH_TIMEOUT(again.finished.count(), 1, kLoginTimeoutMs);
    QCOMPARE(again.guests(), (QStringList{u"上传的"_s, u"没上传的"_s}));
}

// Blank values are spaces, so the form must trim before judging them empty; the Enter row uses a
// null name with a valid password.
void TestLogin::emptyFieldsRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("enter"); // Enter in the password box instead of a click
    QTest::newRow("blank name") << u"   "_s << u"demo"_s << u"请输入用户名"_s << u"UserName"_s
                                << false;
    QTest::newRow("blank password")
        << u"demo"_s << u"  "_s << u"请输入密码"_s << u"UserPass"_s << false;
    QTest::newRow("Enter logs in")
        << QString() << u"demo"_s << u"请输入用户名"_s << u"UserName"_s << true;
}

// One Info box with the row's text, focus moved to the empty field, and neither the waiting panel
// nor the fallback timer running: the login was refused before any request went out.
void TestLogin::emptyFieldsRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(bool, enter);
    ScriptedDialogs dialogs;
    dialogs.expect(Kind::Info);
    Machine machine;
    // Focus and the key click only work on the active window, so the form is activated before the
    // focus check.
    QApplication::setActiveWindow(&machine.form);
    if (enter) {
        machine.form.UserName->setCurrentText(name);
        machine.form.UserPass->setText(password);
        QTest::keyClick(machine.form.UserPass, Qt::Key_Return);
    } else {
        machine.typeAndLogin(name, password);
    }
    QCOMPARE(dialogs.shown().size(), 1);
    QCOMPARE(dialogs.lastText(), message);
    QVERIFY(!machine.form.PanelWaiting->isVisible());
    QVERIFY(!machine.form.TimerHttpFallback.isActive());
    QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(),
             focus);
}

// The forget link goes through the URL opener, so it lands in m_opened. The registration link
// returns only after closeRegistrationWhenShown closes its modal window, and the login window
// stays open until BtnClose rejects it.
void TestLogin::links()
{
    Machine machine;
    QCOMPARE(machine.form.windowTitle(), u"用户登录"_s);
    emit machine.form.LabelForget->linkActivated(u"#"_s);
    QCOMPARE(m_opened, QStringList{PortalUrl(u"/login.php?version=1.05&action=forget"_s)});
    closeRegistrationWhenShown(this);
    emit machine.form.LabelReg->linkActivated(u"#"_s); // returns once the window is closed
    QCOMPARE(machine.finished.count(), 0);
    QTest::mouseClick(machine.form.BtnClose, Qt::LeftButton);
    QCOMPARE(machine.finished.count(), 1);
    QCOMPARE(machine.form.result(), int(QDialog::Rejected));
}

// Row names give the server's result codes 101 to 103. The update row instead restarts the server
// with a minimum tool version of "9.00", which the client does not meet.
void TestLogin::serverResultCodes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("minVersion");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("101 unknown name")
        << u"nobody"_s << u"x"_s << QString() << int(Kind::Warning) << u"您还未注册，请先注册！"_s;
    QTest::newRow("102 wrong password")
        << u"demo"_s << u"wrong"_s << QString() << int(Kind::Warning) << u"密码错误"_s;
    QTest::newRow("103 frozen") << u"frozen"_s << u"frozen"_s << QString() << int(Kind::Warning)
                                << u"用户被冻结"_s;
    QTest::newRow("update action")
        << u"demo"_s << u"demo"_s << u"9.00"_s << int(Kind::Message) << u"请升级软件！"_s;
}

// After every row, no window finished, no waiting panel or timers are left, the download URL was
// opened only in the update row, and no account file was created for the name.
void TestLogin::serverResultCodes()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, minVersion);
    QFETCH(int, kind);
    QFETCH(QString, message);
    if (!minVersion.isEmpty())
        startServer([minVersion](ServerConfig& config) { config.minToolVersion = minVersion; });
    ScriptedDialogs dialogs;
    dialogs.expect(Kind(kind));
    // An unknown name also leads to the registration window, which would block the test until
    // closed.
    if (name == u"nobody"_s)
        closeRegistrationWhenShown(this);
    Machine machine;
    machine.typeAndLogin(name, password);
    QTRY_VERIFY_WITH_TIMEOUT(dialogs.allShown(), kLoginTimeoutMs);
    QCOMPARE(dialogs.lastText(), message);
    // Waits for every modal box to close before checking what the form left behind.
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY(!machine.form.PanelWaiting->isVisible());
    QVERIFY(!machine.form.TimerHttpFallback.isActive() &&
            !machine.form.TimerWaitAnimation.isActive());
    QCOMPARE(machine.finished.count(), 0);
    QCOMPARE(m_opened, minVersion.isEmpty() ? QStringList{} : QStringList{DownloadUrl()});
    QVERIFY(!QFile::exists(accountFile(name)));
}

// The key is spelled "ACTION", "action" and "Action" across rows, so the form has to match it
// case-insensitively. A kind of -1 means no box may appear at all.
void TestLogin::answerCodes_data()
{
    QTest::addColumn<QString>("res");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("kind"); // -1: no box
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("opensDownload");
    QTest::newRow("action in capitals, Update")
        << u"ACTION"_s << u"Update"_s << int(Kind::Message) << u"请升级软件！"_s << true;
    QTest::newRow("redirect shows nothing")
        << u"action"_s << u"redirect"_s << -1 << QString() << false;
    QTest::newRow("unknown action does nothing")
        << u"Action"_s << u"later"_s << -1 << QString() << false;
    QTest::newRow("any other res") << u"7"_s << QString() << int(Kind::Warning)
                                   << u"登录失败，请确认用户名密码是否正确！"_s << false;
}

// The server is dropped after the Machine exists but before the click, so the only answer is the
// one handed to HandleLoginResponse. That call runs synchronously, so allShown() is checked
// without waiting.
void TestLogin::answerCodes()
{
    QFETCH(QString, res);
    QFETCH(QString, action);
    QFETCH(int, kind);
    QFETCH(QString, message);
    QFETCH(bool, opensDownload);
    ScriptedDialogs dialogs;
    if (kind >= 0)
        dialogs.expect(Kind(kind));
    Machine machine;
    m_server.reset(); // no real answer may come in between
    machine.typeAndLogin(u"demo"_s, u"demo"_s);
    machine.form.HandleLoginResponse(loginResponse({{u"res"_s, res}, {u"action"_s, action}}));
    QVERIFY(dialogs.allShown());
    if (kind >= 0)
        QCOMPARE(dialogs.lastText(), message);
    QCOMPARE(m_opened, opensDownload ? QStringList{DownloadUrl()} : QStringList{});
    QVERIFY(!machine.form.PanelWaiting->isVisible() && !machine.form.TimerHttpFallback.isActive());
}

// Two answers arrive for one attempt: only the first is acted on, giving one box with the 102
// text, yet the session's cid comes from the later one, "SECOND".
void TestLogin::laterAnswerIgnoredButCidTaken()
{
    ScriptedDialogs dialogs;
    dialogs.expect(Kind::Warning);
    Machine machine;
    m_server.reset();
    machine.typeAndLogin(u"demo"_s, u"demo"_s);
    // Both come the way every answer comes: through the dispatcher, which takes the cid.
    machine.dispatcher.AcceptLoginResponse(loginResponse({{u"res"_s, u"102"_s}}, u"FIRST"_s));
    machine.dispatcher.AcceptLoginResponse(loginResponse({{u"res"_s, u"103"_s}}, u"SECOND"_s));
    QCOMPARE(dialogs.shown().size(), 1);
    QCOMPARE(dialogs.lastText(), u"密码错误"_s);
    QCOMPARE(machine.session.cid(), u"SECOND"_s);
}

// The synget answer is an empty body packed with the codec key, so the restore succeeds without
// adding any data. user.ini starts as b, demo, c, and the combo preselects its first name.
void TestLogin::trailingBlankNamesAnotherFile()
{
    useFakePortal();
    m_portal->answer(u"/cli/synget.php"_s, 200, PackBody(QByteArray(), AppSettings().codecKey));
    QFile names(AccountFile(u"user.ini"_s));
    QVERIFY(names.open(QIODevice::WriteOnly));
    names.write("b\r\ndemo\r\nc\r\n");
    names.close();
    ScriptedDialogs dialogs;
    Machine machine;
    QCOMPARE(machine.form.UserName->currentText(), u"b"_s);
    // The trailing blank is kept in the session name and in the database file name, while user.ini
    // and the combo get the trimmed "demo" moved to the front, with the other names kept in order.
    machine.typeAndLogin(u"demo "_s, u"pw"_s);
    machine.form.HandleLoginResponse(
        loginResponse({{u"res"_s, u"0"_s},
                       {u"syn_get"_s, m_portal->baseUrl() + u"/cli/synget.php"_s},
                       {u"syn_set"_s, m_portal->baseUrl() + u"/cli/synset.php"_s}}));
    QTRY_COMPARE_WITH_TIMEOUT(machine.finished.count(), 1, kLoginTimeoutMs);
    QCOMPARE(machine.session.userName(), u"demo "_s);
    QVERIFY(QFile::exists(accountFile(u"demo "_s)));
    QVERIFY(!QFile::exists(accountFile(u"demo"_s)));
    QVERIFY(names.open(QIODevice::ReadOnly));
    QCOMPARE(names.readAll(), QByteArray("demo\r\nb\r\nc\r\n"));
    QCOMPARE(machine.form.UserName->itemText(0), u"demo"_s);
}

// The socket is bound but never read, so UDP requests go unanswered. The fallback timer is running
// right after the click, and the login still succeeds through the HTTP fallback.
void TestLogin::fallbackWhenUdpSilent()
{
    QUdpSocket silent; // takes the datagrams and never answers
    QVERIFY(silent.bind(QHostAddress::LocalHost, 0));
    Settings settings = AppSettings();
    settings.serverPort = silent.localPort();
    SetAppSettings(settings);
    ScriptedDialogs dialogs;
    Machine machine;
    machine.typeAndLogin(u"demo"_s, u"demo"_s);
    QVERIFY(machine.form.TimerHttpFallback.isActive());
    QTRY_COMPARE_WITH_TIMEOUT(machine.finished.count(), 1, kLoginTimeoutMs);
    QCOMPARE(machine.form.result(), int(QDialog::Accepted));
    QVERIFY(QFile::exists(accountFile(u"demo"_s)));
}

// A 500 from synget during a first login shows the restore warning, removes the just-created file,
// stops the watchdog and leaves the window open.
void TestLogin::syncFailureDropsNewFile()
{
    useFakePortal();
    m_portal->answer(u"/cli/synget.php"_s, 500, "down");
    ScriptedDialogs dialogs;
    dialogs.expect(Kind::Warning);
    Machine machine;
    machine.typeAndLogin(u"demo"_s, u"demo"_s);
    QTRY_VERIFY_WITH_TIMEOUT(dialogs.allShown(), kLoginTimeoutMs);
    QCOMPARE(dialogs.lastText(), kRestoreFailedWarning);
    QVERIFY(!QFile::exists(accountFile(u"demo"_s)));
    QVERIFY(!machine.form.PanelWaiting->isVisible());
    QVERIFY(!machine.form.TimerSyncWatchdog.isActive());
    QCOMPARE(machine.finished.count(), 0);
}

// The Confirm box is answered with the row's value: false ends the program, true attempts the
// repair.
void TestLogin::damagedDatabase_data()
{
    QTest::addColumn<bool>("repair");
    QTest::newRow("No ends the program, the file untouched") << false;
    QTest::newRow("Yes tries the repair; its failure is shown") << true;
}

// 8192 bytes of 'x' are not a database. On No the window finishes Rejected and the bytes stay
// untouched. On Yes a failed repair shows a Warning and the window stays open, yet result() still
// reads Rejected, because a dialog that never finished reports 0.
void TestLogin::damagedDatabase()
{
    QFETCH(bool, repair);
    const QByteArray damaged(8192, 'x');
    QFile file(accountFile(u"demo"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(damaged);
    file.close();
    ScriptedDialogs dialogs;
    dialogs.expect(Kind::Confirm, repair);
    if (repair)
        dialogs.expect(Kind::Warning);
    Machine machine;
    machine.typeAndLogin(u"demo"_s, u"demo"_s);
    QTRY_VERIFY_WITH_TIMEOUT(dialogs.allShown(), kLoginTimeoutMs);
    QVERIFY(dialogs.shown().first().text.startsWith(u"可能由于断电或非法关闭等原因"_s));
    QCOMPARE(machine.finished.count(), repair ? 0 : 1);
    QCOMPARE(machine.form.result(), int(QDialog::Rejected));
    if (!repair) {
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), damaged);
    } else {
        QVERIFY(!machine.form.PanelWaiting->isVisible());
    }
}

// Whether an account file exists decides which portal call the sync makes first, and whether the
// file may be deleted afterwards.
void TestLogin::watchdog_data()
{
    QTest::addColumn<bool>("hadFile");
    QTest::newRow("first login: the new file goes") << false;
    QTest::newRow("existing file stays") << true;
}

void TestLogin::watchdog()
{
    QFETCH(bool, hadFile);
    useFakePortal();
    if (hadFile) {
        // The copied file is made owner-writable because the copy may keep the source file's
        // permissions.
        QVERIFY(QFile::copy(ProgramFile(u"marry.ini"_s), accountFile(u"demo"_s)));
        QFile::setPermissions(accountFile(u"demo"_s), QFile::ReadOwner | QFile::WriteOwner);
    }
    // The worker waits inside its first portal call until the test lets it go.
    m_portal->hold(hadFile ? u"/cli/syncc.php"_s : u"/cli/synget.php"_s);
    ScriptedDialogs dialogs;
    dialogs.expect(Kind::Warning);
    Machine machine;
    // One second instead of the form's default, so the watchdog fires while the worker still waits
    // inside the held call.
    machine.form.TimerSyncWatchdog.setInterval(1000); // the watchdog, shortened for the test
    machine.typeAndLogin(u"demo"_s, u"demo"_s);
    const QPointer<TSynThread> worker = currentSync(machine.form);
    QVERIFY(worker);
    QTRY_VERIFY_WITH_TIMEOUT(dialogs.allShown(), kLoginTimeoutMs);
    QCOMPARE(dialogs.lastText(), kPortalBusyWarning);
    QVERIFY(!machine.form.PanelWaiting->isVisible());
    QVERIFY(!machine.form.TimerWaitAnimation.isActive());
    QVERIFY(QFile::exists(accountFile(u"demo"_s))); // the worker may still use it
    m_portal->release();
    // After release the worker ends: with no file before, the new file is deleted (false); an
    // existing file stays (true).
    QTRY_COMPARE_WITH_TIMEOUT(QFile::exists(accountFile(u"demo"_s)), hadFile, kLoginTimeoutMs);
    // The abandoned worker ends (and is deleted) without reaching the window.
    QTRY_VERIFY_WITH_TIMEOUT(worker.isNull(), kLoginTimeoutMs);
    // Delivers any queued signal from the ended worker before checking that the window did not
    // finish.
    QCoreApplication::processEvents();
    QCOMPARE(machine.finished.count(), 0);
}

// synget is answered but held, so the worker waits inside its first call. Cancel must hide the
// panel and stop all three timers at once. The worker's later end must not finish the window or
// write UPLOAD_SUCCESS, and the file stays for the next attempt.
void TestLogin::cancelKeepsFileAndIgnoresThread()
{
    useFakePortal();
    m_portal->answer(u"/cli/syncc.php"_s, 200, "NULL");
    m_portal->answerPacked(u"/cli/synget.php"_s, QString());
    m_portal->hold(u"/cli/synget.php"_s);
    ScriptedDialogs dialogs;
    Machine machine;
    machine.typeAndLogin(u"demo"_s, u"demo"_s);
    // One recorded portal call means the worker is now waiting inside it.
    QTRY_COMPARE_WITH_TIMEOUT(m_portal->calls().size(), 1, kLoginTimeoutMs);
    const QPointer<TSynThread> worker = currentSync(machine.form);
    QVERIFY(worker);
    QTest::mouseClick(machine.form.BtnCancel, Qt::LeftButton);
    QVERIFY(!machine.form.PanelWaiting->isVisible());
    QVERIFY(!machine.form.TimerHttpFallback.isActive() &&
            !machine.form.TimerWaitAnimation.isActive() &&
            !machine.form.TimerSyncWatchdog.isActive());
    m_portal->release();
    QTRY_VERIFY_WITH_TIMEOUT(worker.isNull(), kLoginTimeoutMs);
    QCoreApplication::processEvents();
    QCOMPARE(machine.finished.count(), 0);
    QVERIFY(QFile::exists(accountFile(u"demo"_s)));
    QCOMPARE(machine.param(u"UPLOAD_SUCCESS"_s), u"missing"_s);
    QVERIFY(dialogs.shown().isEmpty());

    // A new attempt works on the same file.
    machine.typeAndLogin(u"demo"_s, u"demo"_s);
    QTRY_COMPARE_WITH_TIMEOUT(machine.finished.count(), 1, kLoginTimeoutMs);
    QCOMPARE(machine.form.result(), int(QDialog::Accepted));
}

// Closing while the worker waits rejects the window exactly once; the worker's later end neither
// finishes it again nor writes UPLOAD_SUCCESS.
void TestLogin::closingEndsSync()
{
    useFakePortal();
    m_portal->answerPacked(u"/cli/synget.php"_s, QString());
    m_portal->hold(u"/cli/synget.php"_s);
    ScriptedDialogs dialogs;
    Machine machine;
    machine.typeAndLogin(u"demo"_s, u"demo"_s);
    QTRY_COMPARE_WITH_TIMEOUT(m_portal->calls().size(), 1, kLoginTimeoutMs);
    const QPointer<TSynThread> worker = currentSync(machine.form);
    QVERIFY(worker);
    machine.form.close();
    QCOMPARE(machine.finished.count(), 1);
    QCOMPARE(machine.form.result(), int(QDialog::Rejected));
    m_portal->release();
    QTRY_VERIFY_WITH_TIMEOUT(worker.isNull(), kLoginTimeoutMs);
    QCoreApplication::processEvents();
    QCOMPARE(machine.finished.count(), 1);
    QCOMPARE(machine.param(u"UPLOAD_SUCCESS"_s), u"missing"_s);
}

namespace {

// Records whether a widget was enabled at any moment while watching.
class EnabledWatch : public QObject
{
public:
    // Holds a raw pointer, so the watch must be destroyed before the widget; in the test it is
    // declared after the Machine and goes first.
    explicit EnabledWatch(QWidget* widget) : m_widget(widget) { widget->installEventFilter(this); }
    bool wasEnabled() const { return m_wasEnabled; }

protected:
    // Returns false so the widget still gets every event. Only a change to enabled counts, so the
    // button's state when watching begins is ignored.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_widget && event->type() == QEvent::EnabledChange && m_widget->isEnabled())
            m_wasEnabled = true;
        return false;
    }

private:
    QWidget* m_widget;
    bool m_wasEnabled = false;
};

} // namespace

// The UDP answer arrives while the HTTP fallback's post still waits: the login goes on with
// it, the failed post afterwards says nothing, and "登录" stays disabled until the end.
void TestLogin::udpAnswerWinsWhileFallbackWaits()
{
    // UDP goes to a silent socket, and the portal's get_post answers 500 but is held. A 1 ms
    // fallback interval starts the post almost at once.
    useFakePortal();
    QUdpSocket silent;
    QVERIFY(silent.bind(QHostAddress::LocalHost, 0));
    Settings settings = AppSettings();
    settings.serverPort = silent.localPort();
    SetAppSettings(settings);
    m_portal->answer(u"/cgi-bin/get_post"_s, 500, "down");
    m_portal->answerPacked(u"/cli/synget.php"_s, QString());
    m_portal->hold(u"/cgi-bin/get_post"_s);
    ScriptedDialogs dialogs; // no box is expected
    Machine machine;
    machine.form.TimerHttpFallback.setInterval(1);
    EnabledWatch loginButton(machine.form.BtnLogin);

    // Runs inside the post's wait, as the transport's datagrams do.
    QTimer udpArrives;
    // Guards against feeding a second answer, since the timer keeps firing until the test ends.
    bool answered = false;
    connect(&udpArrives, &QTimer::timeout, this, [&] {
        if (answered || !m_portal->calls().contains(u"POST /cgi-bin/get_post"_s))
            return;
        answered = true;
        machine.form.HandleLoginResponse(
            loginResponse({{u"res"_s, u"0"_s},
                           {u"syn_get"_s, m_portal->baseUrl() + u"/cli/synget.php"_s},
                           {u"syn_set"_s, m_portal->baseUrl() + u"/cli/synset.php"_s}}));
        m_portal->release();
    });
    // Started before the click so it is already polling while the form waits on the post; it acts
    // only once the portal has recorded the POST.
    udpArrives.start(5);
    machine.typeAndLogin(u"demo"_s, u"demo"_s);
    QTRY_COMPARE_WITH_TIMEOUT(machine.finished.count(), 1, kLoginTimeoutMs);
    QVERIFY(answered);
    QCOMPARE(machine.form.result(), int(QDialog::Accepted));
    QVERIFY(dialogs.shown().isEmpty());
    QVERIFY(!loginButton.wasEnabled());
}

// A portal that refuses every connection: the login sync fails within microseconds, and its
// warning still reaches the window at once instead of the watchdog's ten seconds later.
void TestLogin::refusingPortalReportsAtOnce()
{
    Settings settings = AppSettings();
    settings.portalBaseUrl = u"http://127.0.0.1:1"_s; // nothing listens on port 1
    SetAppSettings(settings);
    QVERIFY(QFile::copy(ProgramFile(u"marry.ini"_s), accountFile(u"demo"_s)));
    QFile::setPermissions(accountFile(u"demo"_s), QFile::ReadOwner | QFile::WriteOwner);
    ScriptedDialogs dialogs;
    dialogs.expect(Kind::Warning);
    Machine machine;
    machine.form.TimerSyncWatchdog.setInterval(kLoginTimeoutMs * 10); // out of the picture
    machine.typeAndLogin(u"demo"_s, u"demo"_s);
    QTRY_VERIFY_WITH_TIMEOUT(dialogs.allShown(), kLoginTimeoutMs);
    QCOMPARE(dialogs.lastText(), kPortalBusyWarning);
    QVERIFY(!machine.form.PanelWaiting->isVisible());
    QVERIFY(machine.form.BtnLogin->isEnabled());
    QCOMPARE(machine.finished.count(), 0);
}

// The watchdog lets a first login's sync go while it waits inside the fetch, and the program
// ends right after: the way out waits for the worker (at most one HTTP time limit), drops the
// new file, and ends without a crash.
void TestLogin::exitWaitsForAbandonedSync()
{
    useFakePortal();
    Settings settings = AppSettings();
    settings.httpTimeoutMs = 1500;
    SetAppSettings(settings);
    m_portal->hold(u"/cli/synget.php"_s);
    ScriptedDialogs dialogs;
    dialogs.expect(Kind::Warning);
    {
        Machine machine;
        machine.form.TimerSyncWatchdog.setInterval(300);
        machine.typeAndLogin(u"demo"_s, u"demo"_s);
        QTRY_VERIFY_WITH_TIMEOUT(dialogs.allShown(), kLoginTimeoutMs);
        QCOMPARE(dialogs.lastText(), kPortalBusyWarning);
        QVERIFY(QFile::exists(accountFile(u"demo"_s))); // the worker is still inside the fetch
    }
    // Checked right after the Machine's destruction with no waiting, so it passes only if
    // destruction itself waited for the worker and removed the new file.
    QVERIFY(!QFile::exists(accountFile(u"demo"_s)));
    // Released only now, after the worker has already given up on the fetch.
    m_portal->release();
}

// user.ini cannot be written (a folder stands in its place): the user is told why, and the
// login goes on.
void TestLogin::namesFileFailureIsReported()
{
    useFakePortal();
    m_portal->answer(u"/cli/synget.php"_s, 200, PackBody(QByteArray(), AppSettings().codecKey));
    QVERIFY(QDir().mkdir(AccountFile(u"user.ini"_s)));
    ScriptedDialogs dialogs;
    dialogs.expect(Kind::Warning);
    Machine machine;
    m_server.reset();
    machine.typeAndLogin(u"demo"_s, u"pw"_s);
    machine.form.HandleLoginResponse(
        loginResponse({{u"res"_s, u"0"_s},
                       {u"syn_get"_s, m_portal->baseUrl() + u"/cli/synget.php"_s},
                       {u"syn_set"_s, m_portal->baseUrl() + u"/cli/synset.php"_s}}));
    QVERIFY(dialogs.allShown());
    QVERIFY2(dialogs.lastText().startsWith(u"无法保存登录名："_s), qPrintable(dialogs.lastText()));
    QTRY_COMPARE_WITH_TIMEOUT(machine.finished.count(), 1, kLoginTimeoutMs);
    QCOMPARE(machine.form.result(), int(QDialog::Accepted));
}

// A custom main instead of a QTest macro, because this attribute must be set before the
// QApplication is constructed.
int main(int argc, char* argv[])
{
    // The registration window's browser shares the GL context of the process.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestLogin test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_login.moc"
