// The community windows as the program assembles them: "在线交流" opens the chat window, and the
// dispatcher's chat, profile and push messages reach their windows.
#include "MainFixture.h"
#include "app/main/FeatureWindows.h"
#include "app/main/RealHooks.h"
#include "base/Gbk.h"
#include "base/Settings.h"
#include "community/ChatMain.h"
#include "community/ChatView.h"
#include "community/CommunityWindows.h"
#include "community/PushMessage.h"
#include "net/Dispatcher.h"
#include "net/HtepBuilders.h"
#include "net/LoginSession.h"
#include "net/Rudp.h"
#include "protocol/Codec.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace {

// Keeps what the program sends; the test hands in what the server would send.
class RecordingTransport : public MessageTransport
{
public:
    // Cuts the first and last byte off the frame, unpacks the rest with the settings' codec key,
    // decodes it from GBK and keeps it parsed; a 10-byte frame yields the 8 bytes from offset 1.
    bool SendData(const QByteArray& payload) override
    {
        // STX, packed body, ETX.
        sent.append(TXMLClientReceive(
            Gbk::decode(UnpackBody(payload.mid(1, payload.size() - 2), AppSettings().codecKey))));
        // Every send reports success, so the dispatcher never sees a failure.
        return true;
    }
    quint16 localPort() const override { return 4000; }
    // The dispatcher hands its handler over here; receive() calls it directly, so a message
    // reaches the program before receive() returns.
    void setDataHandler(DataHandler handler) override { deliver = std::move(handler); }

    // Builds a message as the server would send it, with cid "c1" and the pairs as parameters in
    // the given order, then wraps it the way SendData unwraps it.
    void receive(const QString& cmd, const QList<QPair<QString, QString>>& paras)
    {
        TXMLClientSend message(cmd);
        message.SetCid(u"c1"_s);
        for (const auto& [name, value] : paras)
            message.AddPara(name, value);
        deliver('\x02' + PackBody(Gbk::encode(RequestText(message, 1)), AppSettings().codecKey) +
                '\x03');
    }
    // Counts the recorded messages with this command, so a test can see how many requests of one
    // kind went out.
    int count(const QString& cmd) const
    {
        return int(std::count_if(sent.cbegin(), sent.cend(),
                                 [&](const TXMLClientReceive& m) { return m.GetCmd() == cmd; }));
    }

    // What the program sent, decoded, in send order.
    QList<TXMLClientReceive> sent;
    DataHandler deliver;
};

} // namespace

class TestCommunityWiring : public QObject
{
    Q_OBJECT

private slots:
    void chatOpensFromFeatureAndFromMessages();
    void pushShowsAboveTheTaskbar();
};

// A chat message creates and shows the chat window, which asks for the online list once; reopening
// it through the feature shows the same window and asks again, so the count goes from 1 to 2.
void TestCommunityWiring::chatOpensFromFeatureAndFromMessages()
{
    MainFixture f;
    RecordingTransport transport;
    TMessageDispatcher dispatcher(transport, f.session);
    // Only the feature windows of the program; the wizard stays the fixture's.
    MainHooks program;
    AddFeatureWindows(program, f.data);
    // Only openFeature is taken from the program's hooks, so the fixture's other hooks stay in
    // place.
    f.hooks.openFeature = program.openFeature;
    TFormMain& window = f.create();
    // Wiring follows create(), because the messages need the window that create() makes.
    ConnectServerMessages(dispatcher, f.session, window);
    auto* community = window.findChild<CommunityWindows*>();
    QVERIFY(community);

    // A message before the window was ever opened opens it.
    transport.receive(u"IM_TALK"_s, {{u"funame"_s, u"li"_s},
                                     {u"font"_s, u"宋体"_s},
                                     {u"font_size"_s, u"9"_s},
                                     {u"color"_s, u"0"_s},
                                     {u"style"_s, u"0000"_s},
                                     {u"cnt"_s, u"你好:)"_s}});
    TFormChatMain* chat = community->chat();
    QVERIFY(chat);
    QVERIFY(chat->isVisible());
    QVERIFY(!chat->parentWidget()); // a window of its own, with its own taskbar button
    const QTextDocument* shown = chat->findChild<ChatView*>(u"ViewConversation"_s)->document();
    QCOMPARE(shown->lastBlock().text().left(2), u"你好"_s);
    QCOMPARE(transport.count(u"IM_ONLINE_LIST"_s), 1);

    // The profile response puts the nickname, not the user name, on the chat window's label.
    transport.receive(u"IM_ONLINE_LIST_RESP"_s, {{u"user_0"_s, u"li|3|Li|深圳"_s}});
    transport.receive(u"USER_GET_INFO_RESP"_s, {{u"uname"_s, u"张三"_s}, {u"nickname"_s, u"三"_s}});
    QCOMPARE(chat->findChild<QLabel*>(u"LabelNick"_s)->text(), u"三"_s);

    chat->close();
    window.OpenFeature(Feature::Chat);
    QVERIFY(chat->isVisible());
    QCOMPARE(community->chat(), chat); // one chat window for the run
    QCOMPARE(transport.count(u"IM_ONLINE_LIST"_s), 2);
}

void TestCommunityWiring::pushShowsAboveTheTaskbar()
{
    MainFixture f;
    RecordingTransport transport;
    TMessageDispatcher dispatcher(transport, f.session);
    TFormMain& window = f.create();
    ConnectServerMessages(dispatcher, f.session, window);
    transport.receive(u"IM_PUSH1"_s, {{u"funame"_s, u"system"_s},
                                      {u"tuname"_s, u"张三"_s},
                                      {u"msg_type"_s, u"1"_s},
                                      {u"cnt"_s, u"婚博会开幕"_s},
                                      {u"url"_s, u"http://127.0.0.1:1/expo"_s}});
    QCOMPARE(transport.count(u"IM_PUSH1_RESP"_s), 1);
    TFormPushMessage* push = window.pushWindow();
    QVERIFY(push && push->isVisible());
    QCOMPARE(push->windowTitle(), u"系统消息"_s);
    QCOMPARE(push->findChild<QPlainTextEdit*>(u"MemoMessage"_s)->toPlainText(), u"婚博会开幕"_s);
    QVERIFY(push->findChild<QPushButton*>(u"ButtonView"_s)->isEnabled());
    // The push window sits where PushWindowPosition puts it for this screen's full and available
    // geometry.
    const QScreen* screen = window.screen();
    QCOMPARE(push->pos(),
             PushWindowPosition(screen->geometry(), screen->availableGeometry(), push->size()));

    // A second push reuses the open window and replaces its text; with an empty url the view
    // button is disabled.
    transport.receive(u"IM_PUSH1"_s, {{u"cnt"_s, u"第二条"_s}, {u"url"_s, QString()}});
    QCOMPARE(window.pushWindow(), push);
    QCOMPARE(push->text(), u"第二条"_s);
    QVERIFY(!push->findChild<QPushButton*>(u"ButtonView"_s)->isEnabled());
}

int main(int argc, char* argv[])
{
    // Qt requires this attribute before the QApplication exists, so main is written out instead of
    // using QTEST_MAIN.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestCommunityWiring test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_communitywiring.moc"
