#pragma once

#include "community/ChatView.h"
#include "community/CommunitySend.h"

#include <QFont>
#include <QSet>
#include <QWidget>

#include <memory>

class ArrivalSound;
class ChatEditor;
class FacePalette;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QStatusBar;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class THashTable;
class LoginSession;
class TXMLClientReceive;

// The chat room: who is online, the conversation and the editor. A top-level window of its
// own; closing only hides it (and stops following the online list until the next Prepare).
class TFormChatMain : public QWidget
{
    Q_OBJECT

public:
    // The session gives the own name and the cid of every request; it outlives the window.
    TFormChatMain(RequestSender send, LoginSession& session);
    ~TFormChatMain() override;

    // Empties the online list, asks for it and for the user's profile, and follows the list
    // every 10 seconds from now on.
    void Prepare();
    // IM_ONLINE_LIST_RESP; ignored after the window was closed.
    void UpdateOnlineList(const TXMLClientReceive& response);
    // An incoming IM_TALK: added to the conversation with the arrival sound and a flash of the
    // window, its sender's row highlighted until it is clicked. The online list, the recipient
    // and the editor stay as they are.
    void ShowTalk(const TXMLClientReceive& message);
    // IM_TALK_RESP: a message the server could not deliver is said in the conversation.
    void ShowTalkResult(const TXMLClientReceive& response);
    // The labels of "我的资料".
    void SetOwnNames(const QString& userName, const QString& nickname);
    void SetNickname(const QString& nickname);

    // True between Prepare and closing: the online list is followed.
    bool IsFollowingOnlineList() const { return m_onlineUsers != nullptr; }
    // Who the next message goes to (the selected recipient's user name), empty when nobody.
    QString Recipient() const;
    // The arrival sounds started so far (none where no audio exists).
    int soundsPlayed() const { return m_soundsPlayed; }

    // The datagram a chat message may take: what the server passes on to a recipient, less a
    // margin for the recipient's cid and the server's sequence, which differ from ours.
    static constexpr qsizetype TalkDatagramLimit = 7900;
    // Bytes left for the message in the editor (negative: it is too long to send).
    qsizetype RoomLeft() const;
    // Whether a member's row is highlighted for a message not yet looked at.
    bool IsHighlighted(const QString& userName) const;

    // Chooses the recipient (adds them to the recipient list when missing).
    void SelectRecipient(const QString& userName, const QString& display);

signals:
    void editProfileRequested(); // "修改我的资料"

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLayout();
    QWidget* BuildConversation();
    QWidget* BuildActionBar();
    QWidget* BuildSidePane();
    void BuildPhraseMenu();
    void HidePaletteOnClick(QWidget* widget);

    void ButtonSendClick();
    void SendPhrase(const QString& phrase);
    void ListMembersClick(QTreeWidgetItem* item);
    void ButtonFontClick();
    void ButtonColourClick();
    void ButtonFaceClick();
    void RichViewFaceJump(int face);
    void ButtonPhrasesClick();
    void TimerGetUserListTimer();
    void HideFacePalette();

    void AddRow(const QString& userName, int avatar, const QString& nickname,
                const QString& region);
    void FillRow(QTreeWidgetItem* row, int avatar, const QString& nickname, const QString& region);
    void SetHighlight(QTreeWidgetItem* row, bool highlighted);
    TXMLClientSend TalkRequest(const QString& text) const;
    void UpdateRoom();
    void RemoveMember(QTreeWidgetItem* row);
    QTreeWidgetItem* RowOf(const QString& userName) const;
    void SetPeerMark(const QString& userName, bool marked);
    QString NicknameOf(const QString& userName) const;
    ChatParty Self() const;
    ChatParty RecipientParty() const;
    void ApplyOwnFont();

    RequestSender m_send;
    LoginSession& m_session;
    std::unique_ptr<THashTable> m_onlineUsers; // OnlineUsers
    QString m_currentPeer;                     // CurrentPeer
    QFont m_ownFont;
    QColor m_ownColour = Qt::black;
    QTextCharFormat m_ownStyle; // OwnStyleNo
    int m_soundsPlayed = 0;
    QSet<QString> m_unread; // members whose message has not been looked at

    ChatView* ViewConversation = nullptr;
    ChatEditor* EditMessage = nullptr;
    FacePalette* RichViewFace = nullptr;
    QComboBox* ComboRecipient = nullptr;
    QTreeWidget* ListMembers = nullptr;
    QToolButton* ButtonFace = nullptr;
    QToolButton* ButtonFont = nullptr;
    QToolButton* ButtonColour = nullptr;
    QToolButton* ButtonPhrases = nullptr;
    QMenu* PopupMenuStatement = nullptr;
    QPushButton* ButtonSend = nullptr;
    QLabel* LabelName = nullptr;
    QLabel* LabelNick = nullptr;
    QLabel* LabelLocation = nullptr;
    QLabel* LabelRoom = nullptr;
    QStatusBar* StatusBar = nullptr;
    QTimer* TimerGetUserList = nullptr;
    ArrivalSound* m_sound = nullptr;
};
