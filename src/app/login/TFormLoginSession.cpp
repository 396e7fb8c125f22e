// The login window's answer handling: result codes, the session, the account database and the
// login sync.
#include "app/login/TFormLogin.h"

#include "app/login/LoginNames.h"
#include "base/DebugLog.h"
#include "base/Settings.h"
#include "net/Dispatcher.h"
#include "net/Htep.h"
#include "net/PortalUrls.h"
#include "store/DataModule.h"
#include "sync/SynThread.h"
#include "widgets/Dialogs.h"
#include "widgets/Shell.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>

using namespace Qt::StringLiterals;

void TFormLogin::HandleLoginResponse(const TXMLClientReceive& response)
{
    DebugLog(u"rece response"_s);
    if (m_handled)
        return;
    m_handled = true;
    TimerHttpFallback.stop();
    handleResult(response);
}

void TFormLogin::handleResult(const TXMLClientReceive& response)
{
    const QString res = response.GetValue(u"res"_s);
    if (res == u"0"_s) {
        loginSucceeded(response);
        return;
    }
    hideWaiting();
    if (res == u"101"_s) {
        ShowWarning(u"您还未注册，请先注册！"_s);
        openRegistration();
    } else if (res == u"102"_s) {
        ShowWarning(u"密码错误"_s);
    } else if (res == u"103"_s) {
        ShowWarning(u"用户被冻结"_s);
    } else if (res.compare(u"action"_s, Qt::CaseInsensitive) == 0) {
        handleAction(response);
    } else {
        ShowWarning(u"登录失败，请确认用户名密码是否正确！"_s);
    }
}

void TFormLogin::handleAction(const TXMLClientReceive& response)
{
    const QString action = response.GetValue(u"action"_s).toLower();
    if (action == u"redirect"_s) {
        // Its answer belongs to this handled attempt and is ignored; the user logs in again.
        sendLogin(response.GetValue(u"srv_addr"_s), response.GetValue(u"srv_port"_s));
    } else if (action == u"update"_s) {
        ShowMessage(u"Velamo"_s, u"请升级软件！"_s);
        OpenUrl(DownloadUrl());
    }
}

void TFormLogin::loginSucceeded(const TXMLClientReceive& response)
{
    m_session.setUserName(UserName->currentText());
    m_session.setPassword(UserPass->text());
    m_session.setLocation(response.GetValue(u"location"_s));
    DebugLog(u"location>>>>>>>>>>>>>>>>>>>>>>>>"_s + m_session.location());
    m_session.setSyncSetUrl(response.GetValue(u"syn_set"_s));
    m_session.setSyncGetUrl(response.GetValue(u"syn_get"_s));

    const QString trimmed = UserName->currentText().trimmed();
    if (!trimmed.isEmpty())
        rememberName(trimmed);

    // The file is named by the name as typed, so "a " and "a" are two accounts' files.
    const QString databaseName = TDataModule1::UserDatabaseName(m_session.userName());
    bool created = false;
    if (openUserDatabase(databaseName, created))
        startSync(created, databaseName);
}

void TFormLogin::rememberName(const QString& name)
{
    QStringList names;
    for (int i = 0; i < UserName->count(); ++i)
        names << UserName->itemText(i);
    names = LoginNames::WithFirst(names, name);
    const QString path = AccountFile(u"user.ini"_s);
    const QString failure = LoginNames::Write(path, names);
    if (!failure.isEmpty()) {
        // The login goes on; the user learns why the name will not be offered next time.
        ShowWarning(u"无法保存登录名："_s + QDir::toNativeSeparators(path) + u"（"_s + failure +
                    u"）"_s);
    }
    UserName->clear();
    UserName->addItems(names);
    UserName->setCurrentText(name);
}

bool TFormLogin::openUserDatabase(const QString& databaseName, bool& created)
{
    // A sync let go earlier might still hold this very file, or drop it later.
    m_abandoned.settle();
    DebugLog(u"begin gen db"_s);
    try {
        m_data.CreateUserDatabase(databaseName, created);
    } catch (const std::exception&) {
        ShowWarning(kRestoreFailedWarning);
        if (created)
            m_data.DropUserDatabase(TDataModule1::UserDatabaseFile(databaseName));
        reject();
        return false;
    }
    DebugLog(u"end gen db"_s);
    try {
        m_data.ConnectUserDatabase(databaseName);
        return true;
    } catch (const std::exception&) {
    }
    if (!AskYesNo(u"Velamo"_s,
                  u"可能由于断电或非法关闭等原因，软件的本地数据遭破坏，修复后才能使用，"
                  u"请确认是否需要修复?"_s)) {
        reject();
        return false;
    }
    try {
        m_data.RepairUserDatabase(databaseName);
        return true;
    } catch (const std::exception& error) {
        // The attempt is abandoned; the engine's message says why.
        ShowWarning(QString::fromUtf8(error.what()));
        hideWaiting();
        return false;
    }
}

void TFormLogin::startSync(bool created, const QString& databaseName)
{
    abandonSync(false);
    TimerSyncWatchdog.start();
    m_synThread = new TSynThread(created, databaseName, SyncSession::of(m_session), this);
    // Connected before it runs: a portal that refuses at once fails within microseconds.
    connect(m_synThread, &TSynThread::succeeded, this, &TFormLogin::SynThreadSucceeded);
    connect(m_synThread, &TSynThread::failed, this, &TFormLogin::SynThreadFailed);
    m_synThread->start();
}

bool TFormLogin::isCurrentSync(QObject* sender) const
{
    // A signal queued just before the thread was let go still arrives; it has no effect.
    return sender && sender == m_synThread.data() && !m_synThread->isAbandoned();
}

void TFormLogin::SynThreadSucceeded()
{
    if (!isCurrentSync(sender()))
        return;
    TimerWaitAnimation.stop();
    TimerSyncWatchdog.stop();
    accept();
}

void TFormLogin::SynThreadFailed(const QString& warning)
{
    if (!isCurrentSync(sender()))
        return;
    TSynThread* thread = m_synThread.data();
    m_synThread.clear();
    // The watchdog would only repeat the bad news ten seconds later.
    TimerSyncWatchdog.stop();
    if (!warning.isEmpty())
        ShowWarning(warning);
    // The worker has closed its connection before it reported; the file is free.
    if (thread->newDatabase())
        m_data.DropUserDatabase(TDataModule1::UserDatabaseFile(thread->databaseName()));
    m_abandoned.add(thread, QString());
    hideWaiting();
}

void TFormLogin::abandonSync(bool dropNewFile)
{
    TSynThread* thread = m_synThread.data();
    m_synThread.clear();
    if (!thread)
        return;
    thread->abandon();
    disconnect(thread, nullptr, this, nullptr);
    const bool drop = dropNewFile && thread->newDatabase();
    m_abandoned.add(thread,
                    drop ? TDataModule1::UserDatabaseFile(thread->databaseName()) : QString());
}
