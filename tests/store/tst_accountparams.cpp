/*
 * Tests AccountParams on a temporary account: how its three writes treat a present or missing
 * PARAM row, and how integer reads trim blanks and throw SqlError on text. It also checks when the
 * first-run wizard is wanted, when the blue skin applies, and that retired tasks leave both TASK
 * and DEFINE. Each test opens its own TempAccount and seeds rows with raw SQL, then checks through
 * AccountParams and direct queries alike.
 */
#include "TempAccount.h"
#include "store/AccountParams.h"
#include "store/SqlError.h"
#include "store/Statement.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestAccountParams : public QObject
{
    Q_OBJECT

private slots:
    void writesKeepOneValuePerKey_data();
    void writesKeepOneValuePerKey();
    void integerRefusesText();
    void wizardWanted_data();
    void wizardWanted();
    void blueSkin_data();
    void blueSkin();
    void retiredTaskDropped();
};

// Each row pairs a write with whether a MARRY_DATE row exists first. setValue always ends with the
// new value, updateValue only changes an existing row, and addIfMissing only adds when there is
// none.
void TestAccountParams::writesKeepOneValuePerKey_data()
{
    QTest::addColumn<QString>("write"); // set, update or add
    QTest::addColumn<bool>("rowBefore");
    QTest::addColumn<QString>("expected"); // empty: no row

    QTest::newRow("set over a row") << u"set"_s << true << u"new"_s;
    QTest::newRow("set adds the row") << u"set"_s << false << u"new"_s;
    QTest::newRow("update over a row") << u"update"_s << true << u"new"_s;
    QTest::newRow("update adds no row") << u"update"_s << false << QString();
    QTest::newRow("add keeps the row") << u"add"_s << true << u"old"_s;
    QTest::newRow("add when missing") << u"add"_s << false << u"new"_s;
}

void TestAccountParams::writesKeepOneValuePerKey()
{
    QFETCH(QString, write);
    QFETCH(bool, rowBefore);
    QFETCH(QString, expected);
    TempAccount account;
    const AccountParams params(account.db());
    // An unrelated key that must survive every write, showing that a write touches only its own
    // key.
    account.exec(u"INSERT INTO PARAM VALUES ('OTHER', 'untouched')"_s);
    if (rowBefore)
        account.exec(u"INSERT INTO PARAM VALUES ('MARRY_DATE', 'old')"_s);

    if (write == u"set"_s)
        params.setValue(AccountParams::MarryDate, u"new"_s);
    else if (write == u"update"_s)
        params.updateValue(AccountParams::MarryDate, u"new"_s);
    else
        params.addIfMissing(AccountParams::MarryDate, u"new"_s);

    QCOMPARE(params.text(AccountParams::MarryDate).value_or(QString()), expected);
    // Counting rows directly proves that no write leaves a duplicate key: one row when a value is
    // expected, none otherwise.
    QCOMPARE(account.integer(u"SELECT COUNT(*) FROM PARAM WHERE PARAM_NAME = ?",
                             {AccountParams::MarryDate}),
             expected.isEmpty() ? 0 : 1);
    QCOMPARE(params.contains(AccountParams::MarryDate), !expected.isEmpty());
    QCOMPARE(params.text(u"OTHER"_s), std::optional<QString>(u"untouched"_s));
}

void TestAccountParams::integerRefusesText()
{
    TempAccount account;
    const AccountParams params(account.db());
    // A missing row reads as nullopt, and blanks around digits are accepted (" 1 " reads 1). Text
    // that is no number throws instead of reading 0.
    QCOMPARE(params.integer(AccountParams::UploadSuccess), std::nullopt);
    params.setValue(AccountParams::UploadSuccess, u" 1 "_s);
    QCOMPARE(params.integer(AccountParams::UploadSuccess), std::optional<qint64>(1));
    params.setValue(AccountParams::UploadSuccess, u"yes"_s);
    QVERIFY_THROWS_EXCEPTION(SqlError, params.integer(AccountParams::UploadSuccess));
}

// The account starts with one untouched task. Filling in any task field turns the wizard off, and
// so does a DISPLAY_GUIDE row that is missing, not 1, or not a number. Setting PERSONS and REMARK
// to empty strings still counts as untouched.
void TestAccountParams::wizardWanted_data()
{
    QTest::addColumn<QString>("displayGuide"); // empty: no row
    QTest::addColumn<QString>("taskChange");   // applied to the one task; empty: untouched
    QTest::addColumn<bool>("wanted");

    QTest::newRow("new account") << u"1"_s << QString() << true;
    QTest::newRow("turned off") << u"0"_s << QString() << false;
    QTest::newRow("no setting") << QString() << QString() << false;
    QTest::newRow("setting is no number") << u"x"_s << QString() << false;
    QTest::newRow("a task done") << u"1"_s << u"STATUS = 1"_s << false;
    QTest::newRow("a preparer") << u"1"_s << u"PERSONS = '小王'"_s << false;
    QTest::newRow("a date") << u"1"_s << u"BEGIN_DATE = '2027-01-01'"_s << false;
    QTest::newRow("a budget") << u"1"_s << u"BUDGET = 10000"_s << false;
    QTest::newRow("a remark") << u"1"_s << u"REMARK = '订酒店'"_s << false;
    QTest::newRow("blank texts are untouched") << u"1"_s << u"PERSONS = '', REMARK = ''"_s << true;
}

void TestAccountParams::wizardWanted()
{
    QFETCH(QString, displayGuide);
    QFETCH(QString, taskChange);
    TempAccount account;
    // STATUS, BUDGET and FACT start at 0 so the base row is the untouched state that the "new
    // account" row expects; each data row then changes one column.
    account.exec(
        u"INSERT INTO TASK (ID, NAME, STATUS, BUDGET, FACT) VALUES (1, '订婚宴', 0, 0, 0)"_s);
    if (!displayGuide.isEmpty())
        AccountParams(account.db()).setValue(AccountParams::DisplayGuide, displayGuide);
    if (!taskChange.isEmpty())
        account.exec(u"UPDATE TASK SET "_s + taskChange);
    QTEST(AccountParams(account.db()).wizardWanted(), "wanted");
}

// Only an IS_MAN value that reads as 1 gives blue. No row, or 0 with or without blanks, keeps the
// default skin.
void TestAccountParams::blueSkin_data()
{
    QTest::addColumn<QString>("isMan"); // empty: no row
    QTest::addColumn<bool>("blue");
    QTest::newRow("no choice") << QString() << false;
    QTest::newRow("red") << u"0"_s << false;
    QTest::newRow("red with blanks") << u" 0 "_s << false;
    QTest::newRow("blue") << u"1"_s << true;
}

void TestAccountParams::blueSkin()
{
    QFETCH(QString, isMan);
    TempAccount account;
    if (!isMan.isEmpty())
        AccountParams(account.db()).setValue(AccountParams::IsMan, isMan);
    QTEST(AccountParams(account.db()).blueSkin(), "blue");
}

void TestAccountParams::retiredTaskDropped()
{
    TempAccount account;
    // Both tables get the same two names. dropRetiredTasks must remove the retired one from each
    // and keep the other, so exactly one row, the second name, remains per table.
    account.exec(u"INSERT INTO TASK (ID, NAME) VALUES (1, '确定婚礼预算'), (2, '订酒店')"_s);
    account.exec(u"INSERT INTO DEFINE (ID, NAME) VALUES (1, '确定婚礼预算'), (2, '订酒店')"_s);
    AccountParams(account.db()).dropRetiredTasks();
    for (const QString& table : {u"TASK"_s, u"DEFINE"_s}) {
        Statement names(account.db(), u"SELECT NAME FROM "_s + table);
        names.exec();
        QVERIFY(names.next());
        QCOMPARE(names.text(0), u"订酒店"_s);
        QVERIFY(!names.next());
    }
}

QTEST_GUILESS_MAIN(TestAccountParams)
#include "tst_accountparams.moc"
