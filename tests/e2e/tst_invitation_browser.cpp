// The invitation page in a real browser engine (Qt WebEngine): it passes an accessibility
// check (a label for every field, text contrast, the page's language), loads nothing from
// anywhere else, and its reply slip, filled in and sent as a guest would, comes back with the
// answer and lands in the portal's replies.
#include "E2eSupport.h"
#include "Replies.h"
#include "base/Gbk.h"

#include <QApplication>
#include <QDate>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

namespace {

const QString kToken = u"0123456789abcdef0123456789abcdef"_s;

QString b64(const QString& text)
{
    return QString::fromLatin1(Gbk::encode(text).toBase64());
}

QString row(const QList<std::pair<QString, QString>>& cells)
{
    QString text = u"<row>"_s;
    for (const auto& [column, value] : cells)
        text += u"<%1>%2</%1>"_s.arg(column, b64(value));
    return text + u"</row>"_s;
}

QByteArray document()
{
    const QString replyBy = QDate::currentDate().addDays(20).toString(Qt::ISODate);
    return (u"<?xml version=\"1.0\" standalone=\"yes\"?><syn version=\"2.00\"><tab name=\"guest\">"_s +
            row({{u"id"_s, u"1"_s},
                 {u"name"_s, u"王芳"_s},
                 {u"invite_token"_s, kToken},
                 {u"invite_seats"_s, u"3"_s}}) +
            row({{u"id"_s, u"2"_s}, {u"name"_s, u"王芳的爱人"_s}}) +
            u"</tab><tab name=\"invitation\">"_s +
            row({{u"id"_s, u"1"_s},
                 {u"groom"_s, u"张伟"_s},
                 {u"bride"_s, u"李娜"_s},
                 {u"wedding_date"_s, u"2027-05-01"_s},
                 {u"lunar"_s, u"农历三月廿五"_s},
                 {u"wedding_time"_s, u"12:08"_s},
                 {u"place"_s, u"和平饭店"_s},
                 {u"address"_s, u"上海市南京东路20号"_s},
                 {u"words"_s, u"我们要结婚啦！诚邀您见证我们的幸福时刻。"_s},
                 {u"reply_by"_s, replyBy},
                 {u"seats"_s, u"0"_s}}) +
            u"</tab></syn>"_s)
        .toLatin1();
}

// Every address the page asks for.
class RequestLog : public QWebEngineUrlRequestInterceptor
{
public:
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        urls.append(info.requestUrl());
    }
    QList<QUrl> urls;
};

// Names each field without a label, each text whose contrast is below 4.5:1, and a language
// other than zh-CN; empty when the page passes.
const char* const kAccessibilityCheck = R"(
(function () {
  var problems = [];
  if (document.documentElement.lang !== 'zh-CN') problems.push('lang ' + document.documentElement.lang);
  document.querySelectorAll('input:not([type=hidden]), select, textarea').forEach(function (f) {
    if (!f.labels || f.labels.length === 0) problems.push('no label: ' + f.name);
  });
  document.querySelectorAll('fieldset').forEach(function (f) {
    if (!f.querySelector('legend')) problems.push('fieldset without legend');
  });
  function channels(c) { return c.match(/[\d.]+/g).map(Number); }
  function luminance(c) {
    var v = channels(c).slice(0, 3).map(function (x) {
      x /= 255; return x <= 0.03928 ? x / 12.92 : Math.pow((x + 0.055) / 1.055, 2.4);
    });
    return 0.2126 * v[0] + 0.7152 * v[1] + 0.0722 * v[2];
  }
  function background(el) {
    for (; el; el = el.parentElement) {
      var c = getComputedStyle(el).backgroundColor;
      if (c && channels(c).length === 3 || (channels(c)[3] || 0) > 0) return c;
    }
    return 'rgb(255, 255, 255)';
  }
  var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  while (walker.nextNode()) {
    var text = walker.currentNode.textContent.trim();
    if (!text) continue;
    var el = walker.currentNode.parentElement;
    var a = luminance(getComputedStyle(el).color), b = luminance(background(el));
    var ratio = (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
    if (ratio < 4.5) problems.push('contrast ' + ratio.toFixed(2) + ': ' + text.slice(0, 12));
  }
  return problems.join('\n');
})()
)";

const char* const kFillIn = R"(
(function () {
  document.querySelector('input[name=answer][value="1"]').checked = true;
  document.getElementById('people').value = '2';
  document.querySelector('input[name=companion][value="0"]').checked = true;
  document.querySelector('input[name=diet][value="素食"]').checked = true;
  document.getElementById('diet_note').value = '不吃香菜';
  document.getElementById('wishes').value = '新婚快乐，白头偕老！';
  document.querySelector('button[type=submit]').click();
  return true;
})()
)";

QVariant runScript(QWebEnginePage& page, const char* script)
{
    QVariant result;
    bool done = false;
    page.runJavaScript(QString::fromUtf8(script), QWebEngineScript::ApplicationWorld,
                       [&](const QVariant& value) {
                           result = value;
                           done = true;
                       });
    if (!QTest::qWaitFor([&] { return done; }, 20000))
        return QStringLiteral("the script gave no answer");
    return result;
}

QString plainText(QWebEnginePage& page)
{
    QString text;
    bool done = false;
    page.toPlainText([&](const QString& value) {
        text = value;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 20000))
        return {};
    return text;
}

} // namespace

class TestInvitationBrowser : public QObject
{
    Q_OBJECT

private slots:
    void guestRepliesInTheBrowser();
};

void TestInvitationBrowser::guestRepliesInTheBrowser()
{
    TestServer server;
    QVERIFY(server.start());
    QString error;
    QVERIFY2(server.server->documents().store(u"demo"_s, document(), &error), qPrintable(error));

    RequestLog requests;
    QWebEngineProfile profile; // off the record: nothing of the test stays on disk
    profile.setUrlRequestInterceptor(&requests);
    QWebEngineView view;
    QWebEnginePage* page = new QWebEnginePage(&profile, &view);
    view.setPage(page);
    view.resize(390, 844); // a phone's screen
    view.show();
    QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
    const QString origin = u"http://127.0.0.1:%1"_s.arg(server.server->httpPort());
    page->load(QUrl(origin + u"/i/"_s + kToken));
    if (!loaded.wait(30000))
        QSKIP("QtWebEngine loads no page on this machine (headless without a GPU backend)");
    QVERIFY(loaded.takeFirst().at(0).toBool());
    QVERIFY(plainText(*page).contains(u"张伟 & 李娜"_s));

    const QString problems = runScript(*page, kAccessibilityCheck).toString();
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
    if (const QString dir = qEnvironmentVariable("VELAMO_SCREENSHOT_DIR"); !dir.isEmpty())
        QTRY_VERIFY(view.grab().save(dir + u"/invitation.png"_s));

    QVERIFY(runScript(*page, kFillIn).toBool());
    QVERIFY(loaded.wait(30000));
    const QString answered = plainText(*page);
    QVERIFY2(answered.contains(u"已收到您的回复，谢谢！"_s), qPrintable(answered));
    QVERIFY(answered.contains(u"出席 2 人"_s));
    QVERIFY(answered.contains(u"素食；不吃香菜"_s));
    if (const QString dir = qEnvironmentVariable("VELAMO_SCREENSHOT_DIR"); !dir.isEmpty())
        QTRY_VERIFY(view.grab().save(dir + u"/invitation-answered.png"_s));

    const auto stored = ReplyStore(server.server->database()).find(u"demo"_s, kToken);
    QVERIFY(stored);
    QCOMPARE(stored->answer, Invitation::Answer::Coming);
    QCOMPARE(stored->people, 2);
    QCOMPARE(stored->companions, QStringList{u"王芳的爱人"_s});
    QCOMPARE(stored->wishes, u"新婚快乐，白头偕老！"_s);
    // Nothing was asked of any other address.
    QVERIFY(!requests.urls.isEmpty());
    for (const QUrl& url : std::as_const(requests.urls))
        QVERIFY2(url.toString().startsWith(origin + u"/"_s), qPrintable(url.toString()));
}

int main(int argc, char* argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestInvitationBrowser test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_invitation_browser.moc"
