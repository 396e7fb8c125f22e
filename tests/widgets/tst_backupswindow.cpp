// The "恢复备份" window: the backups of the open account listed, one restored after a question.
#include "ScriptedDialogs.h"
#include "Shots.h"
#include "TempAccount.h"
#include "Unnamed.h"
#include "store/Backups.h"
#include "store/Statement.h"
#include "widgets/TFormBackups.h"

#include <QLabel>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;
using Kind = DialogService::Kind;

class TestBackupsWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void listsTheBackupsNewestFirst();
    void restoresAfterYesOnly_data();
    void restoresAfterYesOnly();
    void emptyFolderSaysSo();

private:
    // Valid only between init and cleanup: cleanup resets m_account, after which there is no
    // account to take the database from.
    QSqlDatabase db() const { return m_account->db(); }
    int guests() const
    {
        Statement count(db(), u"SELECT COUNT(*) FROM GUEST"_s);
        count.exec();
        // Returns -1 when the count query yields no row, a value no comparison expects, so a
        // failed query fails the check instead of passing as 0.
        return count.next() ? int(count.integer(0)) : -1;
    }

    std::unique_ptr<TempAccount> m_account;
};

void TestBackupsWindow::init()
{
    // Every test starts from a new temporary account holding one task and one guest, so a backup
    // taken at once records one guest.
    m_account = std::make_unique<TempAccount>(u"ACCOUNT.ini"_s);
    Statement(db(), u"INSERT INTO TASK (ID, NAME) VALUES (1, '订酒店')"_s).exec();
    Statement(db(), u"INSERT INTO GUEST (ID, NAME) VALUES (1, '王芳')"_s).exec();
}

void TestBackupsWindow::cleanup()
{
    m_account.reset();
}

void TestBackupsWindow::listsTheBackupsNewestFirst()
{
    // One backup is taken with a single guest, then two more guests are added before a second
    // backup. The newer row must show 3 guests and the older 1, which is how the newest-first
    // order is told apart.
    Backups::Take(db(), Backups::Reason::Import);
    Statement(db(), u"INSERT INTO GUEST (ID, NAME) VALUES (2, '李雷'), (3, '韩梅梅')"_s).exec();
    Backups::Take(db(), Backups::Reason::Seating);

    TFormBackups window(db(), {});
    window.show();
    // An empty join means UnnamedControls found no control in the window without an object name.
    QCOMPARE(UnnamedControls(&window).join(u", "_s), QString());
    auto* list = window.findChild<QTableWidget*>(u"ListBackups"_s);
    QCOMPARE(list->rowCount(), 2);
    QCOMPARE(list->item(0, 1)->text(), u"自动排座"_s);
    QCOMPARE(list->item(0, 2)->text(), u"3"_s);
    QCOMPARE(list->item(0, 3)->text(), u"1"_s);
    QCOMPARE(list->item(1, 1)->text(), u"导入宾客"_s);
    QCOMPARE(list->item(1, 2)->text(), u"1"_s);
    QVERIFY(!window.findChild<QLabel*>(u"LabelNoBackups"_s)->isVisible());
    // Screenshots are taken only when a shots folder is set; otherwise only the list is checked.
    if (!Shots::Folder().isEmpty())
        QVERIFY(Shots(u"widgets"_s).windowInBothSkins(&window, u"backups"_s));
}

void TestBackupsWindow::restoresAfterYesOnly_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("Yes restores") << true;
    QTest::newRow("No keeps the present") << false;
}

void TestBackupsWindow::restoresAfterYesOnly()
{
    QFETCH(bool, yes);
    Backups::Take(db(), Backups::Reason::Wizard);
    // The backup holds one guest and the live table none, so the guest count tells whether a
    // restore happened: 1 after Yes, 0 after No.
    Statement(db(), u"DELETE FROM GUEST"_s).exec();
    int reloaded = 0;
    // The callback counts reloads; a restore must call it once and a refusal never.
    TFormBackups window(db(), [&] { ++reloaded; });
    window.show();

    ScriptedDialogs dialogs;
    // Expectations are queued before the click because the boxes open inside it. Yes is followed
    // by an information box and No by nothing, and allShown confirms the queue was used up.
    dialogs.expect(Kind::Confirm, yes);
    if (yes)
        dialogs.expect(Kind::Info);
    QTest::mouseClick(window.findChild<QPushButton*>(u"ButtonRestore"_s), Qt::LeftButton);
    QVERIFY(dialogs.allShown());
    QCOMPARE(guests(), yes ? 1 : 0);
    QCOMPARE(reloaded, yes ? 1 : 0);
    // Going back took a backup of the present first, listed at the top.
    auto* list = window.findChild<QTableWidget*>(u"ListBackups"_s);
    // After Yes the list gains the backup of the emptied present, with 0 guests, above the
    // restored one, giving 2 rows; after No it keeps 1.
    QCOMPARE(list->rowCount(), yes ? 2 : 1);
    if (yes) {
        QCOMPARE(list->item(0, 1)->text(), u"恢复备份"_s);
        QCOMPARE(list->item(0, 2)->text(), u"0"_s);
    }
}

void TestBackupsWindow::emptyFolderSaysSo()
{
    // No backup was taken in this account, so the list is empty: the label must show and the
    // restore button must stay disabled.
    TFormBackups window(db(), {});
    window.show();
    QVERIFY(window.findChild<QLabel*>(u"LabelNoBackups"_s)->isVisible());
    QVERIFY(!window.findChild<QPushButton*>(u"ButtonRestore"_s)->isEnabled());
}

QTEST_MAIN(TestBackupsWindow)
#include "tst_backupswindow.moc"
