#include "UserSetInfo.h"

#include "ChatPictures.h"
#include "ChatText.h"
#include "Dialogs.h"
#include "Pictures.h"
#include "net/Dispatcher.h"
#include "net/Htep.h"
#include "protocol/RudpPacket.h"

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
    auto* row = new QWidget(field->parentWidget());
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    field->setParent(row);
    layout->addWidget(field, stretch ? 1 : 0);
    auto* mark = new QLabel(u"(必填)"_s, row);
    mark->setStyleSheet(u"color: red;"_s);
    layout->addWidget(mark);
    if (!stretch)
        layout->addStretch(1);
    return row;
}

} // namespace

TFormUserSetInfo::TFormUserSetInfo(SendRequestFn send, LoginSession& session, QWidget* parent)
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
    RzEditName = AddField(u"RzEditName"_s, u"用户名："_s);
    RzEditName->setEnabled(false);
    RzEditName->setReadOnly(true);
    RzEditNick = AddField(u"RzEditNick"_s, u"昵称："_s);
    RzRadioButtonMan = new QRadioButton(u"男"_s, this);
    RzRadioButtonMan->setObjectName(u"RzRadioButtonMan"_s);
    RzRadioButtonWoman = new QRadioButton(u"女"_s, this);
    RzRadioButtonWoman->setObjectName(u"RzRadioButtonWoman"_s);
    // Neither may be checked (gender "0"), so the two are not exclusive by themselves.
    auto* gender = new QButtonGroup(this);
    gender->setExclusive(false);
    for (QRadioButton* button : {RzRadioButtonMan, RzRadioButtonWoman}) {
        button->setAccessibleName(u"性别"_s + button->text());
        button->setAutoExclusive(false);
        gender->addButton(button);
    }
    connect(gender, &QButtonGroup::buttonToggled, this, [this](QAbstractButton* button, bool on) {
        if (on)
            (button == RzRadioButtonMan ? RzRadioButtonWoman : RzRadioButtonMan)->setChecked(false);
    });
    auto* genderRow = new QHBoxLayout;
    genderRow->addWidget(RzRadioButtonMan);
    genderRow->addWidget(RzRadioButtonWoman);
    genderRow->addStretch(1);
    RzImageComboBoxHead = new QComboBox(this);
    RzImageComboBoxHead->setObjectName(u"RzImageComboBoxHead"_s);
    RzImageComboBoxHead->setAccessibleName(u"头像"_s);
    RzImageComboBoxHead->setIconSize(Pictures::AvatarSize);
    RzImageComboBoxHead->setMinimumHeight(Pictures::AvatarSize.height() + 8);
    RzImageComboBoxHead->setMinimumWidth(80);
    RzEditLocation = AddField(u"RzEditLocation"_s, u"所在地区："_s);
    RzEditLocation->setEnabled(false);
    RzEditEmail = AddField(u"RzEditEmail"_s, u"Email："_s);
    RzEditQQ = AddField(u"RzEditQQ"_s, u"QQ号码："_s);
    RzEditMsn = AddField(u"RzEditMsn"_s, u"msn："_s);
    RzEditBirthDay = AddField(u"RzEditBirthDay"_s, u"生日："_s);
    RzEditSite = AddField(u"RzEditSite"_s, u"个人主页："_s);

    form->addRow(u"用户名："_s, RzEditName);
    form->addRow(u"昵称："_s, WithMark(RzEditNick, true));
    form->addRow(u"性别："_s, genderRow);
    form->addRow(u"头像："_s, WithMark(RzImageComboBoxHead, false));
    form->addRow(u"所在地区："_s, RzEditLocation);
    form->addRow(u"Email："_s, WithMark(RzEditEmail, true));
    form->addRow(u"QQ号码："_s, RzEditQQ);
    form->addRow(u"msn："_s, RzEditMsn);
    form->addRow(u"生日："_s, RzEditBirthDay);
    form->addRow(u"个人主页："_s, RzEditSite);

    auto* ok = new QPushButton(u"确定"_s, this);
    ok->setObjectName(u"ButtonOk"_s);
    ok->setAccessibleName(ok->text());
    ok->setDefault(true);
    auto* cancel = new QPushButton(u"取消"_s, this);
    cancel->setObjectName(u"ButtonCancel"_s);
    cancel->setAccessibleName(cancel->text());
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
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setMaxLength(MaxFieldLength);
    edit->setAccessibleName(caption.chopped(1));
    return edit;
}

void TFormUserSetInfo::Prepare()
{
    RzEditName->setText(m_session.userName());
    m_loaded = false;
    m_awaitedSeq.clear();
    if (m_send(BuildUserGetInfo(m_session.cid(), RzEditName->text())))
        m_awaitedSeq = FormatSeq(RequestSeq());
    // One set of avatars, however often the window opens.
    RzImageComboBoxHead->clear();
    for (int avatar = 0; avatar < ChatText::AvatarCount; ++avatar)
        RzImageComboBoxHead->addItem(ChatPictures::AvatarIcon(avatar), QString());
    RzImageComboBoxHead->setCurrentIndex(-1);
}

void TFormUserSetInfo::showEvent(QShowEvent* event)
{
    RzEditLocation->setText(m_session.location());
    QDialog::showEvent(event);
}

void TFormUserSetInfo::FillProfile(const TXMLClientReceive& response)
{
    if (m_awaitedSeq.isEmpty() || response.GetSeq() != m_awaitedSeq)
        return;
    m_awaitedSeq.clear();
    if (response.GetRes() != u"0"_s) {
        ShowWarning(ReadFailed);
        return;
    }
    m_loaded = true;
    RzEditName->setText(response.GetValue(u"uname"_s));
    RzEditNick->setText(response.GetValue(u"nickname"_s));
    const QString gender = response.GetValue(u"gender"_s);
    RzRadioButtonMan->setChecked(gender == u"1"_s);
    RzRadioButtonWoman->setChecked(gender == u"2"_s);
    const std::optional<int> avatar = ChatText::AvatarNumber(response.GetValue(u"iconid"_s));
    RzImageComboBoxHead->setCurrentIndex(avatar && *avatar < RzImageComboBoxHead->count() ? *avatar
                                                                                          : -1);
    RzEditEmail->setText(response.GetValue(u"email"_s));
    RzEditQQ->setText(response.GetValue(u"qq"_s));
    RzEditMsn->setText(response.GetValue(u"msn"_s));
    RzEditBirthDay->setText(response.GetValue(u"bday"_s));
    RzEditSite->setText(response.GetValue(u"site"_s));
}

void TFormUserSetInfo::ButtonOkClick()
{
    if (!m_loaded) {
        ShowInfo(NotRead);
        return;
    }
    if (RzEditNick->text().trimmed().isEmpty()) {
        ShowInfo(u"呢称不能为空"_s);
        RzEditNick->setFocus();
        return;
    }
    UserInfo info;
    info.gender = RzRadioButtonMan->isChecked()     ? u"1"_s
                  : RzRadioButtonWoman->isChecked() ? u"2"_s
                                                    : u"0"_s;
    info.iconid = QString::number(RzImageComboBoxHead->currentIndex());
    if (RzEditEmail->text().trimmed().isEmpty()) {
        ShowInfo(u"Email不能为空"_s);
        RzEditEmail->setFocus();
        return;
    }
    info.uname = RzEditName->text();
    info.email = RzEditEmail->text().trimmed();
    info.bday = RzEditBirthDay->text().trimmed();
    info.nickname = RzEditNick->text().trimmed();
    info.location = RzEditLocation->text().trimmed();
    info.qq = RzEditQQ->text().trimmed();
    info.msn = RzEditMsn->text().trimmed();
    info.site = RzEditSite->text().trimmed();
    if (TMessageDispatcher::DatagramSize(PreviewUserSetInfo(m_session.cid(), info)) >
            RudpPacket::MaxDatagramSize ||
        !m_send(BuildUserSetInfo(m_session.cid(), info)))
        ShowWarning(TooLong);
}

void TFormUserSetInfo::ShowSaveResult(const TXMLClientReceive& response)
{
    if (response.GetRes() != u"0"_s) {
        ShowWarning(u"更新失败"_s);
        return;
    }
    ShowInfo(u"更新成功"_s);
    m_session.setNickname(RzEditNick->text());
    emit profileSaved(RzEditNick->text());
    accept();
}
