/*
 * Builds and runs the profile dialog. Prepare shows the session's user name, sends a get-info
 * request and remembers its sequence, and refills the avatar list. FillProfile accepts only the
 * response with that sequence, and fills the fields from it. ButtonOkClick checks that the profile
 * was read and that the required fields are filled, then builds a set-info request and sends it
 * unless its datagram is too large. ShowSaveResult reports the answer, updates the session's
 * nickname and closes with OK. showEvent refreshes the location from the session each time the
 * window appears.
 */
#include "community/UserSetInfo.h"

#include "community/ChatPictures.h"
#include "community/ChatText.h"
#include "net/Dispatcher.h"
#include "net/Htep.h"
#include "protocol/RudpPacket.h"
#include "widgets/Dialogs.h"
#include "widgets/NamedControls.h"
#include "widgets/Pictures.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString ReadFailed = u"读取资料失败，请稍后再试。"_s;
const QString NotRead = u"还没有读到您的资料，请稍后再试。"_s;
const QString TooLong = u"资料太长，请删减后再保存。"_s;

// A field that must be filled, with the red "(必填)" beside it.
QWidget* WithMark(QWidget* field, bool stretch)
{
    // The row starts with the field's parent, and then the field moves into the row.
    auto* row = new QWidget(field->parentWidget());
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    field->setParent(row);
    layout->addWidget(field, stretch ? 1 : 0);
    auto* mark = new QLabel(u"(必填)"_s, row);
    mark->setStyleSheet(u"color: red;"_s);
    layout->addWidget(mark);
    // A stretching field fills the row up to the mark. A fixed one keeps its width, and the
    // stretch after the mark takes the rest.
    if (!stretch)
        layout->addStretch(1);
    return row;
}

} // namespace

TFormUserSetInfo::TFormUserSetInfo(RequestSender send, LoginSession& session, QWidget* parent)
    : QDialog(parent), m_send(std::move(send)), m_session(session)
{
    setObjectName(u"FormUserSetInfo"_s);
    setWindowTitle(u"修改我的资料"_s);
    setWindowFlags(Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(7);
    EditUserName = AddField(u"EditUserName"_s, u"用户名："_s);
    // The user name is shown but never edited here, yet ButtonOkClick sends it back from this
    // field as uname.
    EditUserName->setEnabled(false);
    EditUserName->setReadOnly(true);
    EditNick = AddField(u"EditNick"_s, u"昵称："_s);
    RadioMan = new QRadioButton(u"男"_s, this);
    RadioMan->setObjectName(u"RadioMan"_s);
    RadioWoman = new QRadioButton(u"女"_s, this);
    RadioWoman->setObjectName(u"RadioWoman"_s);
    // Neither may be checked (gender "0"), so the two are not exclusive by themselves.
    auto* gender = new QButtonGroup(this);
    gender->setExclusive(false);
    for (QRadioButton* button : {RadioMan, RadioWoman}) {
        button->setAccessibleName(u"性别"_s + button->text());
        button->setAutoExclusive(false);
        gender->addButton(button);
    }
    // Checking one button unchecks the other, so at most one is on. Unchecking does nothing, so
    // both can be clear.
    connect(gender, &QButtonGroup::buttonToggled, this, [this](QAbstractButton* button, bool on) {
        if (on)
            (button == RadioMan ? RadioWoman : RadioMan)->setChecked(false);
    });
    auto* genderRow = new QHBoxLayout;
    genderRow->addWidget(RadioMan);
    genderRow->addWidget(RadioWoman);
    genderRow->addStretch(1);
    ComboAvatar = new QComboBox(this);
    ComboAvatar->setObjectName(u"ComboAvatar"_s);
    ComboAvatar->setAccessibleName(u"头像"_s);
    ComboAvatar->setIconSize(Pictures::AvatarSize);
    ComboAvatar->setMinimumHeight(Pictures::AvatarSize.height() + 8);
    ComboAvatar->setMinimumWidth(80);
    EditLocation = AddField(u"EditLocation"_s, u"所在地区："_s);
    // It cannot be edited, and showEvent refills it from the session each time the window appears.
    EditLocation->setEnabled(false);
    EditEmail = AddField(u"EditEmail"_s, u"Email："_s);
    EditQQ = AddField(u"EditQQ"_s, u"QQ号码："_s);
    EditMsn = AddField(u"EditMsn"_s, u"msn："_s);
    EditBirthday = AddField(u"EditBirthday"_s, u"生日："_s);
    EditHomepage = AddField(u"EditHomepage"_s, u"个人主页："_s);

    form->addRow(u"用户名："_s, EditUserName);
    form->addRow(u"昵称："_s, WithMark(EditNick, true));
    form->addRow(u"性别："_s, genderRow);
    form->addRow(u"头像："_s, WithMark(ComboAvatar, false));
    form->addRow(u"所在地区："_s, EditLocation);
    form->addRow(u"Email："_s, WithMark(EditEmail, true));
    form->addRow(u"QQ号码："_s, EditQQ);
    form->addRow(u"msn："_s, EditMsn);
    form->addRow(u"生日："_s, EditBirthday);
    form->addRow(u"个人主页："_s, EditHomepage);

    auto* ok = NamedButton(u"确定"_s, u"确定"_s, this);
    ok->setObjectName(u"ButtonOk"_s);
    ok->setDefault(true);
    auto* cancel = NamedButton(u"取消"_s, u"取消"_s, this);
    cancel->setObjectName(u"ButtonCancel"_s);
    connect(ok, &QPushButton::clicked, this, &TFormUserSetInfo::ButtonOkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* intro = new QLabel(u"请在下面填写我的个人资料："_s, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->setSpacing(10);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(380);
}

QLineEdit* TFormUserSetInfo::AddField(const QString& name, const QString& caption)
{
    // The accessible name is the caption less its last character, the full-width colon: "昵称："
    // gives "昵称".
    auto* edit = NamedEdit(caption.chopped(1), this);
    edit->setObjectName(name);
    // This caps each field by itself. The whole request can still outgrow a datagram, which
    // ButtonOkClick checks.
    edit->setMaxLength(MaxFieldLength);
    return edit;
}

void TFormUserSetInfo::Prepare()
{
    EditUserName->setText(m_session.userName());
    // Saving is refused until a matching response fills the form.
    m_loaded = false;
    m_awaitedSeq.clear();
    // When send gives nullopt, the awaited sequence stays empty. FillProfile then ignores every
    // response and the form stays unread.
    m_awaitedSeq =
        m_send.send(BuildUserGetInfo(m_session.cid(), EditUserName->text())).value_or(QString());
    // One set of avatars, however often the window opens.
    ComboAvatar->clear();
    for (int avatar = 0; avatar < ChatText::AvatarCount; ++avatar)
        ComboAvatar->addItem(ChatPictures::AvatarIcon(avatar), QString());
    // No avatar is selected until a profile picks one.
    ComboAvatar->setCurrentIndex(-1);
}

void TFormUserSetInfo::showEvent(QShowEvent* event)
{
    // This is set before the base showEvent, so the field already has its value as the window
    // appears.
    EditLocation->setText(m_session.location());
    QDialog::showEvent(event);
}

void TFormUserSetInfo::FillProfile(const TXMLClientReceive& response)
{
    // A response is dropped when no request is awaited or when it answers another request.
    if (m_awaitedSeq.isEmpty() || response.GetSeq() != m_awaitedSeq)
        return;
    // Clearing the sequence means a repeated copy of the same response cannot refill the form over
    // the user's edits.
    m_awaitedSeq.clear();
    if (response.GetRes() != u"0"_s) {
        // A failure leaves the form unread, so OK keeps refusing.
        ShowWarning(ReadFailed);
        return;
    }
    m_loaded = true;
    EditUserName->setText(response.GetValue(u"uname"_s));
    EditNick->setText(response.GetValue(u"nickname"_s));
    const QString gender = response.GetValue(u"gender"_s);
    // Any gender other than "1" or "2" leaves both buttons clear, and saving then sends "0".
    RadioMan->setChecked(gender == u"1"_s);
    RadioWoman->setChecked(gender == u"2"_s);
    const std::optional<int> avatar = ChatText::AvatarNumber(response.GetValue(u"iconid"_s));
    // A missing, unreadable or out-of-range avatar number selects nothing. Saving then sends "-1",
    // which is currentIndex with no selection.
    ComboAvatar->setCurrentIndex(avatar && *avatar < ComboAvatar->count() ? *avatar : -1);
    EditEmail->setText(response.GetValue(u"email"_s));
    EditQQ->setText(response.GetValue(u"qq"_s));
    EditMsn->setText(response.GetValue(u"msn"_s));
    EditBirthday->setText(response.GetValue(u"bday"_s));
    EditHomepage->setText(response.GetValue(u"site"_s));
}

void TFormUserSetInfo::ButtonOkClick()
{
    if (!m_loaded) {
        ShowInfo(NotRead);
        return;
    }
    // The nickname is checked before the email, and each check puts focus on the empty field.
    if (EditNick->text().trimmed().isEmpty()) {
        ShowInfo(u"呢称不能为空"_s);
        EditNick->setFocus();
        return;
    }
    UserInfo info;
    info.gender = RadioMan->isChecked() ? u"1"_s : RadioWoman->isChecked() ? u"2"_s : u"0"_s;
    info.iconid = QString::number(ComboAvatar->currentIndex());
    if (EditEmail->text().trimmed().isEmpty()) {
        ShowInfo(u"Email不能为空"_s);
        EditEmail->setFocus();
        return;
    }
    // The user name goes out untrimmed, taken from the read-only field. Every other field is
    // trimmed.
    info.uname = EditUserName->text();
    info.email = EditEmail->text().trimmed();
    info.bday = EditBirthday->text().trimmed();
    info.nickname = EditNick->text().trimmed();
    info.location = EditLocation->text().trimmed();
    info.qq = EditQQ->text().trimmed();
    info.msn = EditMsn->text().trimmed();
    info.site = EditHomepage->text().trimmed();
    const TXMLClientSend request = BuildUserSetInfo(m_session.cid(), info);
    // The request is measured from its preview before anything is sent. One that is too large, or
    // a send that fails, gets the same warning. The dialog stays open either way and closes only
    // in ShowSaveResult.
    if (TMessageDispatcher::DatagramSize(m_send.preview(request)) > RudpPacket::MaxDatagramSize ||
        !m_send.send(request))
        ShowWarning(TooLong);
}

void TFormUserSetInfo::ShowSaveResult(const TXMLClientReceive& response)
{
    // A failed save keeps the dialog open, so the user can try again.
    if (response.GetRes() != u"0"_s) {
        ShowWarning(u"更新失败"_s);
        return;
    }
    ShowInfo(u"更新成功"_s);
    // The session and the signal take the nickname field's text as it stands when the answer
    // arrives.
    m_session.setNickname(EditNick->text());
    emit profileSaved(EditNick->text());
    accept();
}
