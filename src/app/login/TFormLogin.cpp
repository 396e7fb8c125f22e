/*
 * Builds the login window, loads the remembered names and drives each attempt. 登录 checks both
 * boxes, shows the waiting panel, sends the request through the dispatcher and arms a 3000 ms
 * one-shot timer that posts the same request over HTTP. Answers from either path reach
 * HandleLoginResponse through the dispatcher; clearing m_handled on each 登录 lets only the first
 * answer count. Cancelling, the sync watchdog and done() let go of a running sync and stop the
 * timers. The waiting panel and BtnLogin's enabled state change together in showWaiting and
 * hideWaiting.
 */
#include "app/login/TFormLogin.h"

#include "app/login/LoginNames.h"
#include "base/DebugLog.h"
#include "base/LocalAddress.h"
#include "base/Settings.h"
#include "community/Reg.h"
#include "net/Dispatcher.h"
#include "net/Htep.h"
#include "net/Http.h"
#include "net/PortalUrls.h"
#include "net/Rudp.h"
#include "sync/SynThread.h"
#include "widgets/Dialogs.h"
#include "widgets/NamedControls.h"
#include "widgets/Pictures.h"
#include "widgets/PressableLabel.h"
#include "widgets/Shell.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QPushButton* plainButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    // Enter belongs to the two boxes, which log in; no button is a default button.
    button->setAutoDefault(false);
    return button;
}

// A link that Tab reaches and Space, Enter or the accessibility bus's Press follow, as a click.
QLabel* linkLabel(const QString& text, const QString& name, QWidget* parent)
{
    // The href "#" turns the caption into a link, and pressed re-emits linkActivated("#") so that
    // a keyboard or accessibility press takes the same path as a mouse click.
    auto* label = new PressableLabel(u"<a href=\"#\">"_s + text + u"</a>"_s, parent);
    label->setObjectName(name);
    label->setAccessibleName(text);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    QObject::connect(label, &PressableLabel::pressed, label,
                     [label] { emit label->linkActivated(u"#"_s); });
    return label;
}

} // namespace

TFormLogin::TFormLogin(MessageTransport& transport, TMessageDispatcher& dispatcher,
                       LoginSession& session, TDataModule1& data, QWidget* parent)
    : QDialog(parent), UserName(new QComboBox(this)), UserPass(NamedEdit(u"密码"_s, this)),
      BtnLogin(plainButton(u"登录"_s, u"BtnLogin"_s, this)),
      BtnClose(plainButton(u"关闭"_s, u"BtnClose"_s, this)),
      LabelForget(linkLabel(u"忘记密码？"_s, u"LabelForget"_s, this)),
      LabelReg(linkLabel(u"免费注册"_s, u"LabelReg"_s, this)), PanelWaiting(new QWidget(this)),
      LabelWait(new QLabel(u"登录中，请稍候..."_s, PanelWaiting)),
      ImageWait(new QLabel(PanelWaiting)),
      BtnCancel(plainButton(u"取消"_s, u"BtnCancel"_s, PanelWaiting)), m_transport(transport),
      m_dispatcher(dispatcher), m_session(session), m_data(data), m_abandoned(data)
{
    setObjectName(u"FormLogin"_s);
    setWindowTitle(u"用户登录"_s);
    buildLayout();

    TimerHttpFallback.setObjectName(u"TimerHttpFallback"_s);
    TimerHttpFallback.setInterval(3000);
    TimerHttpFallback.setSingleShot(true);
    TimerWaitAnimation.setObjectName(u"TimerWaitAnimation"_s);
    TimerWaitAnimation.setInterval(200);
    // startSync starts this watchdog when the login sync begins; if it fires first,
    // SyncWatchdogFired gives the sync up.
    TimerSyncWatchdog.setObjectName(u"TimerSyncWatchdog"_s);
    TimerSyncWatchdog.setInterval(10000);
    TimerSyncWatchdog.setSingleShot(true);

    connect(BtnLogin, &QPushButton::clicked, this, &TFormLogin::BtnLoginClick);
    connect(BtnClose, &QPushButton::clicked, this, &TFormLogin::BtnCloseClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TFormLogin::BtnCancelClick);
    connect(LabelForget, &QLabel::linkActivated, this, &TFormLogin::LabelForgetClick);
    connect(LabelReg, &QLabel::linkActivated, this, &TFormLogin::LabelRegClick);
    // The editable combo's line edit carries Enter, so Enter in either box attempts a login, as 登录
    // does.
    connect(UserName->lineEdit(), &QLineEdit::returnPressed, this, &TFormLogin::BtnLoginClick);
    connect(UserPass, &QLineEdit::returnPressed, this, &TFormLogin::BtnLoginClick);
    connect(&TimerHttpFallback, &QTimer::timeout, this, &TFormLogin::PostLoginOverHttp);
    connect(&TimerWaitAnimation, &QTimer::timeout, this, &TFormLogin::AnimateWaiting);
    connect(&TimerSyncWatchdog, &QTimer::timeout, this, &TFormLogin::SyncWatchdogFired);
    // Every LOGIN_RESP the dispatcher receives comes here, but HandleLoginResponse drops it while
    // m_handled is true.
    connect(&m_dispatcher, &TMessageDispatcher::loginResponse, this,
            &TFormLogin::HandleLoginResponse);

    loadRememberedNames();
}

TFormLogin::~TFormLogin()
{
    // A sync still running when the window is destroyed is let go, and a database file it created
    // is kept.
    abandonSync(false);
}

QString TFormLogin::userNameText() const
{
    return UserName->currentText();
}

void TFormLogin::buildLayout()
{
    UserName->setObjectName(u"UserName"_s);
    UserName->setEditable(true);
    // Typed names never join the list by themselves; rememberName rebuilds the list after a
    // successful login.
    UserName->setInsertPolicy(QComboBox::NoInsert);
    UserPass->setObjectName(u"UserPass"_s);
    UserPass->setEchoMode(QLineEdit::Password);
    UserName->setAccessibleName(u"用户名"_s);

    auto* form = new QFormLayout;
    form->addRow(u"用户名："_s, UserName);
    form->addRow(u"密  码："_s, UserPass);

    auto* links = new QHBoxLayout;
    links->addStretch();
    links->addWidget(LabelForget);
    links->addWidget(LabelReg);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnLogin);
    buttons->addWidget(BtnClose);

    PanelWaiting->setObjectName(u"PanelWaiting"_s);
    LabelWait->setObjectName(u"LabelWait"_s);
    ImageWait->setObjectName(u"ImageWait"_s);
    ImageWait->setFixedSize(Pictures::WaitSize);
    auto* waiting = new QHBoxLayout(PanelWaiting);
    waiting->setContentsMargins(0, 0, 0, 0);
    waiting->addWidget(LabelWait);
    waiting->addWidget(ImageWait);
    waiting->addStretch();
    waiting->addWidget(BtnCancel);
    PanelWaiting->hide();

    // The program's banner across the top, as in the about window; the boxes sit under it.
    auto* banner = new QLabel(this);
    banner->setObjectName(u"ImageBanner"_s);
    banner->setPixmap(QPixmap(ProgramFile(Pictures::AboutBanner)));
    banner->setFixedSize(Pictures::AboutBannerSize);
    banner->setScaledContents(true);

    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(20, 14, 20, 14);
    // Nested layouts take the outer one's spacing (none) unless they set their own.
    layout->setSpacing(10);
    form->setSpacing(8);
    links->setSpacing(12);
    buttons->setSpacing(8);
    layout->addLayout(form);
    layout->addLayout(links);
    layout->addWidget(PanelWaiting);
    layout->addLayout(buttons);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(banner);
    outer->addLayout(layout);
    // The dialog is exactly as wide as the banner, which has a fixed size.
    setFixedWidth(Pictures::AboutBannerSize.width());
}

void TFormLogin::loadRememberedNames()
{
    // Blank lines of the file become blank items. With no file the list is empty, and value(0)
    // gives an empty QString, so the box starts empty.
    const QStringList names = LoginNames::Read(AccountFile(u"user.ini"_s));
    for (const QString& name : names) {
        UserName->addItem(name);
    }
    UserName->setCurrentText(names.value(0));
}

void TFormLogin::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Each time the window is shown, the cursor starts in the name box.
    UserName->setFocus();
}

void TFormLogin::showWaiting()
{
    // Restarting at frame 0 and drawing it now stops the panel from showing the previous attempt's
    // frame until the first 200 ms tick.
    m_waitFrame = 0;
    AnimateWaiting();
    TimerWaitAnimation.start();
    PanelWaiting->show();
    // A disabled BtnLogin marks an attempt under way, and BtnLoginClick returns at once while it
    // is disabled, even when reached through Enter.
    BtnLogin->setEnabled(false);
}

void TFormLogin::hideWaiting()
{
    TimerWaitAnimation.stop();
    PanelWaiting->hide();
    BtnLogin->setEnabled(true);
}

void TFormLogin::BtnLoginClick()
{
    if (!BtnLogin->isEnabled())
        return; // an attempt is under way
    // The next answer from either path will now be handled.
    m_handled = false;
    // Trimming decides only emptiness: a name of spaces is refused, but "a " is sent with its
    // space.
    if (UserName->currentText().trimmed().isEmpty()) {
        ShowInfo(u"请输入用户名"_s);
        UserName->setFocus();
        return;
    }
    if (UserPass->text().trimmed().isEmpty()) {
        ShowInfo(u"请输入密码"_s);
        UserPass->setFocus();
        return;
    }
    showWaiting();
    DebugLog(u"send request"_s);
    // Name and password go as typed; only the remembered name is trimmed.
    sendLogin(GetLocalIp(), QString::number(m_transport.localPort()));
    // The HTTP fallback fires only if no handled answer has stopped it within 3000 ms.
    TimerHttpFallback.start();
}

void TFormLogin::sendLogin(const QString& address, const QString& port)
{
    m_dispatcher.SendRequest(
        BuildLogin(m_session.cid(), UserName->currentText(), UserPass->text(), address, port));
}

void TFormLogin::PostLoginOverHttp()
{
    TimerHttpFallback.stop();
    // The same login is built with no address or port, and the dispatcher gives back its text for
    // the HTTP post.
    const QString request = m_dispatcher.TakeRequestText(
        BuildLogin(m_session.cid(), UserName->currentText(), UserPass->text(), {}, {}));
    const QString reply = PostPackedQuiet(GetPostUrl(), request);
    // The reply goes the way a UDP answer goes: the dispatcher takes its cid, then hands it here.
    if (m_handled) {
        // A UDP answer was handled while the post waited and won; this reply only brings its
        // cid, and a failed post is no news.
        try {
            m_dispatcher.AcceptLoginResponse(TXMLClientReceive(reply));
        } catch (const std::exception& error) {
            DebugLog(u"late login reply: "_s + QString::fromUtf8(error.what()));
        }
        return;
    }
    try {
        // A reply that parses goes through the dispatcher, which hands it to HandleLoginResponse.
        // If the post fails or the reply cannot be read, the attempt ends with a timeout warning.
        m_dispatcher.AcceptLoginResponse(TXMLClientReceive(reply));
    } catch (const std::exception&) {
        ShowWarning(u"网络超时，请稍后再试"_s);
        hideWaiting();
    }
}

void TFormLogin::AnimateWaiting()
{
    // Frames are numbered from 1. With a WaitFrameCount of 8, m_waitFrame cycles through 0..7, so
    // frames 1..8 are shown in turn and then frame 1 again.
    ImageWait->setPixmap(QPixmap(ProgramFile(Pictures::WaitFrame(m_waitFrame + 1))));
    m_waitFrame = (m_waitFrame + 1) % Pictures::WaitFrameCount;
}

void TFormLogin::SyncWatchdogFired()
{
    TimerHttpFallback.stop();
    TimerSyncWatchdog.stop();
    // Passing true deletes the database file that this sync created, if it created one, when the
    // abandoned sync settles.
    abandonSync(true);
    ShowWarning(kPortalBusyWarning);
    hideWaiting();
}

void TFormLogin::BtnCancelClick()
{
    abandonSync(false); // a file this attempt created stays
    TimerHttpFallback.stop();
    TimerSyncWatchdog.stop();
    hideWaiting();
}

void TFormLogin::BtnCloseClick()
{
    // reject() goes through the done() override, which also lets the sync go and stops the timers.
    reject();
}

void TFormLogin::LabelForgetClick()
{
    // Opens the portal's forgotten-password page in the desktop's browser through OpenUrl.
    OpenUrl(PortalUrl(u"/login.php?version=1.05&action=forget"_s));
}

void TFormLogin::LabelRegClick()
{
    openRegistration();
}

void TFormLogin::openRegistration()
{
    // The QPointer becomes null if the registration window is deleted, and a new one is then made.
    // Prepare runs before each modal exec.
    if (!m_formReg)
        m_formReg = new TFormReg(this);
    m_formReg->Prepare();
    m_formReg->exec();
}

void TFormLogin::done(int result)
{
    // However the window closes, a sync still running is let go, and no timer fires later.
    if (result != Accepted)
        abandonSync(false);
    TimerHttpFallback.stop();
    TimerWaitAnimation.stop();
    TimerSyncWatchdog.stop();
    QDialog::done(result);
}
