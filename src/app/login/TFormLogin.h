#pragma once

#include "app/login/AbandonedSyncs.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

class MessageTransport;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class LoginSession;
class TDataModule1;
class TFormReg;
class TMessageDispatcher;
class TSynThread;
class TXMLClientReceive;

// "用户登录": asks for the portal account, logs in over UDP with an HTTP fallback, opens the
// account's database (creating or repairing it) and runs the login sync. exec() gives Accepted
// only when that sync has finished its work; every other ending (关闭, the close box, a refused
// repair, a template that cannot be copied) gives Rejected and the program ends.
//
// Fills in the session of the run (the one the dispatcher holds too, which takes the cid of
// every LOGIN_RESP). Lives only as long as the login: only the first answer to an attempt is
// handled.
class TFormLogin : public QDialog
{
    Q_OBJECT

public:
    TFormLogin(MessageTransport& transport, TMessageDispatcher& dispatcher, LoginSession& session,
               TDataModule1& data, QWidget* parent = nullptr);
    ~TFormLogin() override;

    // The name as it stands in the name box (the main window asks for this user's profile).
    QString userNameText() const;

    // Controls, by the names of the window's layout.
    QComboBox* UserName;
    QLineEdit* UserPass;
    QPushButton* BtnLogin;
    QPushButton* BtnClose;
    QLabel* LabelForget;
    QLabel* LabelReg;
    QWidget* PanelWaiting; // the waiting panel
    QLabel* LabelWait;
    QLabel* ImageWait;
    QPushButton* BtnCancel;
    QTimer TimerHttpFallback;  // 3000 ms after "登录" without an answer, one-shot
    QTimer TimerWaitAnimation; // the waiting strip, 200 ms
    QTimer TimerSyncWatchdog;  // gives up on the login sync, 10000 ms, one-shot

public slots:
    // One LOGIN_RESP, as the dispatcher hands it on (the HTTP fallback's reply goes through
    // the dispatcher too).
    void HandleLoginResponse(const TXMLClientReceive& response);

private slots:
    void BtnLoginClick();
    void BtnCloseClick();
    void BtnCancelClick();
    void LabelForgetClick();
    void LabelRegClick();
    void PostLoginOverHttp();
    void AnimateWaiting();
    void SyncWatchdogFired();
    void SynThreadSucceeded();
    void SynThreadFailed(const QString& warning);

private:
    void buildLayout();
    void loadRememberedNames();
    void rememberName(const QString& name);
    void showWaiting();
    void hideWaiting();
    void sendLogin(const QString& address, const QString& port);
    void handleResult(const TXMLClientReceive& response);
    void handleAction(const TXMLClientReceive& response);
    void loginSucceeded(const TXMLClientReceive& response);
    bool openUserDatabase(const QString& databaseName, bool& created);
    void startSync(bool created, const QString& databaseName);
    void abandonSync(bool dropNewFile);
    void openRegistration();
    void done(int result) override;
    void showEvent(QShowEvent* event) override;
    bool isCurrentSync(QObject* sender) const;

    MessageTransport& m_transport;
    TMessageDispatcher& m_dispatcher;
    LoginSession& m_session;
    TDataModule1& m_data;
    AbandonedSyncs m_abandoned;
    QPointer<TSynThread> m_synThread; // the one current login sync
    QPointer<TFormReg> m_formReg;
    // Nothing to handle before the first "登录", and nothing after a handled answer until the
    // next one: the dispatcher's automatic re-login also answers here.
    bool m_handled = true;
    int m_waitFrame = 0;
};
