// The profile window, the pushed-message window and the merchant search.
#include "CommunityFixture.h"
#include "ScriptedDialogs.h"
#include "Unnamed.h"
#include "community/PushMessage.h"
#include "community/Shop.h"
#include "community/UserSetInfo.h"
#include "net/PortalUrls.h"
#include "widgets/Shell.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

namespace {

// The answer to the window's latest USER_GET_INFO.
TXMLClientReceive ProfileAnswer(const CommunityFixture& fixture, const QString& gender,
                                const QString& iconid)
{
    // AnswerTo pairs the answer with the latest USER_GET_INFO the window sent, so it counts as the
    // window's own. Only gender and iconid change from row to row. The region "北京" differs from
    // the session's "上海", which lets fillProfile see that the region is not taken from the answer.
    return AnswerTo(fixture.sentOf(u"USER_GET_INFO"_s).last(), u"USER_GET_INFO_RESP"_s,
                    {{u"res"_s, u"0"_s},
                     {u"uname"_s, u"demo"_s},
                     {u"nickname"_s, u"小明"_s},
                     {u"gender"_s, gender},
                     {u"iconid"_s, iconid},
                     {u"location"_s, u"北京"_s},
                     {u"email"_s, u"ming@example.com"_s},
                     {u"qq"_s, u"12345"_s},
                     {u"msn"_s, u"ming@msn"_s},
                     {u"bday"_s, u"1980-01-02"_s},
                     {u"site"_s, u"http://ming.example"_s}});
}

} // namespace

// Each private slot is a test case; each _data slot feeds rows to the slot of the same name
// without the suffix.
class TestProfilePush : public QObject
{
    Q_OBJECT

private slots:
    void prepareAsksAndFillsChooserOnce();
    void fillProfile_data();
    void fillProfile();
    void requiredFieldsSendNothing_data();
    void requiredFieldsSendNothing();
    void savesEveryFieldTrimmed();
    void saveResult();
    void onlyItsOwnSuccessfulAnswerFills_data();
    void onlyItsOwnSuccessfulAnswerFills();
    void pushReplacesEarlierNotice();
    void pushViewOpensPortalLink();
    void shopLoadsStartPageEveryTime();
    void shopNewWindowLinkOpensInBrowser();

private:
    // The fixture is declared before window, so it is built before the window's initializer uses
    // its sender and session.
    struct Profile
    {
        CommunityFixture fixture;
        TFormUserSetInfo window{fixture.sender(), fixture.session};
        Profile()
        {
            // Prepare sends the USER_GET_INFO that answer() replies to, so it has to run before
            // any answer.
            window.Prepare();
            window.show();
        }
        // The server answers the window's request with a profile (empty but for the name).
        void answer(const QList<QPair<QString, QString>>& paras = {{u"res"_s, u"0"_s},
                                                                   {u"uname"_s, u"demo"_s}})
        {
            // This answers the most recent request. The default paras carry only the result and
            // the user name, so every other field comes back empty.
            window.FillProfile(AnswerTo(fixture.sentOf(u"USER_GET_INFO"_s).last(),
                                        u"USER_GET_INFO_RESP"_s, paras));
        }
        template <typename T> T* find(const QString& name) { return window.findChild<T*>(name); }
        QLineEdit* edit(const QString& name) { return find<QLineEdit>(name); }
        // Saving is driven by clicking ButtonOk, just as a person would.
        void save() { QTest::mouseClick(find<QPushButton>(u"ButtonOk"_s), Qt::LeftButton); }
    };
};

// Checks the state after Prepare. The user name is shown but cannot be edited, the region comes
// from the session, one profile request is sent, and 20 avatars are offered with none chosen.
void TestProfilePush::prepareAsksAndFillsChooserOnce()
{
    Profile p;
    QCOMPARE(p.window.windowTitle(), u"修改我的资料"_s);
    QCOMPARE(UnnamedControls(&p.window).join(u", "_s), QString());
    QCOMPARE(p.edit(u"EditUserName"_s)->text(), u"demo"_s);
    QVERIFY(!p.edit(u"EditUserName"_s)->isEnabled());
    QCOMPARE(p.edit(u"EditLocation"_s)->text(), u"上海"_s);
    QCOMPARE(p.fixture.sentOf(u"USER_GET_INFO"_s).size(), 1);
    QCOMPARE(p.fixture.sent[0].GetValue(u"uname"_s), u"demo"_s);
    auto* chooser = p.find<QComboBox>(u"ComboAvatar"_s);
    QCOMPARE(chooser->count(), 20);
    QCOMPARE(chooser->currentIndex(), -1);
    QVERIFY(!chooser->itemIcon(19).isNull());
    // Calling Prepare a second time must not add another 20 avatars.
    p.window.Prepare(); // opened again: still one set of avatars
    QCOMPARE(chooser->count(), 20);
}

// Gender "1" checks man and "2" checks woman; any other value checks neither. Only an iconid from
// 0 to 19 chooses an avatar, since the chooser has 20 entries. So "20", "abc", "-1" and an empty
// value all leave the index at -1.
void TestProfilePush::fillProfile_data()
{
    QTest::addColumn<QString>("gender");
    QTest::addColumn<QString>("iconid");
    QTest::addColumn<bool>("man");
    QTest::addColumn<bool>("woman");
    QTest::addColumn<int>("avatar");
    QTest::newRow("woman, avatar 5") << u"2"_s << u"5"_s << false << true << 5;
    QTest::newRow("man, avatar 0") << u"1"_s << u"0"_s << true << false << 0;
    QTest::newRow("neither, no avatar") << u"0"_s << u"-1"_s << false << false << -1;
    QTest::newRow("iconid abc") << u"1"_s << u"abc"_s << true << false << -1;
    QTest::newRow("iconid 20") << u"2"_s << u"20"_s << false << true << -1;
    QTest::newRow("iconid empty") << u"x"_s << QString() << false << false << -1;
}

void TestProfilePush::fillProfile()
{
    QFETCH(QString, gender);
    QFETCH(QString, iconid);
    Profile p;
    p.window.FillProfile(ProfileAnswer(p.fixture, gender, iconid));
    QTEST(p.find<QRadioButton>(u"RadioMan"_s)->isChecked(), "man");
    QTEST(p.find<QRadioButton>(u"RadioWoman"_s)->isChecked(), "woman");
    QTEST(p.find<QComboBox>(u"ComboAvatar"_s)->currentIndex(), "avatar");
    // Every field after the avatar is filled, whatever the avatar was.
    QCOMPARE(p.edit(u"EditNick"_s)->text(), u"小明"_s);
    QCOMPARE(p.edit(u"EditEmail"_s)->text(), u"ming@example.com"_s);
    QCOMPARE(p.edit(u"EditQQ"_s)->text(), u"12345"_s);
    QCOMPARE(p.edit(u"EditMsn"_s)->text(), u"ming@msn"_s);
    QCOMPARE(p.edit(u"EditBirthday"_s)->text(), u"1980-01-02"_s);
    QCOMPARE(p.edit(u"EditHomepage"_s)->text(), u"http://ming.example"_s);
    QCOMPARE(p.edit(u"EditLocation"_s)->text(), u"上海"_s); // the session's region stays
}

void TestProfilePush::requiredFieldsSendNothing_data()
{
    QTest::addColumn<QString>("nickname");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("focused");
    QTest::newRow("blank nickname") << u"   "_s << u"a@b.c"_s << u"呢称不能为空"_s << u"EditNick"_s;
    QTest::newRow("blank email") << u"小明"_s << u"  "_s << u"Email不能为空"_s << u"EditEmail"_s;
}

void TestProfilePush::requiredFieldsSendNothing()
{
    QFETCH(QString, nickname);
    QFETCH(QString, email);
    QFETCH(QString, focused);
    Profile p;
    p.answer();
    // The window is activated so that focus can move to the field that failed, which the last
    // check reads from focusWidget.
    p.window.activateWindow();
    ScriptedDialogs dialogs;
    dialogs.expect(DialogService::Kind::Info);
    p.edit(u"EditNick"_s)->setText(nickname);
    p.edit(u"EditEmail"_s)->setText(email);
    p.save();
    // A field holding only spaces counts as blank. Each row leaves the other field valid so that
    // only one dialog appears.
    QTEST(dialogs.lastText(), "box");
    QVERIFY(p.fixture.sentOf(u"USER_SET_INFO"_s).isEmpty());
    QCOMPARE(p.window.focusWidget() ? p.window.focusWidget()->objectName() : QString(), focused);
}

void TestProfilePush::savesEveryFieldTrimmed()
{
    // After an empty answer, nothing is chosen: gender is sent as "0", iconid as "-1", and the
    // region is taken from the session.
    Profile p;
    p.answer();
    p.edit(u"EditNick"_s)->setText(u"  小李 "_s);
    p.edit(u"EditEmail"_s)->setText(u" li@example.com "_s);
    p.edit(u"EditQQ"_s)->setText(u" 678 "_s);
    p.save();
    QList<TXMLClientReceive> saved = p.fixture.sentOf(u"USER_SET_INFO"_s);
    QCOMPARE(saved.size(), 1);
    const TXMLClientReceive& first = saved[0];
    QCOMPARE(first.GetValue(u"uname"_s), u"demo"_s);
    QCOMPARE(first.GetValue(u"gender"_s), u"0"_s); // neither chosen
    QCOMPARE(first.GetValue(u"iconid"_s), u"-1"_s);
    QCOMPARE(first.GetValue(u"location"_s), u"上海"_s);
    // The parameters are sent in this fixed order.
    QCOMPARE(first.ParaNames(),
             (QStringList{u"uname"_s, u"email"_s, u"gender"_s, u"bday"_s, u"iconid"_s,
                          u"nickname"_s, u"location"_s, u"qq"_s, u"msn"_s, u"site"_s}));

    // Filled from a profile with a bad avatar: saving sends every field back, and no avatar.
    p.window.Prepare();
    p.window.FillProfile(ProfileAnswer(p.fixture, u"2"_s, u"abc"_s));
    // Radio buttons are exclusive, so clicking man clears the woman that the profile had chosen.
    QTest::mouseClick(p.find<QRadioButton>(u"RadioMan"_s), Qt::LeftButton);
    QVERIFY(!p.find<QRadioButton>(u"RadioWoman"_s)->isChecked());
    p.save();
    saved = p.fixture.sentOf(u"USER_SET_INFO"_s);
    QCOMPARE(saved.size(), 2);
    const TXMLClientReceive& second = saved[1];
    QCOMPARE(second.GetValue(u"gender"_s), u"1"_s);
    // The unreadable avatar "abc" is saved back as "-1", while all the other fields return as
    // read.
    QCOMPARE(second.GetValue(u"iconid"_s), u"-1"_s);
    QCOMPARE(second.GetValue(u"nickname"_s), u"小明"_s);
    QCOMPARE(second.GetValue(u"email"_s), u"ming@example.com"_s);
    QCOMPARE(second.GetValue(u"qq"_s), u"12345"_s);
    QCOMPARE(second.GetValue(u"msn"_s), u"ming@msn"_s);
    QCOMPARE(second.GetValue(u"bday"_s), u"1980-01-02"_s);
    QCOMPARE(second.GetValue(u"site"_s), u"http://ming.example"_s);
}

void TestProfilePush::onlyItsOwnSuccessfulAnswerFills_data()
{
    QTest::addColumn<bool>("ownRequest");
    QTest::addColumn<QString>("res");
    QTest::addColumn<bool>("filled");
    QTest::addColumn<QString>("box"); // the message shown, empty for none
    QTest::newRow("own answer") << true << u"0"_s << true << QString();
    QTest::newRow("answer to the chat's request") << false << u"0"_s << false << QString();
    QTest::newRow("own answer, failed")
        << true << u"1"_s << false << u"读取资料失败，请稍后再试。"_s;
    QTest::newRow("own answer, unknown result")
        << true << u""_s << false << u"读取资料失败，请稍后再试。"_s;
}

// The window is filled by the answer to its own request only, and only by a successful one;
// until then what the person typed stays, and "确定" sends nothing it has not read.
void TestProfilePush::onlyItsOwnSuccessfulAnswerFills()
{
    // Each row pairs an answer's origin and result with whether the window fills, and with the
    // warning shown if any.
    QFETCH(bool, ownRequest);
    QFETCH(QString, res);
    QFETCH(bool, filled);
    QFETCH(QString, box);
    Profile p;
    p.edit(u"EditQQ"_s)->setText(u"typed"_s);
    const TXMLClientReceive own = p.fixture.sentOf(u"USER_GET_INFO"_s).last();
    // Another window's request (the chat's, when a message arrives) takes the next sequence.
    const TXMLClientReceive other(
        RequestText(BuildUserGetInfo(u"C1"_s, u"demo"_s), ++p.fixture.requestSeq));
    ScriptedDialogs dialogs;
    // A Warning is expected only for rows with a box text, meaning the window's own answers that
    // did not succeed.
    if (!box.isEmpty())
        dialogs.expect(DialogService::Kind::Warning);
    p.window.FillProfile(AnswerTo(ownRequest ? own : other, u"USER_GET_INFO_RESP"_s,
                                  {{u"res"_s, res},
                                   {u"uname"_s, u"demo"_s},
                                   {u"nickname"_s, u"小明"_s},
                                   {u"email"_s, u"ming@example.com"_s},
                                   {u"qq"_s, u"12345"_s}}));
    // lastText is empty when no dialog was shown, which matches the rows whose box is empty.
    QCOMPARE(dialogs.lastText(), box);
    QVERIFY(dialogs.allShown());
    QCOMPARE(p.window.IsLoaded(), filled);
    // When the answer is not used, the QQ field keeps what was typed.
    QCOMPARE(p.edit(u"EditQQ"_s)->text(), filled ? u"12345"_s : u"typed"_s);

    p.edit(u"EditNick"_s)->setText(u"小明"_s);
    p.edit(u"EditEmail"_s)->setText(u"ming@example.com"_s);
    // Saving before a profile has been read is refused with an Info dialog and sends nothing.
    if (!filled)
        dialogs.expect(DialogService::Kind::Info);
    p.save();
    QCOMPARE(p.fixture.sentOf(u"USER_SET_INFO"_s).size(), filled ? 1 : 0);
    if (!filled)
        QCOMPARE(dialogs.lastText(), u"还没有读到您的资料，请稍后再试。"_s);
}

// A failed save (result 1) warns and leaves the window and the session nickname as they were. A
// successful save (result 0) hides the window, copies the nickname being edited into the session,
// and emits profileSaved with it.
void TestProfilePush::saveResult()
{
    Profile p;
    QString savedNickname;
    // The lambda captures by reference, and passing this as the context ties the connection to the
    // test object.
    connect(&p.window, &TFormUserSetInfo::profileSaved, this,
            [&](const QString& nickname) { savedNickname = nickname; });
    ScriptedDialogs dialogs;
    p.edit(u"EditNick"_s)->setText(u"小李"_s);
    dialogs.expect(DialogService::Kind::Warning);
    p.window.ShowSaveResult(ServerMessage(u"USER_SET_INFO_RESP"_s, {{u"res"_s, u"1"_s}}));
    QCOMPARE(dialogs.lastText(), u"更新失败"_s);
    QVERIFY(p.window.isVisible());
    QCOMPARE(p.fixture.session.nickname(), u"小明"_s);

    dialogs.expect(DialogService::Kind::Info);
    p.window.ShowSaveResult(ServerMessage(u"USER_SET_INFO_RESP"_s, {{u"res"_s, u"0"_s}}));
    QCOMPARE(dialogs.lastText(), u"更新成功"_s);
    QVERIFY(!p.window.isVisible());
    QCOMPARE(p.fixture.session.nickname(), u"小李"_s);
    QCOMPARE(savedNickname, u"小李"_s);
}

// A later SetMessage replaces the text and the link. The markup in the second notice is shown as
// literal characters. An empty link turns the view button off and leaves link() empty.
void TestProfilePush::pushReplacesEarlierNotice()
{
    TFormPushMessage push;
    QCOMPARE(push.windowTitle(), u"系统消息"_s);
    QCOMPARE(UnnamedControls(&push).join(u", "_s), QString());
    auto* memo = push.findChild<QPlainTextEdit*>(u"MemoMessage"_s);
    auto* view = push.findChild<QPushButton*>(u"ButtonView"_s);
    push.SetMessage(u"第一条通知"_s, u"http://127.0.0.1:1/first"_s);
    push.show();
    QCOMPARE(memo->toPlainText(), u"第一条通知"_s);
    QVERIFY(view->isEnabled());
    // A second notice while the first shows replaces it; without a link "查看" is off.
    push.SetMessage(u"<b>第二条</b>"_s, QString());
    QCOMPARE(memo->toPlainText(), u"<b>第二条</b>"_s);
    QVERIFY(!view->isEnabled());
    QVERIFY(push.link().isEmpty());
    QTest::mouseClick(push.findChild<QPushButton*>(u"ButtonClose"_s), Qt::LeftButton);
    QVERIFY(!push.isVisible());
}

// SetUrlOpener swaps in a recorder so no real browser opens. It is reset with {} afterwards so
// that other code gets the normal opener back.
void TestProfilePush::pushViewOpensPortalLink()
{
    CommunityFixture fixture;
    QStringList opened;
    SetUrlOpener([&](const QString& url) { opened.append(url); });
    TFormPushMessage push;
    push.SetMessage(u"新品上市"_s, u"http://127.0.0.1:1/shop/new.php"_s);
    push.show();
    QTest::mouseClick(push.findChild<QPushButton*>(u"ButtonView"_s), Qt::LeftButton);
    SetUrlOpener({});
    QCOMPARE(opened.size(), 1);
    // The link is not opened directly. It goes through /redirect.php, with the original URL in the
    // rurl query item, decoded in full before the comparison.
    const QUrl url(opened.first());
    QCOMPARE(url.path(), u"/redirect.php"_s);
    QCOMPARE(QUrlQuery(url).queryItemValue(u"rurl"_s, QUrl::FullyDecoded),
             u"http://127.0.0.1:1/shop/new.php"_s);
    QVERIFY(push.isVisible()); // the window stays
}

// Prepare loads the start page every time, even after the browser has gone elsewhere. requestedUrl
// is checked because it holds the URL asked for before the load finishes.
void TestProfilePush::shopLoadsStartPageEveryTime()
{
    CommunityFixture fixture;
    TFormShop shop;
    QCOMPARE(shop.windowTitle(), u"商家查询"_s);
    shop.Prepare();
    const QUrl start(PortalUrl(u"/soft/shoplist.php"_s));
    QCOMPARE(shop.browser()->page()->requestedUrl(), start);
    shop.browser()->setUrl(QUrl(PortalUrl(u"/soft/other.php"_s)));
    QCOMPARE(shop.browser()->page()->requestedUrl(), QUrl(PortalUrl(u"/soft/other.php"_s)));
    shop.Prepare();
    QCOMPARE(shop.browser()->page()->requestedUrl(), start);
}

// A merchant's link that asks for a new window opens in the person's web browser.
void TestProfilePush::shopNewWindowLinkOpensInBrowser()
{
    CommunityFixture fixture;
    TFormShop shop;
    shop.show();
    QStringList opened;
    SetUrlOpener([&opened](const QString& url) { opened.append(url); });
    QWebEnginePage* page = shop.browser()->page();
    // A script stands in for the person's click on a link with target="_blank".
    page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    // The spy is created before setHtml so that a loadFinished emitted quickly is not missed.
    QSignalSpy loaded(shop.browser(), &QWebEngineView::loadFinished);
    shop.browser()->setHtml(u"<p>商家</p>"_s, QUrl(u"http://127.0.0.1/"_s));
    // The test waits up to 20 seconds for the page and skips the case if it never loads.
    if (!loaded.wait(20000))
        QSKIP("QtWebEngine loads no page on this machine (headless without a GPU backend)");
    page->runJavaScript(u"window.open('http://127.0.0.1:9/offer.php', '_blank');"_s);
    // The opener is polled for up to 10 seconds, because window.open is handled asynchronously.
    QTRY_COMPARE_WITH_TIMEOUT(opened, QStringList{u"http://127.0.0.1:9/offer.php"_s}, 10000);
    QCOMPARE(page->url(), QUrl(u"http://127.0.0.1/"_s)); // the pane stays where it was
    SetUrlOpener({});
}

// This file has its own main instead of QTEST_MAIN, because Qt::AA_ShareOpenGLContexts has to be
// set before the QApplication is created for QtWebEngine to be used in widgets.
int main(int argc, char* argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestProfilePush test;
    // QTEST_SET_MAIN_SOURCE_PATH records the source location that Qt Test uses to find test data.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_profilepush.moc"
