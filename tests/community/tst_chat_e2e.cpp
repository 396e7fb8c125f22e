// End-to-end: two members, each with the real transport, dispatcher and community windows,
// chat, see each other come and go, save a profile and receive pushed notices through a
// velamo-server started in this process on free loopback ports.
//
// Both members live in one process, each with a session of its own: whatever a member's
// windows do runs with that member's session values in place (AsMember), and their requests
// carry their own cid.
#include "CommunityFixture.h"
#include "E2eSupport.h"
#include "ScriptedDialogs.h"
#include "Shots.h"
#include "community/ChatEditor.h"
#include "community/ChatMain.h"
#include "community/ChatView.h"
#include "community/CommunitySend.h"
#include "community/CommunityWindows.h"
#include "community/PushMessage.h"
#include "community/UserSetInfo.h"
#include "widgets/Shell.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

struct Member
{
    QString name;
    QString nickname;
    QString region;
    TestClient client;
    std::unique_ptr<CommunityWindows> community;
};

// The session values of one member for as long as it lives, in the member's own session; a
// nickname the member's windows set (a saved profile) stays with the member.
class AsMember
{
public:
    explicit AsMember(Member& member) : m_member(member), m_given(member.nickname)
    {
        LoginSession& session = member.client.session;
        session.setCid(member.client.cid);
        session.setUserName(member.name);
        session.setNickname(member.nickname);
        session.setLocation(member.region);
    }
    ~AsMember()
    {
        const QString nickname = m_member.client.session.nickname();
        if (nickname != m_given)
            m_member.nickname = nickname;
    }

private:
    Member& m_member;
    QString m_given; // the member's nickname when this began
};

// Wires a member's windows to its own dispatcher, each message handled as that member.
void Connect(Member& m)
{
    // Each request goes with the member's own cid.
    const auto asMember = [&m](TXMLClientSend request) {
        request.SetCid(m.client.cid);
        return request;
    };
    const RequestSender send{[&m, asMember](const TXMLClientSend& request) {
                                 return m.client.dispatcher.SendRequest(asMember(request));
                             },
                             [&m, asMember](const TXMLClientSend& request) {
                                 return m.client.dispatcher.NextRequestText(asMember(request));
                             }};
    m.community = std::make_unique<CommunityWindows>(send, m.client.session);
    CommunityWindows* c = m.community.get();
    TMessageDispatcher* d = &m.client.dispatcher;
    auto as = [&m](void (CommunityWindows::*handler)(const TXMLClientReceive&)) {
        return [&m, handler](const TXMLClientReceive& message) {
            AsMember as(m);
            (m.community.get()->*handler)(message);
        };
    };
    QObject::connect(d, &TMessageDispatcher::onlineListResponse, c,
                     as(&CommunityWindows::OnOnlineList));
    QObject::connect(d, &TMessageDispatcher::talkReceived, c, as(&CommunityWindows::OnTalk));
    QObject::connect(d, &TMessageDispatcher::talkResponse, c, as(&CommunityWindows::OnTalkResult));
    QObject::connect(d, &TMessageDispatcher::userSetInfoResponse, c,
                     as(&CommunityWindows::OnUserSetInfo));
    QObject::connect(d, &TMessageDispatcher::userGetInfoResponse, c,
                     [&m](const TXMLClientReceive& answer) {
                         if (answer.GetValue(u"uname"_s) == m.name)
                             m.nickname = answer.GetValue(u"nickname"_s);
                         AsMember as(m);
                         m.community->OnUserGetInfo(answer);
                     });
}

QTreeWidget* OnlineList(Member& m)
{
    return m.community->chat()->findChild<QTreeWidget*>(u"ListMembers"_s);
}

QTreeWidgetItem* RowOf(Member& m, const QString& name)
{
    QTreeWidget* list = OnlineList(m);
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        if (list->topLevelItem(row)->text(2) == name)
            return list->topLevelItem(row);
    }
    return nullptr;
}

const QTextDocument* Conversation(Member& m)
{
    return m.community->chat()->findChild<ChatView*>(u"ViewConversation"_s)->document();
}

QList<int> FacesOf(const QTextBlock& block)
{
    QList<int> faces;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().isImageFormat())
            faces.append(it.fragment().charFormat().toImageFormat().name().mid(5).toInt());
    }
    return faces;
}

// The heading of the newest message (the block before its single line).
QString LastHeading(Member& m)
{
    return Conversation(m)->lastBlock().previous().text();
}

// Text that hardly compresses: random characters of the common GBK range.
QString RandomText(int length)
{
    QString text;
    auto* random = QRandomGenerator::global();
    for (int i = 0; i < length; ++i)
        text += QChar(char16_t(0x4E00 + random->bounded(0x2000)));
    return text;
}

// The member's list is asked for every 50 ms instead of every 10 seconds.
void FollowQuickly(Member& m)
{
    m.community->chat()->findChild<QTimer*>(u"TimerGetUserList"_s)->setInterval(50);
}

void Type(Member& m, const QString& asciiText)
{
    AsMember as(m);
    // Keys go to the active window, as they do for a person at the keyboard.
    TFormChatMain* chat = m.community->chat();
    chat->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(chat));
    auto* editor = chat->findChild<ChatEditor*>(u"EditMessage"_s);
    QTest::keyClicks(editor, asciiText);
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
}

void ChooseRow(Member& m, const QString& name)
{
    AsMember as(m);
    QTreeWidget* list = OnlineList(m);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(RowOf(m, name)).center());
}

} // namespace

class TestChatE2e : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void chatBothWaysWithFaces();
    void onlineListFollowsWhoComesAndGoes();
    void profileSavesAndShowsInChat();
    void serverChecksAvatar_data();
    void serverChecksAvatar();
    void tooLongMessageRefused();
    void oversizedRequestNeverJamsTheConnection();
    void pushReplacesAndOpensPortalLink();
    void screenshots();

private:
    bool loginBoth();

    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<Member> m_demo;
    std::unique_ptr<Member> m_li;
};

void TestChatE2e::init()
{
    m_server = std::make_unique<TestServer>();
    QVERIFY(m_server->start());
    Settings settings = AppSettings();
    settings.programDir = qEnvironmentVariable("VELAMO_BIN_DIR");
    settings.dataDir = settings.programDir;
    SetAppSettings(settings);
    m_demo.reset(new Member{u"demo"_s, QString(), u"上海"_s, {}, {}});
    m_li.reset(new Member{u"li ming"_s, QString(), u"北京"_s, {}, {}});
    Connect(*m_demo);
    Connect(*m_li);
    QVERIFY(loginBoth());
}

void TestChatE2e::cleanup()
{
    m_demo.reset();
    m_li.reset();
    m_server.reset();
}

bool TestChatE2e::loginBoth()
{
    return m_demo->client.login(u"demo"_s, u"demo"_s) == u"0"_s &&
           m_li->client.login(u"li ming"_s, u"secret"_s) == u"0"_s;
}

void TestChatE2e::chatBothWaysWithFaces()
{
    Member& demo = *m_demo;
    Member& li = *m_li;
    {
        AsMember as(demo);
        demo.community->OpenChat();
    }
    QTRY_VERIFY_WITH_TIMEOUT(RowOf(demo, u"li ming"_s), 10000);
    QVERIFY(!RowOf(demo, u"demo"_s));
    ChooseRow(demo, u"li ming"_s);
    Type(demo, u"hi:)"_s);

    // li's chat window opens by itself with the message; the sender shows by user name.
    QTRY_VERIFY_WITH_TIMEOUT(li.community->chat() && li.community->chat()->isVisible(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(Conversation(li)->lastBlock().text().left(2), u"hi"_s, 10000);
    QCOMPARE(FacesOf(Conversation(li)->lastBlock()), QList<int>{10});
    QVERIFY(LastHeading(li).startsWith(u"demo (demo) 对 "_s));

    // li answers from the online list, which refills after the window was prepared.
    QTRY_VERIFY_WITH_TIMEOUT(RowOf(li, u"demo"_s), 10000);
    ChooseRow(li, u"demo"_s);
    Type(li, u"ok:~"_s);
    QTRY_COMPARE_WITH_TIMEOUT(Conversation(demo)->lastBlock().text().left(2), u"ok"_s, 10000);
    QCOMPARE(FacesOf(Conversation(demo)->lastBlock()), QList<int>{0});
    QVERIFY(LastHeading(demo).startsWith(u"li ming (li ming) 对 "_s));
    // Both messages were delivered: neither side shows a notice.
    QVERIFY(!Conversation(demo)->toPlainText().contains(u"没有送到"_s));
    QVERIFY(!Conversation(li)->toPlainText().contains(u"没有送到"_s));
}

void TestChatE2e::onlineListFollowsWhoComesAndGoes()
{
    Member& demo = *m_demo;
    {
        AsMember as(demo);
        demo.community->OpenChat();
    }
    FollowQuickly(demo);
    QTRY_VERIFY_WITH_TIMEOUT(RowOf(demo, u"li ming"_s), 10000);
    QCOMPARE(RowOf(demo, u"li ming"_s)->text(3), u"北京"_s);
    {
        AsMember as(demo);
        demo.community->chat()->SelectRecipient(u"li ming"_s, QString());
    }
    m_li->client.send([](const QString& cid) { return BuildLogout(cid); });
    QTRY_VERIFY_WITH_TIMEOUT(!RowOf(demo, u"li ming"_s), 10000);
    QVERIFY(demo.community->chat()->Recipient().isEmpty());

    // Back again.
    QCOMPARE(m_li->client.login(u"li ming"_s, u"secret"_s), u"0"_s);
    QTRY_VERIFY_WITH_TIMEOUT(RowOf(demo, u"li ming"_s), 10000);

    // After closing, the list is no longer asked for.
    demo.community->chat()->close();
    QVERIFY(!demo.community->chat()->findChild<QTimer*>(u"TimerGetUserList"_s)->isActive());
}

void TestChatE2e::profileSavesAndShowsInChat()
{
    Member& demo = *m_demo;
    Member& li = *m_li;
    {
        AsMember as(li);
        li.community->OpenChat();
    }
    // The chat's own USER_GET_INFO is answered before the profile window asks again.
    QTRY_VERIFY_WITH_TIMEOUT(li.client.count(u"USER_GET_INFO_RESP"_s) == 1, 10000);
    ScriptedDialogs dialogs;
    dialogs.expect(DialogService::Kind::Info);
    QTimer::singleShot(0, this, [&] {
        TFormUserSetInfo* profile = li.community->profile();
        auto edit = [profile](const QString& name) { return profile->findChild<QLineEdit*>(name); };
        // The answer fills the window first (an empty profile here).
        if (!QTest::qWaitFor([&] { return li.client.count(u"USER_GET_INFO_RESP"_s) == 2; }, 10000))
            return;
        AsMember as(li);
        edit(u"EditNick"_s)->setText(u"小李"_s);
        edit(u"EditEmail"_s)->setText(u"li@example.com"_s);
        profile->findChild<QComboBox*>(u"ComboAvatar"_s)->setCurrentIndex(7);
        QTest::mouseClick(profile->findChild<QPushButton*>(u"ButtonOk"_s), Qt::LeftButton);
    });
    {
        AsMember as(li);
        li.community->OpenProfile(); // modal until the server has accepted the save
    }
    QCOMPARE(dialogs.lastText(), u"更新成功"_s);
    QCOMPARE(li.community->chat()->findChild<QLabel*>(u"LabelNick"_s)->text(), u"小李"_s);
    const auto stored = m_server->server->accounts().profile(u"li ming"_s);
    QVERIFY(stored);
    QCOMPARE(stored->nickname, u"小李"_s);
    QCOMPARE(stored->iconid, u"7"_s);
    QCOMPARE(stored->email, u"li@example.com"_s);

    // demo sees the new nickname and avatar in the list, and li's messages carry it.
    {
        AsMember as(demo);
        demo.community->OpenChat();
    }
    QTRY_VERIFY_WITH_TIMEOUT(RowOf(demo, u"li ming"_s), 10000);
    QCOMPARE(RowOf(demo, u"li ming"_s)->text(1), u"小李"_s);
    QCOMPARE(RowOf(demo, u"li ming"_s)->data(0, Qt::UserRole).toInt(), 7);
    {
        AsMember as(li);
        li.community->chat()->SelectRecipient(u"demo"_s, QString());
    }
    Type(li, u"hello"_s);
    QVERIFY(LastHeading(li).startsWith(u"小李 (li ming) 对 "_s));
    QTRY_COMPARE_WITH_TIMEOUT(Conversation(demo)->lastBlock().text(), u"hello"_s, 10000);
}

void TestChatE2e::serverChecksAvatar_data()
{
    QTest::addColumn<QString>("iconid");
    QTest::addColumn<QString>("res");
    QTest::newRow("none") << u"-1"_s << u"0"_s;
    QTest::newRow("first") << u"0"_s << u"0"_s;
    QTest::newRow("last") << u"19"_s << u"0"_s;
    QTest::newRow("20") << u"20"_s << u"1"_s;
    QTest::newRow("-2") << u"-2"_s << u"1"_s;
    QTest::newRow("abc") << u"abc"_s << u"1"_s;
    QTest::newRow("empty") << QString() << u"1"_s;
}

void TestChatE2e::serverChecksAvatar()
{
    QFETCH(QString, iconid);
    TestClient& client = m_li->client;
    const int before = client.count(u"USER_SET_INFO_RESP"_s);
    client.send([&](const QString& cid) {
        UserInfo info;
        info.uname = u"li ming"_s;
        info.nickname = u"Li"_s;
        info.email = u"li@example.com"_s;
        info.gender = u"1"_s;
        info.iconid = iconid;
        return BuildUserSetInfo(cid, info);
    });
    QTRY_VERIFY_WITH_TIMEOUT(client.count(u"USER_SET_INFO_RESP"_s) > before, 10000);
    QTEST(client.last(u"USER_SET_INFO_RESP"_s)->GetRes(), "res");
}

void TestChatE2e::tooLongMessageRefused()
{
    Member& demo = *m_demo;
    {
        AsMember as(demo);
        demo.community->OpenChat();
        demo.community->chat()->SelectRecipient(u"li ming"_s, QString());
    }
    // Text that hardly compresses: random characters of the common GBK range. The editor
    // refuses it before anything is sent and keeps it.
    const QString text = RandomText(4000);
    {
        AsMember as(demo);
        auto* editor = demo.community->chat()->findChild<ChatEditor*>(u"EditMessage"_s);
        editor->insertPlainText(text);
        ScriptedDialogs dialogs;
        dialogs.expect(DialogService::Kind::Info);
        QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(dialogs.lastText(), u"消息太长，请分几次发送。"_s);
        QCOMPARE(editor->EditorText(), text);
        editor->clear();
    }
    // Sent all the same (one datagram holds it, the recipient's would not): the server
    // refuses to pass it on, and the conversation says so.
    {
        AsMember as(demo);
        QVERIFY(demo.client.dispatcher
                    .SendRequest(BuildImTalk(demo.client.cid, u"demo"_s, u"li ming"_s, u"宋体"_s,
                                             u"9"_s, u"0"_s, u"0000"_s, text))
                    .has_value());
    }
    QTRY_VERIFY_WITH_TIMEOUT(Conversation(demo)->lastBlock().text().startsWith(u"消息太长"_s),
                             10000);
    QCOMPARE(m_li->client.count(u"IM_TALK"_s), 0);

    // A message to someone who is not there says so.
    {
        AsMember as(demo);
        demo.community->chat()->SelectRecipient(u"nobody"_s, QString());
    }
    Type(demo, u"hello"_s);
    QTRY_VERIFY_WITH_TIMEOUT(Conversation(demo)->lastBlock().text().contains(u"没有送到"_s), 10000);
}

// A request larger than one datagram the server takes is refused to its sender at once; the
// heartbeat and a short message queued after it still arrive.
void TestChatE2e::oversizedRequestNeverJamsTheConnection()
{
    TestClient& demo = m_demo->client;
    bool queued = true;
    demo.send([&](const QString& cid) {
        queued = demo.dispatcher
                     .SendRequest(BuildImTalk(cid, u"demo"_s, u"li ming"_s, u"宋体"_s, u"9"_s,
                                              u"0"_s, u"0000"_s, RandomText(12000)))
                     .has_value();
        return BuildHeartBeat(cid);
    });
    QVERIFY(!queued);
    QTRY_VERIFY_WITH_TIMEOUT(demo.count(u"HEART_BEAT_RESP"_s) == 1, 10000);
    demo.send([](const QString& cid) {
        return BuildImTalk(cid, u"demo"_s, u"li ming"_s, u"宋体"_s, u"9"_s, u"0"_s, u"0000"_s,
                           u"short"_s);
    });
    QTRY_VERIFY_WITH_TIMEOUT(m_li->client.count(u"IM_TALK"_s) == 1, 10000);
    QCOMPARE(m_li->client.last(u"IM_TALK"_s)->GetValue(u"cnt"_s), u"short"_s);
}

void TestChatE2e::pushReplacesAndOpensPortalLink()
{
    TFormPushMessage push;
    QObject::connect(&m_demo->client.dispatcher, &TMessageDispatcher::pushReceived, &push,
                     [&push](const TXMLClientReceive& message) {
                         push.SetMessage(message.GetValue(u"cnt"_s), message.GetValue(u"url"_s));
                         push.show();
                     });
    const QString page = u"http://127.0.0.1:%1/shop/autumn.php"_s.arg(m_server->server->httpPort());
    QCOMPARE(m_server->server->messages()->push(u"demo"_s, u"秋季婚博会"_s, page), 1);
    QTRY_COMPARE_WITH_TIMEOUT(push.text(), u"秋季婚博会"_s, 10000);
    QVERIFY(push.findChild<QPushButton*>(u"ButtonView"_s)->isEnabled());
    QStringList opened;
    SetUrlOpener([&](const QString& url) { opened.append(url); });
    QTest::mouseClick(push.findChild<QPushButton*>(u"ButtonView"_s), Qt::LeftButton);
    SetUrlOpener({});
    QCOMPARE(opened.size(), 1);
    const QUrl link(opened.first());
    QCOMPARE(link.path(), u"/redirect.php"_s);
    QCOMPARE(QUrlQuery(link).queryItemValue(u"rurl"_s, QUrl::FullyDecoded), page);

    // A second notice, without a link, replaces the first.
    QCOMPARE(m_server->server->messages()->push(u"demo"_s, u"系统维护通知"_s, QString()), 1);
    QTRY_COMPARE_WITH_TIMEOUT(push.text(), u"系统维护通知"_s, 10000);
    QVERIFY(!push.findChild<QPushButton*>(u"ButtonView"_s)->isEnabled());
}

// Both chat windows side by side with the profile, the face palette and a pushed notice, in
// both skins, saved as PNG files to VELAMO_SHOTS_DIR (for looking at them under Xvfb).
void TestChatE2e::screenshots()
{
    SKIP_WITHOUT_SHOTS_DIR();
    Member& demo = *m_demo;
    Member& li = *m_li;
    for (Member* m : {&demo, &li}) {
        AsMember as(*m);
        m->community->OpenChat();
    }
    demo.community->chat()->setGeometry(0, 0, 676, 560);
    li.community->chat()->setGeometry(690, 0, 676, 560);
    QTRY_VERIFY_WITH_TIMEOUT(RowOf(demo, u"li ming"_s) && RowOf(li, u"demo"_s), 10000);
    ChooseRow(demo, u"li ming"_s);
    Type(demo, u"hello:) nice to meet you:^"_s);
    QTRY_VERIFY_WITH_TIMEOUT(RowOf(li, u"demo"_s), 10000);
    ChooseRow(li, u"demo"_s);
    Type(li, u"<b>hi</b> see: :)"_s);
    {
        AsMember as(li);
        auto* editor = li.community->chat()->findChild<ChatEditor*>(u"EditMessage"_s);
        editor->insertPlainText(u"我们下个月结婚，想问问酒店的事情"_s);
        QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClicks(editor, u"draft:~ with face:@"_s);
    }
    QTRY_VERIFY_WITH_TIMEOUT(Conversation(demo)->toPlainText().contains(u"酒店"_s), 10000);
    QTest::mouseClick(demo.community->chat()->findChild<QToolButton*>(u"ButtonFace"_s),
                      Qt::LeftButton);
    TFormPushMessage push;
    push.SetMessage(u"秋季婚博会十月开幕，欢迎参观！"_s, u"http://127.0.0.1/x"_s);
    QScreen* screen = QGuiApplication::primaryScreen();
    push.move(PushWindowPosition(screen->geometry(), screen->availableGeometry(), push.size()));
    push.show();
    const Shots shots;
    QVERIFY(shots.screenInBothSkins(u"chat"_s));
    // One window as drawn for the screen's density (run with QT_SCALE_FACTOR=2 to see HiDPI).
    li.community->chat()->grab().save(shots.path(u"chat_window.png"_s));
    // The profile window over the chat.
    QString asked;
    RequestSender recorder;
    recorder.send = [&asked](const TXMLClientSend& request) -> std::optional<QString> {
        asked = RequestText(request, 1);
        return u"00000001"_s;
    };
    recorder.preview = [](const TXMLClientSend& request) { return RequestText(request, 1); };
    TFormUserSetInfo profile(recorder, li.client.session);
    {
        AsMember as(li);
        profile.Prepare();
        profile.FillProfile(AnswerTo(TXMLClientReceive(asked), u"USER_GET_INFO_RESP"_s,
                                     {{u"res"_s, u"0"_s},
                                      {u"uname"_s, u"li ming"_s},
                                      {u"nickname"_s, u"小李"_s},
                                      {u"gender"_s, u"2"_s},
                                      {u"iconid"_s, u"5"_s},
                                      {u"email"_s, u"li@example.com"_s}}));
        profile.show();
    }
    QVERIFY(shots.screenInBothSkins(u"profile"_s));
}

QTEST_MAIN(TestChatE2e)
#include "tst_chat_e2e.moc"
