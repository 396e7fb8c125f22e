#pragma once

#include "community/CommunitySend.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QRadioButton;
class LoginSession;
class TXMLClientReceive;

// "修改我的资料": the member profile others see in the chat. Read with USER_GET_INFO, saved
// with USER_SET_INFO; the window stays open until the server answers the save.
class TFormUserSetInfo : public QDialog
{
    Q_OBJECT

public:
    // The session gives the user name, the region and the cid of every request and takes the
    // saved nickname; it outlives the window.
    TFormUserSetInfo(RequestSender send, LoginSession& session, QWidget* parent = nullptr);

    // Fills the user name, asks the server for the profile, fills the avatar chooser.
    void Prepare();
    // USER_GET_INFO_RESP. Only the answer to this window's own request fills it, and only a
    // successful one; any other (another window's request) leaves what the person typed. A
    // failed answer says so and changes nothing. An avatar number that is not one of the
    // avatars chooses none; every field is still filled, so saving never blanks what the
    // server holds.
    void FillProfile(const TXMLClientReceive& response);
    // True once the profile has been read: only then does "确定" send it.
    bool IsLoaded() const { return m_loaded; }

    // The most characters each field keeps (the server keeps no more).
    static constexpr int MaxFieldLength = 200;
    // USER_SET_INFO_RESP.
    void ShowSaveResult(const TXMLClientReceive& response);

signals:
    // A save the server accepted, with the nickname now in use.
    void profileSaved(const QString& nickname);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ButtonOkClick(); // 确定
    QLineEdit* AddField(const QString& name, const QString& caption);

    RequestSender m_send;
    LoginSession& m_session;
    QString m_awaitedSeq; // the sequence of the USER_GET_INFO not answered yet
    bool m_loaded = false;
    QLineEdit* EditUserName = nullptr;
    QLineEdit* EditNick = nullptr;
    QRadioButton* RadioMan = nullptr;
    QRadioButton* RadioWoman = nullptr;
    QComboBox* ComboAvatar = nullptr;
    QLineEdit* EditLocation = nullptr;
    QLineEdit* EditEmail = nullptr;
    QLineEdit* EditQQ = nullptr;
    QLineEdit* EditMsn = nullptr;
    QLineEdit* EditBirthday = nullptr;
    QLineEdit* EditHomepage = nullptr;
};
