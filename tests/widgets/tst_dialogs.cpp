/*
 * Checks the dialog helpers two ways: under ScriptedDialogs, which answers each box from a queue
 * of expectations in call order and records its title and text, and with the real message box,
 * which a zero-delay timer finds as the active modal widget, inspects and accepts.
 */
#include "ScriptedDialogs.h"
#include "widgets/Dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    void scriptedAnswersInOrder();
    void unexpectedBoxFailsTheTest();
    void realWarningBoxShape();
};

void TestDialogs::scriptedAnswersInOrder()
{
    ScriptedDialogs dialogs;
    // The queue must follow the order of the calls below: the confirm is answered No, the input is
    // answered with a name, and the warning needs no answer.
    dialogs.expect(DialogService::Kind::Confirm, false);
    dialogs.expectInput(QStringLiteral("王芳"));
    dialogs.expect(DialogService::Kind::Warning);

    QCOMPARE(AskYesNo(QStringLiteral("删除"), QStringLiteral("是否真的要删除?")), false);
    QCOMPARE(AskText(QStringLiteral("Velamo"), QStringLiteral("姓名"), QString()),
             QStringLiteral("王芳"));
    ShowWarning(QStringLiteral("没有可删除的数据"));

    QVERIFY(dialogs.allShown());
    QCOMPARE(dialogs.shown().size(), 3);
    QCOMPARE(dialogs.shown().at(0).title, QStringLiteral("删除"));
    QCOMPARE(dialogs.shown().at(2).title, QStringLiteral("Velamo"));
    QCOMPARE(dialogs.lastText(), QStringLiteral("没有可删除的数据"));
}

void TestDialogs::unexpectedBoxFailsTheTest()
{
    ScriptedDialogs dialogs;
    // Continue marks the failure raised by the unexpected box as expected and lets the function go
    // on, so it can check that the box was still recorded.
    QEXPECT_FAIL("", "an unexpected box must fail the test with its text", Continue);
    ShowInfo(QStringLiteral("没有可修改的数据"));
    QCOMPARE(dialogs.lastText(), QStringLiteral("没有可修改的数据"));
}

void TestDialogs::realWarningBoxShape()
{
    // The real service: find the box while it is up, check it, and close it.
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    // The timer fires inside ShowWarning's modal loop, while the box is up, and accepting the box
    // ends that loop so ShowWarning returns.
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        title = box->windowTitle();
        icon = box->icon();
        buttons = box->buttons().size();
        box->accept();
    });
    ShowWarning(QStringLiteral("请输入用户名"));
    QCOMPARE(title, QStringLiteral("Velamo"));
    QCOMPARE(icon, QMessageBox::Warning);
    QCOMPARE(buttons, 1);
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
