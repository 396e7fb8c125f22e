// The guest list and the ledger as the main window opens them: features 9 and 10, the menu
// items "客人管理(&Y)" and "红包记账(&W)", and the task list's "办理" links.
#include "MainFixture.h"
#include "app/main/FeatureWindows.h"
#include "guests/TFormCash.h"
#include "guests/TFormGuest.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Notes the title of the modal window once it is shown (the opener waits in exec), then
// closes it.
void noteModal(QString& title)
{
    // A zero-delay timer runs only once an event loop turns, and the first loop to turn is the
    // modal window's own, so the lambda finds that window already shown; closing it lets the call
    // that opened it return.
    QTimer::singleShot(0, qApp, [&title] {
        QWidget* window = QApplication::activeModalWidget();
        // A failed check here leaves only the lambda: QtTest still marks the test failed, and
        // title stays empty.
        QVERIFY2(window, "no window is shown");
        title = window->windowTitle();
        window->close();
    });
}

} // namespace

class TestGuestFeatures : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void featuresOpenTheWindows_data();
    void featuresOpenTheWindows();
    void menuOpensTheWindows_data();
    void menuOpensTheWindows();

private:
    // Owns the main window and its database; m_main points into it.
    std::unique_ptr<MainFixture> m_fixture;
    TFormMain* m_main = nullptr;
};

void TestGuestFeatures::init()
{
    m_fixture = std::make_unique<MainFixture>();
    MainFixture& f = *m_fixture;
    // One coming guest and one gift of 2000000 give the counters read in featuresOpenTheWindows:
    // "赴约人数：1人" and "红包总金额：200元", so 2000000 stored is 200 yuan.
    f.prepare = [&f] {
        f.exec(u"UPDATE PARAM SET PARAM_VALUE = '0' WHERE PARAM_NAME = 'DISPLAY_GUIDE'"_s);
        f.exec(u"INSERT INTO GUEST (ID, NAME, COME) VALUES (1, '张三', 1)"_s);
        f.exec(u"INSERT INTO CASH (ID, NAME, CASH) VALUES (1, '张三', 2000000)"_s);
    };
    // The fixture's openGuide is kept aside and put back after AddFeatureWindows, so whatever
    // AddFeatureWindows sets there is not used.
    const auto guide = f.hooks.openGuide;
    AddFeatureWindows(f.hooks, f.data);
    f.hooks.openGuide = guide;
    m_main = &f.create();
    QVERIFY(f.created);
}

void TestGuestFeatures::cleanup()
{
    // Cleared before the fixture goes, since it points into the fixture.
    m_main = nullptr;
    m_fixture.reset();
}

void TestGuestFeatures::featuresOpenTheWindows_data()
{
    QTest::addColumn<Feature>("feature");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("counter");
    QTest::addColumn<QString>("counterText");
    QTest::newRow("9 客人名单") << Feature::Guests << u"客人管理"_s << u"LabelComing"_s
                                << u"赴约人数：1人"_s;
    QTest::newRow("10 红包记账") << Feature::Cash << u"红包记账"_s << u"LabelTotal"_s
                                 << u"红包总金额：200元"_s;
}

void TestGuestFeatures::featuresOpenTheWindows()
{
    QFETCH(Feature, feature);
    QFETCH(QString, counter);
    QString title;
    QString counted;
    // Same queued look as noteModal, but it also reads the text of the counter label named in the
    // row.
    QTimer::singleShot(0, qApp, [&] {
        QWidget* window = QApplication::activeModalWidget();
        QVERIFY2(window, "no window is shown");
        title = window->windowTitle();
        counted = window->findChild<QLabel*>(counter)->text();
        window->close();
    });
    // Returns only after the lambda has closed the modal window, so title and counted are filled
    // by the checks below.
    m_main->OpenFeature(feature);
    QTEST(title, "title");
    QTEST(counted, "counterText");
}

void TestGuestFeatures::menuOpensTheWindows_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("title");
    QTest::newRow("客人管理(&Y)") << u"ActionGuest"_s << u"客人管理"_s;
    QTest::newRow("红包记账(&W)") << u"ActionCash"_s << u"红包记账"_s;
}

void TestGuestFeatures::menuOpensTheWindows()
{
    QFETCH(QString, action);
    // Looked up by object name, so a renamed action fails here rather than at trigger.
    auto* menuAction = m_main->findChild<QAction*>(action);
    QVERIFY(menuAction);
    QString title;
    noteModal(title);
    menuAction->trigger();
    QTEST(title, "title");
}

QTEST_MAIN(TestGuestFeatures)
#include "tst_guestfeatures.moc"
