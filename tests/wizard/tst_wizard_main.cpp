// The main window opens the wizard from its menu and feature 1, hides its content while the
// wizard is open and shows the tasks the wizard wrote.
#include "MainFixture.h"
#include "ScriptedDialogs.h"
#include "WhenModal.h"
#include "app/main/FeatureWindows.h"
#include "tasks/TaskGrid.h"
#include "tasks/TaskPane.h"
#include "wizard/TFormGuide.h"
#include "wizard/TFormGuideComplete.h"

#include <QAction>
#include <QPushButton>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestWizardMain : public QObject
{
    Q_OBJECT

private slots:
    void startUpAndMenuOpenTheWizard();
};

namespace {

// Finishes the wizard page by page, its progress window answered.
void finishWizard(TFormGuide* guide)
{
    for (int page = 0; page < 4; ++page)
        QTest::mouseClick(guide->findChild<QPushButton*>(u"ButtonNext"_s), Qt::LeftButton);
    QCOMPARE(guide->currentPage(), 4);
    WhenModal<TFormGuideComplete>([](TFormGuideComplete* progress) {
        progress->timer()->stop();
        for (int step = 0; step < 50; ++step)
            progress->Step();
        QTest::mouseClick(progress->okButton(), Qt::LeftButton);
    });
    QTest::mouseClick(guide->findChild<QPushButton*>(u"ButtonFinish"_s), Qt::LeftButton);
}

} // namespace

void TestWizardMain::startUpAndMenuOpenTheWizard()
{
    MainFixture f;
    AddFeatureWindows(f.hooks, f.data);
    ScriptedDialogs dialogs;
    // A new account has no task worked on: the wizard opens at start, before the window shows.
    bool atStart = false;
    WhenModal<TFormGuide>([&](TFormGuide* guide) {
        atStart = true;
        finishWizard(guide);
    });
    TFormMain& main = f.create();
    QVERIFY(atStart);
    const int written = f.value(u"SELECT COUNT(*) FROM TASK"_s).toInt();
    QVERIFY(written > 0);
    QVERIFY(main.taskPane()->grid()->model()->rowCount() > 0);

    // The menu opens it again; the window's content is hidden while it is open.
    f.exec(u"DELETE FROM TASK"_s);
    bool contentHidden = false;
    WhenModal<TFormGuide>([&](TFormGuide* guide) {
        QCOMPARE(guide->parentWidget(), &main);
        contentHidden = !main.taskPane()->isVisibleTo(&main);
        finishWizard(guide);
    });
    main.findChild<QAction*>(u"ActionGuide"_s)->trigger();
    QVERIFY(contentHidden);
    QVERIFY(main.taskPane()->isVisibleTo(&main));
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM TASK"_s).toInt(), written);
    QVERIFY(main.taskPane()->grid()->model()->rowCount() > 0);
    QVERIFY2(dialogs.shown().isEmpty(), qPrintable(dialogs.lastText()));
}

QTEST_MAIN(TestWizardMain)
#include "tst_wizard_main.moc"
