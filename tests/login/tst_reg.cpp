/*
 * Tests the registration window TFormReg, which shows a portal page in a QWebEngineView and a
 * success panel while that page carries a marker. IsSuccessPage decides from raw HTML alone; the
 * panel test serves pages from a FakePortal whose address is put into the app settings before the
 * form is built. QtWebEngine needs a full QApplication and shared OpenGL contexts, so this file
 * supplies its own main instead of a GUI-less test main.
 */
#include "FakePortal.h"
#include "base/Settings.h"
#include "community/Reg.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

namespace {

// Wraps a body in a minimal page that declares UTF-8, matching the charset given with each
// FakePortal answer.
QByteArray page(const QString& body)
{
    return (u"<html><head><meta charset=\"utf-8\"></head><body>"_s + body + u"</body></html>"_s)
        .toUtf8();
}

} // namespace

class TestReg : public QObject
{
    Q_OBJECT

private slots:
    void successMarker_data();
    void successMarker();
    void successPanelFollowsThePage();
};

void TestReg::successMarker_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("success");
    // Only the exact comment marker in the raw HTML counts; an escaped copy shown as text or a
    // lower-case one does not, and an empty page gives false.
    QTest::newRow("marker") << u"<body><!--SUCCESS--><p>ok</p></body>"_s << true;
    QTest::newRow("form only") << u"<body><form></form></body>"_s << false;
    QTest::newRow("marker as text") << u"<p>&lt;!--SUCCESS--&gt;</p>"_s << false;
    QTest::newRow("other letter case") << u"<!--success-->"_s << false;
    QTest::newRow("empty page") << QString() << false;
}

void TestReg::successMarker()
{
    QFETCH(QString, html);
    QFETCH(bool, success);
    QCOMPARE(TFormReg::IsSuccessPage(html), success);
}

void TestReg::successPanelFollowsThePage()
{
    FakePortal portal;
    portal.answer(u"/softreg.php"_s, 200, page(u"<!--SUCCESS--><p>注册成功</p>"_s),
                  "text/html; charset=utf-8");
    portal.answer(u"/other.php"_s, 200, page(u"<p>别的页面</p>"_s), "text/html; charset=utf-8");
    Settings settings = AppSettings();
    settings.portalBaseUrl = portal.baseUrl();
    // The portal address must be in the settings before the form exists, since Prepare builds its
    // request from them.
    SetAppSettings(settings);

    TFormReg form;
    QCOMPARE(form.windowTitle(), u"用户注册"_s);
    QSignalSpy loaded(form.WebView, &QWebEngineView::loadFinished);
    form.Prepare();
    form.show();
    // A load that does not finish within 20 s skips the test rather than failing it, as some
    // machines cannot run QtWebEngine.
    if (!loaded.wait(20000))
        QSKIP("QtWebEngine loads no page on this machine (headless without a GPU backend)");
    QCOMPARE(portal.calls(), QStringList{u"GET /softreg.php"_s});
    // The registration request carries the version as its query string.
    QVERIFY(portal.requests().first().target.endsWith(u"?version=2.00"_s));
    // QTRY_VERIFY polls, as the panel can change after loadFinished is emitted.
    QTRY_VERIFY(form.PanelSuccess->isVisible());

    // Going on to another page hides it again.
    form.WebView->setUrl(QUrl(portal.baseUrl() + u"/other.php"_s));
    QVERIFY(loaded.wait(20000));
    QVERIFY(!form.PanelSuccess->isVisible());

    // A second Prepare reloads the registration page and shows the panel again.
    form.Prepare();
    QVERIFY(loaded.wait(20000));
    QTRY_VERIFY(form.PanelSuccess->isVisible());
    // The back button hides both the panel and the whole form.
    QTest::mouseClick(form.ButtonBack, Qt::LeftButton);
    QVERIFY(!form.PanelSuccess->isVisible());
    QVERIFY(!form.isVisible());
}

int main(int argc, char* argv[])
{
    // Qt WebEngine needs this attribute set before the application object is created.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestReg test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_reg.moc"
