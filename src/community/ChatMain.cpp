/*
 * The chat room window. Prepare creates a fresh online-user table, asks for the list and the
 * profile, and starts a timer repeating the list request. UpdateOnlineList then adds, refreshes
 * and removes rows, until closeEvent drops the table. Outgoing messages are built by TalkRequest,
 * measured against TalkDatagramLimit by RoomLeft, sent through m_send and echoed. Incoming ones go
 * through ShowTalk, which bolds an unread sender until clicked. The member row, its recipient
 * combo entry (item data = user name) and m_currentPeer are kept in step by FillRow,
 * SelectRecipient and RemoveMember.
 */
#include "community/ChatMain.h"

#include "community/ChatEditor.h"
#include "community/ChatPictures.h"
#include "community/ChatSound.h"
#include "community/ChatText.h"
#include "community/FacePalette.h"
#include "community/HashTable.h"
#include "net/Dispatcher.h"
#include "net/Htep.h"
#include "widgets/Dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QCursor>
#include <QFontDialog>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

// Bucket count for both the followed table and each response's table of names seen.
constexpr int OnlineUsersBuckets = 256;
constexpr int OnlineListInterval = 10000; // ms
// The user-name column is the key for every row lookup; column 0 holds the avatar icon, with the
// avatar number in Qt::UserRole.
constexpr int UserNameColumn = 2;
constexpr int NicknameColumn = 1;
constexpr int RegionColumn = 3;
const QString NoRecipient = u"请选择某个在线会员开始聊！"_s;
const QString TooLong = u"消息太长，请分几次发送。"_s;
// The light band that marks the member being talked to (apart from the selection).
const QColor PeerMark(0xFF, 0xF0, 0xB8);

} // namespace

TFormChatMain::TFormChatMain(RequestSender send, LoginSession& session)
    : QWidget(nullptr, Qt::Window), m_send(std::move(send)), m_session(session),
      m_ownFont(ChatText::DefaultFontName, ChatText::DefaultFontSize),
      m_ownStyle(ChatView::NormalFormat()), m_sound(new ArrivalSound(this))
{
    setObjectName(u"FormChatMain"_s);
    setWindowTitle(u"Velamo - 聊天室"_s);
    // Closing this window never ends the application, even when it is the last window open.
    setAttribute(Qt::WA_QuitOnClose, false);
    TimerGetUserList = new QTimer(this);
    TimerGetUserList->setObjectName(u"TimerGetUserList"_s);
    TimerGetUserList->setInterval(OnlineListInterval);
    connect(TimerGetUserList, &QTimer::timeout, this, &TFormChatMain::TimerGetUserListTimer);
    BuildLayout();
}

TFormChatMain::~TFormChatMain() = default;

void TFormChatMain::Prepare()
{
    // A new table each time; UpdateOnlineList ignores responses while it is null.
    m_onlineUsers = std::make_unique<THashTable>(OnlineUsersBuckets);
    m_currentPeer.clear();
    m_unread.clear();
    ListMembers->clear();
    m_send.send(BuildImOnlineList(m_session.cid()));
    m_send.send(BuildUserGetInfo(m_session.cid(), m_session.userName()));
    TimerGetUserList->start();
    LabelLocation->setText(m_session.location());
}

void TFormChatMain::TimerGetUserListTimer()
{
    m_send.send(BuildImOnlineList(m_session.cid()));
}

void TFormChatMain::UpdateOnlineList(const TXMLClientReceive& response)
{
    if (!m_onlineUsers)
        return;
    // Holds every name in this response; rows whose names are missing from it are removed after
    // the loop.
    THashTable seen(OnlineUsersBuckets);
    // Reads user_0, user_1 and so on until the first empty value. Example: user_0 and user_1
    // present and user_2 empty give two entries.
    for (int n = 0;; ++n) {
        const QString value = response.GetValue(u"user_"_s + QString::number(n));
        if (value.isEmpty())
            break;
        const ChatText::OnlineEntry entry = ChatText::ParseOnlineEntry(value);
        // The user's own entry never gets a row.
        if (entry.userName.isEmpty() || entry.userName == m_session.userName())
            continue;
        seen.Put(entry.userName, u"1"_s);
        if (m_onlineUsers->Contains(entry.userName)) {
            // A member who changed their profile shows the new nickname and avatar.
            if (QTreeWidgetItem* row = RowOf(entry.userName))
                FillRow(row, entry.avatar, entry.nickname, entry.region);
            continue;
        }
        m_onlineUsers->Put(entry.userName, u"1"_s);
        AddRow(entry.userName, entry.avatar, entry.nickname, entry.region);
    }
    // Collected first and removed afterwards, because deleting top-level items while indexing them
    // would shift later rows past the loop.
    QList<QTreeWidgetItem*> leaving;
    for (int row = 0; row < ListMembers->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = ListMembers->topLevelItem(row);
        if (!seen.Contains(item->text(UserNameColumn)))
            leaving.append(item);
    }
    // Repaints once after all removals instead of once per row.
    ListMembers->setUpdatesEnabled(false);
    for (QTreeWidgetItem* item : leaving)
        RemoveMember(item);
    ListMembers->setUpdatesEnabled(true);
}

void TFormChatMain::AddRow(const QString& userName, int avatar, const QString& nickname,
                           const QString& region)
{
    // The user name goes in its column at creation; FillRow adds the rest.
    auto* row = new QTreeWidgetItem(ListMembers, {QString(), QString(), userName});
    FillRow(row, avatar, nickname, region);
    // A member who left and returns is bold again if their message is still unread.
    SetHighlight(row, m_unread.contains(userName));
}

void TFormChatMain::FillRow(QTreeWidgetItem* row, int avatar, const QString& nickname,
                            const QString& region)
{
    // On a new row the data is an invalid variant, so the comparison fails and the icon is set;
    // later the icon is rebuilt only when the avatar number changes.
    if (row->data(0, Qt::UserRole) != avatar) {
        row->setIcon(0, ChatPictures::AvatarIcon(avatar));
        row->setData(0, Qt::UserRole, avatar);
    }
    row->setText(NicknameColumn, nickname);
    row->setText(RegionColumn, region);
    // A tool tip reads markup: what a member typed is escaped so it shows as typed.
    row->setToolTip(NicknameColumn,
                    nickname.isEmpty() ? QString() : Qt::convertFromPlainText(nickname));
    // The recipient entry follows the new nickname; an empty nickname keeps its old text.
    const int item = ComboRecipient->findData(row->text(UserNameColumn));
    if (item >= 0 && !nickname.isEmpty())
        ComboRecipient->setItemText(item, nickname);
}

void TFormChatMain::SetHighlight(QTreeWidgetItem* row, bool highlighted)
{
    // Every column turns bold, but IsHighlighted reads only the nickname column.
    for (int column = 0; column < ListMembers->columnCount(); ++column) {
        QFont font = row->font(column);
        font.setBold(highlighted);
        row->setFont(column, font);
    }
}

bool TFormChatMain::IsHighlighted(const QString& userName) const
{
    const QTreeWidgetItem* row = RowOf(userName);
    return row && row->font(NicknameColumn).bold();
}

void TFormChatMain::RemoveMember(QTreeWidgetItem* row)
{
    const QString userName = row->text(UserNameColumn);
    const int item = ComboRecipient->findData(userName);
    if (item >= 0) {
        // Removing the current combo item makes the combo select another; resetting to -1 leaves
        // no recipient, so a message is not sent to someone else.
        const bool selected = item == ComboRecipient->currentIndex();
        ComboRecipient->removeItem(item);
        if (selected)
            ComboRecipient->setCurrentIndex(-1);
    }
    // m_unread keeps the name, so a returning member's row is still bold.
    m_onlineUsers->Remove(userName);
    if (m_currentPeer == userName)
        m_currentPeer.clear();
    delete row;
}

// A linear scan over the rows.
QTreeWidgetItem* TFormChatMain::RowOf(const QString& userName) const
{
    for (int row = 0; row < ListMembers->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = ListMembers->topLevelItem(row);
        if (item->text(UserNameColumn) == userName)
            return item;
    }
    return nullptr;
}

void TFormChatMain::SetPeerMark(const QString& userName, bool marked)
{
    // An empty name, as when there is no current peer, marks nothing.
    QTreeWidgetItem* row = userName.isEmpty() ? nullptr : RowOf(userName);
    if (!row)
        return;
    for (int column = 0; column < ListMembers->columnCount(); ++column)
        row->setBackground(column, marked ? QBrush(PeerMark) : QBrush());
}

QString TFormChatMain::NicknameOf(const QString& userName) const
{
    const QTreeWidgetItem* row = RowOf(userName);
    const QString nickname = row ? row->text(NicknameColumn) : QString();
    // Falls back to the user name when no row exists or its nickname is empty.
    return nickname.isEmpty() ? userName : nickname;
}

void TFormChatMain::ListMembersClick(QTreeWidgetItem* item)
{
    if (!item || ListMembers->topLevelItemCount() == 0)
        return;
    // The old peer's band is cleared before m_currentPeer changes; otherwise it would stay.
    SetPeerMark(m_currentPeer, false);
    m_currentPeer = item->text(UserNameColumn);
    m_unread.remove(m_currentPeer);
    SetHighlight(item, false);
    SetPeerMark(m_currentPeer, true);
    SelectRecipient(m_currentPeer, item->text(NicknameColumn));
}

void TFormChatMain::SelectRecipient(const QString& userName, const QString& display)
{
    int item = ComboRecipient->findData(userName);
    if (item < 0) {
        // The text falls back to the user name; the item data, which Recipient returns, is always
        // the user name.
        ComboRecipient->addItem(display.isEmpty() ? userName : display, userName);
        item = ComboRecipient->count() - 1;
    }
    ComboRecipient->setCurrentIndex(item);
}

QString TFormChatMain::Recipient() const
{
    return ComboRecipient->currentIndex() < 0 ? QString()
                                              : ComboRecipient->currentData().toString();
}

ChatParty TFormChatMain::Self() const
{
    const QString nickname = m_session.nickname();
    const QString userName = m_session.userName();
    // The third field is true for the user's own side; in RecipientParty it is true only when the
    // recipient is the user.
    return {nickname.isEmpty() ? userName : nickname, userName, true};
}

ChatParty TFormChatMain::RecipientParty() const
{
    return {ComboRecipient->currentText(), Recipient(), Recipient() == m_session.userName()};
}

void TFormChatMain::ButtonSendClick()
{
    HideFacePalette();
    if (Recipient().isEmpty()) {
        ShowInfo(NoRecipient);
        return;
    }
    const QString text = EditMessage->EditorText();
    if (text.isEmpty()) {
        EditMessage->setFocus();
        return;
    }
    // Refused before it is sent, and kept in the editor to be split.
    if (RoomLeft() < 0 || !m_send.send(TalkRequest(text))) {
        ShowInfo(TooLong);
        EditMessage->setFocus();
        return;
    }
    ViewConversation->AddMessage(text, m_ownStyle, Self(), RecipientParty());
    EditMessage->clear();
    // clear() resets the typing format, so the chosen font is set again for the next message.
    EditMessage->setCurrentCharFormat(EditMessage->textFormat());
    EditMessage->setFocus();
}

TXMLClientSend TFormChatMain::TalkRequest(const QString& text) const
{
    return BuildImTalk(m_session.cid(), m_session.userName(), Recipient(), m_ownFont.family(),
                       QString::number(m_ownFont.pointSize()), ChatText::ColourValue(m_ownColour),
                       ChatText::StyleText(m_ownFont), text);
}

// Counted on the datagram the message becomes: GBK, markup escapes and the packing all count,
// so a line of faces or of repeated text takes less room than as many varied characters.
qsizetype TFormChatMain::RoomLeft() const
{
    // Example: a datagram of 7000 bytes leaves 900; one of 8000 leaves -100, which is too long.
    return TalkDatagramLimit -
           TMessageDispatcher::DatagramSize(m_send.preview(TalkRequest(EditMessage->EditorText())));
}

void TFormChatMain::UpdateRoom()
{
    const qsizetype room = RoomLeft();
    const bool fits = room >= 0;
    // Example: 3950 bytes left shows 3950 * 100 / 7900 = 50 percent.
    LabelRoom->setText(fits ? u"剩余 %1%"_s.arg(room * 100 / TalkDatagramLimit) : u"消息太长"_s);
    LabelRoom->setStyleSheet(fits ? QString() : u"color: red;"_s);
}

void TFormChatMain::SendPhrase(const QString& phrase)
{
    if (Recipient().isEmpty()) {
        ShowInfo(NoRecipient);
        return;
    }
    // Phrases go with a fixed font name, size 12, colour 000000 and an empty style, not the user's
    // font, but are echoed in m_ownStyle.
    if (!m_send.send(BuildImTalk(m_session.cid(), m_session.userName(), Recipient(), u"fontName"_s,
                                 u"12"_s, u"000000"_s, QString(), phrase))) {
        ShowInfo(TooLong);
        return;
    }
    ViewConversation->AddMessage(phrase, m_ownStyle, Self(), RecipientParty());
}

void TFormChatMain::ShowTalk(const TXMLClientReceive& message)
{
    const QString funame = message.GetValue(u"funame"_s);
    const ChatText::TalkFont font =
        ChatText::ReadTalkFont(message.GetValue(u"font"_s), message.GetValue(u"font_size"_s),
                               message.GetValue(u"color"_s), message.GetValue(u"style"_s));
    QTextCharFormat style = ChatView::NormalFormat();
    style.setFont(font.font);
    style.setForeground(font.colour);
    // Received text shows on white whatever its colour.
    style.setBackground(Qt::white);
    ViewConversation->AddMessage(message.GetValue(u"cnt"_s), style,
                                 {NicknameOf(funame), funame, false}, Self());
    // A message from the member being talked to is not marked unread.
    if (funame != m_currentPeer) {
        m_unread.insert(funame);
        if (QTreeWidgetItem* row = RowOf(funame)) {
            SetHighlight(row, true);
            ListMembers->scrollToItem(row);
        }
    }
    // Counted only when Play reports that a sound started.
    if (m_sound->Play())
        ++m_soundsPlayed;
    QApplication::alert(this, 1000);
}

void TFormChatMain::ShowTalkResult(const TXMLClientReceive& response)
{
    const QString res = response.GetRes();
    // Any other result shows no notice.
    if (res == u"1"_s)
        ViewConversation->AddNotice(u"对方已经离开，这条消息没有送到。"_s);
    else if (res == u"2"_s)
        ViewConversation->AddNotice(u"消息太长，没有发出，请分几次发送。"_s);
}

void TFormChatMain::SetOwnNames(const QString& userName, const QString& nickname)
{
    LabelName->setText(userName);
    SetNickname(nickname);
}

void TFormChatMain::SetNickname(const QString& nickname)
{
    LabelNick->setText(nickname);
}

void TFormChatMain::ApplyOwnFont()
{
    QTextCharFormat format = ChatView::NormalFormat();
    format.setFont(m_ownFont);
    format.setForeground(m_ownColour);
    EditMessage->SetTextFormat(format);
    // The background is added after the editor took the format, so only the echoed messages get
    // white behind them.
    format.setBackground(Qt::white);
    m_ownStyle = format;
}

void TFormChatMain::ButtonFontClick()
{
    HideFacePalette();
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, m_ownFont, this, u"字体"_s);
    if (ok) {
        m_ownFont = chosen;
        ApplyOwnFont();
        // The font name, size, colour and style are part of the request, so the room left changes.
        UpdateRoom();
    }
    EditMessage->setFocus();
    // Focus returns to the editor with the caret at the end, whether or not a font was chosen.
    EditMessage->moveCursor(QTextCursor::End);
}

void TFormChatMain::ButtonColourClick()
{
    HideFacePalette();
    const QColor chosen = QColorDialog::getColor(m_ownColour, this, u"文字颜色"_s);
    if (chosen.isValid()) {
        m_ownColour = chosen;
        ApplyOwnFont();
        UpdateRoom();
    }
    EditMessage->setFocus();
    EditMessage->moveCursor(QTextCursor::End);
}

void TFormChatMain::ButtonFaceClick()
{
    // A second press on the button hides the palette.
    if (RichViewFace->isVisible()) {
        HideFacePalette();
        return;
    }
    // At the button's left edge, its bottom 5 pixels below the conversation's bottom.
    const QWidget* conversation = ViewConversation->parentWidget();
    const int left = ButtonFace->mapTo(this, QPoint(0, 0)).x();
    const int bottom = conversation->mapTo(this, QPoint(0, conversation->height())).y() + 5;
    // Sized first, so its final height places it. Example: button at x 40 and conversation bottom
    // at y 300 put the palette's bottom at 305 and its top at 305 minus its height.
    RichViewFace->adjustSize();
    RichViewFace->move(left, bottom - RichViewFace->height());
    RichViewFace->show();
    // Raised above the widgets it overlaps.
    RichViewFace->raise();
}

void TFormChatMain::RichViewFaceJump(int face)
{
    EditMessage->InsertFace(face);
    HideFacePalette();
    EditMessage->setFocus();
}

void TFormChatMain::ButtonPhrasesClick()
{
    HideFacePalette();
    // Horizontally at the button's left edge, vertically at the mouse pointer.
    const QPoint at(ButtonPhrases->mapToGlobal(QPoint(0, 0)).x(), QCursor::pos().y());
    PopupMenuStatement->popup(at);
}

void TFormChatMain::HideFacePalette()
{
    // Guarded for when the palette has not been created.
    if (RichViewFace)
        RichViewFace->hide();
}

void TFormChatMain::closeEvent(QCloseEvent* event)
{
    // FormClose: the list is no longer followed until the window is prepared again.
    TimerGetUserList->stop();
    // With the table gone, late online-list responses are ignored and IsFollowingOnlineList is
    // false.
    m_onlineUsers.reset();
    HideFacePalette();
    QWidget::closeEvent(event);
}

void TFormChatMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Each show, and each activation while visible, puts the focus in the editor.
    EditMessage->setFocus();
}

void TFormChatMain::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && isVisible())
        EditMessage->setFocus();
}

void TFormChatMain::resizeEvent(QResizeEvent* event)
{
    // The palette's position was computed from the layout when it opened, so it is hidden rather
    // than left misplaced.
    HideFacePalette();
    QWidget::resizeEvent(event);
}

void TFormChatMain::mousePressEvent(QMouseEvent* event)
{
    // A click elsewhere in the window closes the palette.
    HideFacePalette();
    QWidget::mousePressEvent(event);
}
