// The chat window driven as a person would: the online list, choosing a recipient, typing with
// faces, sending, quick phrases, and what incoming messages look like, whatever they carry.
#include "CommunityFixture.h"
#include "ScriptedDialogs.h"
#include "Unnamed.h"
#include "community/ChatEditor.h"
#include "community/ChatMain.h"
#include "community/ChatPictures.h"
#include "community/ChatView.h"
#include "community/CommunityWindows.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTimer>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

using Paras = QList<QPair<QString, QString>>;

// Builds an IM_ONLINE_LIST_RESP with a result of 0 and one user_N parameter per entry, numbered
// from 0 in the order given. As the tests use them, each entry's fields are user name, avatar
// number, display name and region, separated by "|".
TXMLClientReceive OnlineList(const QStringList& entries)
{
    Paras paras{{u"res"_s, u"0"_s}};
    for (int i = 0; i < entries.size(); ++i)
        paras.append({u"user_"_s + QString::number(i), entries[i]});
    return ServerMessage(u"IM_ONLINE_LIST_RESP"_s, paras);
}

// Builds an incoming IM_TALK from the given user to demo, the fixture's own user. The default size
// 9, colour 0 and style 0000 are the same values the window sends for its own messages.
TXMLClientReceive Talk(const QString& from, const QString& cnt, const QString& size = u"9"_s,
                       const QString& colour = u"0"_s, const QString& style = u"0000"_s)
{
    return ServerMessage(u"IM_TALK"_s, {{u"funame"_s, from},
                                        {u"tuname"_s, u"demo"_s},
                                        {u"font"_s, u"宋体"_s},
                                        {u"font_size"_s, size},
                                        {u"color"_s, colour},
                                        {u"style"_s, style},
                                        {u"cnt"_s, cnt}});
}

// The faces of a block in order (-1 for a picture that is no face).
QList<int> FacesOf(const QTextBlock& block)
{
    QList<int> faces;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat format = it.fragment().charFormat();
        // Faces are stored as image fragments named like "face:10"; mid(5) drops the five
        // characters of "face:", so "face:10" yields 10.
        if (format.isImageFormat())
            faces.append(format.toImageFormat().name().mid(5).toInt());
    }
    return faces;
}

// Messages are appended to the conversation, so its last block holds the most recent message line.
QTextBlock LastBlock(const QTextDocument* document)
{
    return document->lastBlock();
}

// The format of the first text character of a block.
QTextCharFormat FirstTextFormat(const QTextBlock& block)
{
    // Image fragments are skipped, so a line that begins with a face still yields the format of
    // its text. A block with no text at all gives a default format.
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (!it.fragment().charFormat().isImageFormat())
            return it.fragment().charFormat();
    }
    return {};
}

} // namespace

// A Qt Test class: every private slot is run as a test case, and each slot ending in _data
// supplies the rows for the slot of the same name without it.
class TestChatWindow : public QObject
{
    Q_OBJECT

private slots:
    void prepareAsksAndFollows();
    void onlineListAddsAndRemoves();
    void emptyFirstEntryClearsList();
    void closedWindowStopsFollowing();
    void sendsLinesAndFaces();
    void sendNeedsRecipientAndText();
    void backspaceTurnsFaceIntoCode();
    void incomingShowsSenderByUserName();
    void incomingLineWithoutFace();
    void incomingDataNeverStopsShowing_data();
    void incomingDataNeverStopsShowing();
    void markupShownAsText();
    void membersTextNeverReadAsMarkup_data();
    void membersTextNeverReadAsMarkup();
    void incomingMessageKeepsTheWindow();
    void roomLeftCountedAfterPacking();
    void messageThatDoesNotFitStays_data();
    void messageThatDoesNotFitStays();
    void quickPhraseSentAtOnce();
    void serverMessagesReachTheWindow();

private:
    // The fixture member is declared before chat, so it is constructed first; chat's initializer
    // relies on fixture.sender() and fixture.session already existing.
    struct Window
    {
        CommunityFixture fixture;
        TFormChatMain chat{fixture.sender(), fixture.session};
        Window()
        {
            chat.resize(700, 520);
            chat.show();
            // Prepare sends the online-list and profile requests and starts the polling timer that
            // prepareAsksAndFollows checks, so every Window begins with two messages already in
            // fixture.sent.
            chat.Prepare();
        }
        // Looks a control up by object name among all of the window's descendants; this is why
        // every control must carry a name.
        template <typename T> T* find(const QString& name) { return chat.findChild<T*>(name); }
        QTreeWidget* list() { return find<QTreeWidget>(u"ListMembers"_s); }
        QComboBox* recipients() { return find<QComboBox>(u"ComboRecipient"_s); }
        ChatEditor* editor() { return find<ChatEditor>(u"EditMessage"_s); }
        ChatView* view() { return find<ChatView>(u"ViewConversation"_s); }
        // The click goes to the viewport at the centre of the row's visual rectangle, because an
        // item view takes mouse input on its viewport rather than on the view widget itself.
        void clickRow(int row)
        {
            QTreeWidget* tree = list();
            const QRect rect = tree->visualItemRect(tree->topLevelItem(row));
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
        }
    };
};

// Checks what Prepare does. It sends IM_ONLINE_LIST and then USER_GET_INFO for the session user,
// shows the session's region, and repeats the list request every 10000 ms, that is every 10
// seconds.
void TestChatWindow::prepareAsksAndFollows()
{
    Window w;
    QCOMPARE(w.fixture.sent.size(), 2);
    QCOMPARE(w.fixture.sent[0].GetCmd(), u"IM_ONLINE_LIST"_s);
    QCOMPARE(w.fixture.sent[1].GetCmd(), u"USER_GET_INFO"_s);
    QCOMPARE(w.fixture.sent[1].GetValue(u"uname"_s), u"demo"_s);
    QCOMPARE(w.find<QLabel>(u"LabelLocation"_s)->text(), u"上海"_s);
    auto* timer = w.find<QTimer>(u"TimerGetUserList"_s);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 10000);
    QCOMPARE(w.chat.windowTitle(), u"Velamo - 聊天室"_s);
    // The faces and avatars are read from beside the program, sharp at double density.
    QCOMPARE(ChatPictures::FacePixmap(10, 1.0).size(), QSize(24, 24));
    // At a device pixel ratio of 2, the 24x24 face becomes 48x48 device pixels.
    QCOMPARE(ChatPictures::FacePixmap(10, 2.0).size(), QSize(48, 48));
    // An avatar requested at 30x30 with a ratio of 2 yields a 60x60 pixmap.
    QCOMPARE(ChatPictures::AvatarIcon(20).pixmap(QSize(30, 30), 2.0).size(), QSize(60, 60));
    // The chat is a top-level window with no parent widget.
    QVERIFY(w.chat.isWindow());
    QVERIFY(!w.chat.parentWidget());
    // UnnamedControls is expected to report nothing for this window.
    QCOMPARE(UnnamedControls(&w.chat).join(u", "_s), QString());
}

void TestChatWindow::onlineListAddsAndRemoves()
{
    Window w;
    w.chat.UpdateOnlineList(OnlineList({u"demo|1|小明|上海"_s, u"li|3|Li|Shenzhen"_s}));
    QTreeWidget* list = w.list();
    QCOMPARE(list->topLevelItemCount(), 1); // the user is not listed
    QTreeWidgetItem* row = list->topLevelItem(0);
    // The avatar number is kept in Qt::UserRole of column 0. Columns 1, 2 and 3 hold the display
    // name, the user name and the region.
    QCOMPARE(row->data(0, Qt::UserRole).toInt(), 3);
    QVERIFY(!row->icon(0).isNull());
    QCOMPARE(row->text(1), u"Li"_s);
    QCOMPARE(row->text(2), u"li"_s);
    QCOMPARE(row->text(3), u"Shenzhen"_s);

    // Clicking a row makes its user name the recipient and shows its display name in the combo
    // box. Column 1 gets a background that marks the chosen row.
    w.clickRow(0);
    QCOMPARE(w.chat.Recipient(), u"li"_s);
    QCOMPARE(w.recipients()->currentText(), u"Li"_s);
    QVERIFY(list->topLevelItem(0)->background(1).color().isValid());

    // A member who changed their profile: the row and the recipient follow, nothing else moves.
    w.chat.UpdateOnlineList(OnlineList({u"li|5|Lee|Beijing"_s}));
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(list->topLevelItem(0)->text(1), u"Lee"_s);
    QCOMPARE(list->topLevelItem(0)->data(0, Qt::UserRole).toInt(), 5);
    QCOMPARE(list->topLevelItem(0)->text(3), u"Beijing"_s);
    // After the profile update the recipient is still the user name li, while the combo box
    // follows the new display name "Lee".
    QCOMPARE(w.chat.Recipient(), u"li"_s);
    QCOMPARE(w.recipients()->currentText(), u"Lee"_s);
    QVERIFY(list->topLevelItem(0)->background(1).color().isValid());

    // li leaves: the row and the chosen recipient go.
    w.chat.UpdateOnlineList(OnlineList({u"demo|1|小明|上海"_s}));
    QCOMPARE(list->topLevelItemCount(), 0);
    QCOMPARE(w.recipients()->count(), 0);
    QCOMPARE(w.recipients()->currentText(), QString());
    QVERIFY(w.chat.Recipient().isEmpty());

    // Coming back, li is listed afresh.
    w.chat.UpdateOnlineList(OnlineList({u"li|99|Li|Shenzhen"_s}));
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(list->topLevelItem(0)->data(0, Qt::UserRole).toInt(), 0); // avatar 99: the default
}

// If the first entry is empty, the whole list is cleared. The li entry that follows it is not
// listed either.
void TestChatWindow::emptyFirstEntryClearsList()
{
    Window w;
    w.chat.UpdateOnlineList(OnlineList({u"li|3|Li|深圳"_s, u"wang|4|王|北京"_s}));
    QCOMPARE(w.list()->topLevelItemCount(), 2);
    w.chat.UpdateOnlineList(OnlineList({QString(), u"li|3|Li|深圳"_s}));
    QCOMPARE(w.list()->topLevelItemCount(), 0);
}

// Closing the window stops the timer and the following of the list, so a list that arrives
// afterwards adds no rows.
void TestChatWindow::closedWindowStopsFollowing()
{
    Window w;
    w.chat.close();
    QVERIFY(!w.chat.isVisible());
    QVERIFY(!w.find<QTimer>(u"TimerGetUserList"_s)->isActive());
    QVERIFY(!w.chat.IsFollowingOnlineList());
    w.chat.UpdateOnlineList(OnlineList({u"li|3|Li|深圳"_s}));
    QCOMPARE(w.list()->topLevelItemCount(), 0);
}

// Return inserts a line break in the editor, and Ctrl+Return sends.
void TestChatWindow::sendsLinesAndFaces()
{
    Window w;
    w.chat.UpdateOnlineList(OnlineList({u"li|3|Li|深圳"_s}));
    w.clickRow(0);
    ChatEditor* editor = w.editor();
    editor->setFocus();
    QTest::keyClicks(editor, u"a"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    // Typing ":" and then ")" after "b" turns the code into face 10, as the next check shows.
    QTest::keyClicks(editor, u"b:)"_s);
    QCOMPARE(FacesOf(editor->document()->lastBlock()), QList<int>{10}); // typed code became face
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);

    const QList<TXMLClientReceive> talks = w.fixture.sentOf(u"IM_TALK"_s);
    QCOMPARE(talks.size(), 1);
    const TXMLClientReceive& talk = talks.first();
    // The line break is sent as "/enter" and the face goes back to its code. So "a", Return, "b:)"
    // is sent as "a/enterb:)".
    QCOMPARE(talk.GetValue(u"cnt"_s), u"a/enterb:)"_s);
    QCOMPARE(talk.GetValue(u"funame"_s), u"demo"_s);
    QCOMPARE(talk.GetValue(u"tuname"_s), u"li"_s);
    QCOMPARE(talk.GetValue(u"font"_s), u"宋体"_s);
    QCOMPARE(talk.GetValue(u"font_size"_s), u"9"_s);
    QCOMPARE(talk.GetValue(u"color"_s), u"0"_s);
    QCOMPARE(talk.GetValue(u"style"_s), u"0000"_s);
    // A successful send empties the editor.
    QVERIFY(editor->EditorText().isEmpty());
    // The emptied editor still draws faces typed next.
    QTest::keyClicks(editor, u":)"_s);
    // After clearing, the face pixmap is still registered in the editor's document under
    // "face:10", at a device-independent size of 24x24.
    const QVariant face =
        editor->document()->resource(QTextDocument::ImageResource, QUrl(u"face:10"_s));
    QCOMPARE(face.value<QPixmap>().deviceIndependentSize(), QSizeF(24, 24));

    // Shown here: the heading, then two indented lines, the second ending with face 10.
    const QTextDocument* shown = w.view()->document();
    // Three blocks: the heading without indent, then "a" and "b" with a face, each with a left
    // margin of 15.
    QCOMPARE(shown->blockCount(), 3);
    const QTextBlock heading = shown->firstBlock();
    // The heading gives the sender's nickname and user name, then the recipient's display name and
    // user name.
    QVERIFY(heading.text().startsWith(u"小明 (demo) 对 Li (li) 说: "_s));
    QCOMPARE(heading.blockFormat().leftMargin(), 0.0);
    const QTextBlock first = heading.next();
    const QTextBlock second = first.next();
    QCOMPARE(first.text(), u"a"_s);
    QCOMPARE(first.blockFormat().leftMargin(), 15.0);
    QCOMPARE(second.blockFormat().leftMargin(), 15.0);
    QCOMPARE(second.text().left(1), u"b"_s);
    QCOMPARE(FacesOf(second), QList<int>{10});
}

// Sending with no recipient shows one Info dialog and sends nothing. Sending with a recipient but
// an empty editor sends nothing and shows no second dialog, so the count stays at 1.
void TestChatWindow::sendNeedsRecipientAndText()
{
    Window w;
    ScriptedDialogs dialogs;
    dialogs.expect(DialogService::Kind::Info);
    QTest::keyClicks(w.editor(), u"hello"_s);
    QTest::mouseClick(w.find<QPushButton>(u"ButtonSend"_s), Qt::LeftButton);
    QCOMPARE(dialogs.lastText(), u"请选择某个在线会员开始聊！"_s);
    QVERIFY(w.fixture.sentOf(u"IM_TALK"_s).isEmpty());

    w.chat.SelectRecipient(u"li"_s, QString());
    QCOMPARE(w.recipients()->currentText(), u"li"_s); // no display name: the user name
    // The editor is cleared so that only the missing text, and not the missing recipient, can stop
    // this second send.
    w.editor()->clear();
    QTest::mouseClick(w.find<QPushButton>(u"ButtonSend"_s), Qt::LeftButton);
    QVERIFY(w.fixture.sentOf(u"IM_TALK"_s).isEmpty());
    QVERIFY(dialogs.allShown());
    QCOMPARE(dialogs.shown().size(), 1);
}

// The code ":~" becomes face 0. Backspace right after a face puts its code back as plain text
// instead of deleting it.
void TestChatWindow::backspaceTurnsFaceIntoCode()
{
    Window w;
    ChatEditor* editor = w.editor();
    editor->setFocus();
    QTest::keyClicks(editor, u"x:~"_s);
    QCOMPARE(FacesOf(editor->document()->firstBlock()), QList<int>{0});
    QTest::keyClick(editor, Qt::Key_Backspace);
    // The face is replaced by its two characters, so the plain text reads "x:~" again and no image
    // is left.
    QCOMPARE(editor->toPlainText(), u"x:~"_s);
    QVERIFY(FacesOf(editor->document()->firstBlock()).isEmpty());
    // Text typed on is text, not a picture.
    QTest::keyClicks(editor, u"y"_s);
    // The "~" followed by "y" does not form a new face; the editor text stays literal.
    QCOMPARE(editor->EditorText(), u"x:~y"_s);
}

// wang is not in the online list, so the heading uses the user name for the display name: "wang
// (wang)".
void TestChatWindow::incomingShowsSenderByUserName()
{
    Window w;
    w.chat.ShowTalk(Talk(u"wang"_s, u"你好"_s));
    const QTextDocument* shown = w.view()->document();
    const QTextBlock heading = shown->firstBlock();
    QVERIFY(heading.text().startsWith(u"wang (wang) 对 小明 (demo) 说: "_s));
    // The sender's name is a link; clicking it chooses the sender as the recipient.
    const QTextCharFormat link = FirstTextFormat(heading);
    QVERIFY(link.isAnchor());
    // A cursor one character into the heading lies inside the sender's name. Its rectangle gives a
    // point inside the link to click.
    QTextCursor cursor(heading);
    cursor.setPosition(heading.position() + 1);
    w.view()->ensureCursorVisible();
    QTest::mouseClick(w.view()->viewport(), Qt::LeftButton, {},
                      w.view()->cursorRect(cursor).center());
    // QTRY_COMPARE keeps retrying until it times out, so a recipient set later in the event loop
    // after the click still passes.
    QTRY_COMPARE(w.chat.Recipient(), u"wang"_s);
    QCOMPARE(w.recipients()->currentText(), u"wang"_s);
}

void TestChatWindow::incomingLineWithoutFace()
{
    Window w;
    // Incoming text is shown literally: the ":)" in a received message stays as characters and is
    // not turned into a face.
    w.chat.ShowTalk(Talk(u"li"_s, u"see: :)"_s));
    const QTextBlock line = LastBlock(w.view()->document());
    QCOMPARE(line.text(), u"see: :)"_s);
    QVERIFY(FacesOf(line).isEmpty());
}

// Rows pair the sent size, colour and style with what should be shown. "as sent" shows 14 points,
// colour 255 as red, and style "1000" as bold. A size that is not a number falls back to 9 points.
// A colour that is not a number gives black. An empty style gives no bold.
void TestChatWindow::incomingDataNeverStopsShowing_data()
{
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("style");
    QTest::addColumn<int>("points");
    QTest::addColumn<QColor>("shown");
    QTest::addColumn<bool>("bold");
    QTest::newRow("as sent") << u"14"_s << u"255"_s << u"1000"_s << 14 << QColor(Qt::red) << true;
    QTest::newRow("font_size abc")
        << u"abc"_s << u"0"_s << u"0000"_s << 9 << QColor(Qt::black) << false;
    QTest::newRow("colour red") << u"12"_s << u"red"_s << u"0000"_s << 12 << QColor(Qt::black)
                                << false;
    QTest::newRow("style empty") << u"12"_s << u"0"_s << QString() << 12 << QColor(Qt::black)
                                 << false;
}

void TestChatWindow::incomingDataNeverStopsShowing()
{
    QFETCH(QString, size);
    QFETCH(QString, colour);
    QFETCH(QString, style);
    Window w;
    // Avatar 99 still produces a row, which the next line checks before the message arrives.
    w.chat.UpdateOnlineList(OnlineList({u"li|99|Li|深圳"_s}));
    QCOMPARE(w.list()->topLevelItemCount(), 1);
    // Whatever the formatting values are, the message text is still shown in full.
    w.chat.ShowTalk(Talk(u"li"_s, u"收到了吗"_s, size, colour, style));
    const QTextBlock line = LastBlock(w.view()->document());
    QCOMPARE(line.text(), u"收到了吗"_s);
    const QTextCharFormat format = FirstTextFormat(line);
    // The point size is rounded because pointSizeF may not be a whole number.
    QTEST(qRound(format.font().pointSizeF()), "points");
    QTEST(format.foreground().color(), "shown");
    QTEST(format.font().bold(), "bold");
}

// Markup in a display name and in a message is shown as literal characters. "<b>" does not make
// the text bold, and "&amp;" is not turned into "&".
void TestChatWindow::markupShownAsText()
{
    Window w;
    w.chat.UpdateOnlineList(OnlineList({u"li|3|<i>Li</i>|深圳"_s}));
    w.chat.ShowTalk(Talk(u"li"_s, u"<b>粗体</b>&amp;"_s));
    const QTextDocument* shown = w.view()->document();
    QVERIFY(shown->firstBlock().text().startsWith(u"<i>Li</i> (li)"_s));
    const QTextBlock line = LastBlock(shown);
    QCOMPARE(line.text(), u"<b>粗体</b>&amp;"_s);
    QVERIFY(!FirstTextFormat(line).font().bold());
}

// Each row is put into both the nickname and the region. The rows cover an image tag pointing at a
// local address, a bold tag, escaped entities, and plain text.
void TestChatWindow::membersTextNeverReadAsMarkup_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("picture") << u"<img src=\"http://127.0.0.1:9/x.png\">"_s;
    QTest::newRow("bold") << u"<b>Li</b>"_s;
    QTest::newRow("entity") << u"&lt;3 &amp; more"_s;
    QTest::newRow("plain") << u"小李"_s;
}

// Whatever another member (or the server) puts in a nickname or region shows as those
// characters in the list's tool tip, the recipient list and the "我的资料" labels.
void TestChatWindow::membersTextNeverReadAsMarkup()
{
    QFETCH(QString, text);
    Window w;
    // The same text serves as both the display name (field 3) and the region (field 4) of member
    // li.
    w.chat.UpdateOnlineList(OnlineList({u"li|3|"_s + text + u"|"_s + text}));
    QTreeWidgetItem* row = w.list()->topLevelItem(0);
    QCOMPARE(row->text(1), text);
    QCOMPARE(row->text(3), text);
    // A tool tip is read as markup when it looks like markup: what it shows is what was sent.
    const QString tip = row->toolTip(1);
    // This reproduces Qt's own choice for tool tips: text that might be rich text is read as HTML,
    // anything else as plain text. If the rendered plain text equals the original, the tip escaped
    // its markup.
    QTextDocument shownTip;
    if (Qt::mightBeRichText(tip))
        shownTip.setHtml(tip);
    else
        shownTip.setPlainText(tip);
    QCOMPARE(shownTip.toPlainText().trimmed(), text);
    // After the row is clicked, the combo box shows the raw text as the recipient.
    w.clickRow(0);
    QCOMPARE(w.recipients()->currentText(), text);

    // The window's own names are set to the same text. Each label must then either use plain text
    // format or hold text that Qt would not take as markup.
    w.chat.SetOwnNames(text, text);
    for (const QString& name : {u"LabelName"_s, u"LabelNick"_s, u"LabelLocation"_s}) {
        auto* label = w.find<QLabel>(name);
        QVERIFY2(label->textFormat() == Qt::PlainText || !Qt::mightBeRichText(label->text()),
                 qPrintable(name));
    }
}

// A message while the window is open joins the conversation: the list is not asked for again,
// the recipient and the text being typed stay, and the sender's row stands out until clicked.
void TestChatWindow::incomingMessageKeepsTheWindow()
{
    CommunityFixture fixture;
    CommunityWindows community(fixture.sender(), fixture.session);
    // OpenChat sends the first IM_ONLINE_LIST. The count of 1 checked after OnTalk shows that the
    // incoming message did not request the list again.
    community.OpenChat();
    TFormChatMain* chat = community.chat();
    community.OnOnlineList(OnlineList({u"li|3|Li|深圳"_s, u"wang|4|王|北京"_s}));
    chat->SelectRecipient(u"li"_s, u"Li"_s);
    auto* editor = chat->findChild<ChatEditor*>(u"EditMessage"_s);
    QTest::keyClicks(editor, u"half typed"_s);

    // A message from wang, who is not the chosen recipient, must leave the recipient li and the
    // half-typed text in place.
    community.OnTalk(Talk(u"wang"_s, u"在吗"_s));
    auto* list = chat->findChild<QTreeWidget*>(u"ListMembers"_s);
    QCOMPARE(list->topLevelItemCount(), 2);
    QCOMPARE(fixture.sentOf(u"IM_ONLINE_LIST"_s).size(), 1);
    QCOMPARE(chat->Recipient(), u"li"_s);
    QCOMPARE(editor->EditorText(), u"half typed"_s);
    QCOMPARE(chat->findChild<ChatView*>(u"ViewConversation"_s)->document()->lastBlock().text(),
             u"在吗"_s);
    QVERIFY(chat->IsHighlighted(u"wang"_s));
    QVERIFY(!chat->IsHighlighted(u"li"_s));

    // Clicking the sender's row answers them; the highlight has done its work.
    QTreeWidgetItem* wang = list->topLevelItem(1);
    // wang is row 1 because the rows keep the order in which the list gave them.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(wang).center());
    QCOMPARE(chat->Recipient(), u"wang"_s);
    QVERIFY(!chat->IsHighlighted(u"wang"_s));

    // Once the window was closed, a message opens it afresh and the sender stands out when
    // the list arrives.
    chat->close();
    // OnTalk on a closed window shows it and prepares it again, which sends the second
    // IM_ONLINE_LIST counted below.
    community.OnTalk(Talk(u"li"_s, u"你好"_s));
    QVERIFY(chat->isVisible());
    QCOMPARE(fixture.sentOf(u"IM_ONLINE_LIST"_s).size(), 2);
    community.OnOnlineList(OnlineList({u"li|3|Li|深圳"_s}));
    // The sender li is marked as soon as the requested list arrives.
    QVERIFY(chat->IsHighlighted(u"li"_s));
}

// The room shown is what is left of the datagram after the message is encoded and packed:
// repeated text packs tighter than varied text of the same length.
void TestChatWindow::roomLeftCountedAfterPacking()
{
    Window w;
    w.chat.SelectRecipient(u"li"_s, u"Li"_s);
    auto* room = w.find<QLabel>(u"LabelRoom"_s);
    // Even an empty message leaves less than the full limit, because the rest of the message
    // already takes part of the datagram.
    const qsizetype empty = w.chat.RoomLeft();
    QVERIFY(empty > 0 && empty < TFormChatMain::TalkDatagramLimit);
    // The label shows room left times 100 divided by the limit, using integer division. For
    // example, 900 bytes left out of a limit of 1000 would show 90%.
    QCOMPARE(room->text(), u"剩余 %1%"_s.arg(empty * 100 / TFormChatMain::TalkDatagramLimit));

    // 3000 copies of one character pack tightly, so this text still fits.
    w.editor()->setPlainText(QString(3000, u'婚'));
    const qsizetype repeated = w.chat.RoomLeft();
    QString varied;
    // 4000 characters starting at U+4E00, stepped by a fixed multiplier modulo 0x2000 so that
    // neighbouring characters differ and the text packs poorly.
    for (int i = 0; i < 4000; ++i)
        varied += QChar(char16_t(0x4E00 + (i * 7919) % 0x2000));
    w.editor()->setPlainText(varied);
    const qsizetype mixed = w.chat.RoomLeft();
    QVERIFY(repeated > 0);
    // For varied text the room left goes negative, and the label then shows the too-long text in
    // place of a percentage.
    QVERIFY2(mixed < 0, qPrintable(QString::number(mixed)));
    QCOMPARE(room->text(), u"消息太长"_s);
}

// One row exceeds the datagram with 4000 varied characters. The other sends only 10 characters,
// but the fixture's transport refuses the send.
void TestChatWindow::messageThatDoesNotFitStays_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("refusing");
    QTest::newRow("longer than the room") << 4000 << false;
    QTest::newRow("refused by the transport") << 10 << true;
}

// A message that cannot go says so and stays in the editor to be split; nothing is sent or
// shown as sent.
void TestChatWindow::messageThatDoesNotFitStays()
{
    QFETCH(int, length);
    QFETCH(bool, refusing);
    Window w;
    // refusing makes the fixture's transport reject what the window sends, so the short message
    // also fails.
    w.fixture.refusing = refusing;
    w.chat.SelectRecipient(u"li"_s, u"Li"_s);
    QString text;
    for (int i = 0; i < length; ++i)
        text += QChar(char16_t(0x4E00 + (i * 7919) % 0x2000));
    w.editor()->setPlainText(text);
    // The block count is taken before sending so the test can check that nothing was appended to
    // the conversation.
    const int blocks = w.view()->document()->blockCount();
    ScriptedDialogs dialogs;
    dialogs.expect(DialogService::Kind::Info);
    // Ctrl+Return sends, as in sendsLinesAndFaces.
    QTest::keyClick(w.editor(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(dialogs.lastText(), u"消息太长，请分几次发送。"_s);
    QVERIFY(w.fixture.sentOf(u"IM_TALK"_s).isEmpty());
    QCOMPARE(w.editor()->EditorText(), text);
    QCOMPARE(w.view()->document()->blockCount(), blocks);
}

void TestChatWindow::quickPhraseSentAtOnce()
{
    Window w;
    ScriptedDialogs dialogs;
    // The quick-phrase action is found by its object name, N4.
    auto* phrase = w.chat.findChild<QAction*>(u"N4"_s);
    QVERIFY(phrase);
    dialogs.expect(DialogService::Kind::Info);
    phrase->trigger();
    QCOMPARE(dialogs.lastText(), u"请选择某个在线会员开始聊！"_s);

    w.chat.SelectRecipient(u"li"_s, u"Li"_s);
    // A draft in the editor does not affect the phrase. The phrase is sent at once with its own
    // text and formatting: font "fontName", size 12, colour "000000" and an empty style, unlike
    // the editor's 宋体, 9, 0 and 0000.
    QTest::keyClicks(w.editor(), u"draft"_s);
    phrase->trigger();
    const QList<TXMLClientReceive> talks = w.fixture.sentOf(u"IM_TALK"_s);
    QCOMPARE(talks.size(), 1);
    QCOMPARE(talks[0].GetValue(u"cnt"_s), u"很高兴认识你:)"_s);
    QCOMPARE(talks[0].GetValue(u"font"_s), u"fontName"_s);
    QCOMPARE(talks[0].GetValue(u"font_size"_s), u"12"_s);
    QCOMPARE(talks[0].GetValue(u"color"_s), u"000000"_s);
    QCOMPARE(talks[0].GetValue(u"style"_s), QString());
    const QTextBlock line = LastBlock(w.view()->document());
    // The ":)" in the phrase appears as face 10 in the line shown.
    QCOMPARE(FacesOf(line), QList<int>{10});
    QCOMPARE(w.editor()->EditorText(), u"draft"_s); // the editor is left alone
}

// Until a chat window exists, OnOnlineList and OnUserGetInfo create no window and send nothing.
void TestChatWindow::serverMessagesReachTheWindow()
{
    CommunityFixture fixture;
    CommunityWindows community(fixture.sender(), fixture.session);
    // Nothing is created for a list or a profile while no chat window exists.
    community.OnOnlineList(OnlineList({u"li|3|Li|深圳"_s}));
    community.OnUserGetInfo(ServerMessage(u"USER_GET_INFO_RESP"_s, {{u"nickname"_s, u"小明"_s}}));
    QVERIFY(!community.chat());
    QVERIFY(fixture.sent.isEmpty());

    // An incoming message opens the window, prepared, and shows itself.
    community.OnTalk(Talk(u"li"_s, u"在吗"_s));
    // An incoming IM_TALK creates the window, shows it and prepares it, which sends one list
    // request and one profile request.
    TFormChatMain* chat = community.chat();
    QVERIFY(chat);
    QVERIFY(chat->isVisible());
    QCOMPARE(fixture.sentOf(u"IM_ONLINE_LIST"_s).size(), 1);
    QCOMPARE(fixture.sentOf(u"USER_GET_INFO"_s).size(), 1);
    QCOMPARE(chat->findChild<ChatView*>(u"ViewConversation"_s)->document()->lastBlock().text(),
             u"在吗"_s);

    community.OnUserGetInfo(ServerMessage(u"USER_GET_INFO_RESP"_s, {{u"nickname"_s, u"小明"_s}}));
    // The name label comes from the session user, while the nickname label comes from the answer's
    // nickname.
    QCOMPARE(chat->findChild<QLabel*>(u"LabelName"_s)->text(), u"demo"_s);
    QCOMPARE(chat->findChild<QLabel*>(u"LabelNick"_s)->text(), u"小明"_s);
    community.OnOnlineList(OnlineList({u"li|3|Li|深圳"_s}));
    QCOMPARE(chat->findChild<QTreeWidget*>(u"ListMembers"_s)->topLevelItemCount(), 1);

    // An IM_TALK_RESP with a result of 2 appends a line to the conversation that begins with the
    // too-long text.
    community.OnTalkResult(ServerMessage(u"IM_TALK_RESP"_s, {{u"res"_s, u"2"_s}}));
    QVERIFY(chat->findChild<ChatView*>(u"ViewConversation"_s)
                ->document()
                ->lastBlock()
                .text()
                .startsWith(u"消息太长"_s));
}

// QTEST_MAIN generates main, which builds the application object and runs every test slot. The
// .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestChatWindow)
#include "tst_chatwindow.moc"
