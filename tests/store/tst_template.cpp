/*
 * Checks the template database that a new account starts from. It opens marry.ini from the folder
 * named by VELAMO_BIN_DIR once for the whole run, on a connection named template-test. Every test
 * reads it through rows(), which runs one statement and returns every row as a list of column
 * values. The tests pin the table layout and schema version, the settings and category rows, the
 * DEFINE catalogue with its window and link targets, the style bits, and the DAYS almanac with
 * known dates.
 */
#include "store/Connection.h"
#include "store/Schema.h"
#include "store/Statement.h"

#include <QDir>
#include <QSet>
#include <QSqlRecord>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

// Checks the template database the build places beside the program.
class TestTemplate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void tablesHaveTheirColumnsInOrder();
    void settingsRowsAreThere();
    void fiveCategories();
    void catalogueIsComplete();
    void goImageFollowsTheCatalogueId();
    void stylesDiffer();
    void almanacCoversEveryDay();
    void almanacKnownDays_data();
    void almanacKnownDays();

private:
    QSqlDatabase db() const { return m_connection->database(); }
    QList<QVariantList> rows(const QString& sql) const;

    std::unique_ptr<ScopedConnection> m_connection;
};

QList<QVariantList> TestTemplate::rows(const QString& sql) const
{
    Statement query(db(), sql);
    query.exec();
    QList<QVariantList> result;
    while (query.next()) {
        QVariantList row;
        for (int i = 0; i < query.query().record().count(); ++i)
            row << query.value(i);
        result << row;
    }
    return result;
}

void TestTemplate::initTestCase()
{
    const QString file = QDir(qEnvironmentVariable("VELAMO_BIN_DIR")).filePath(u"marry.ini"_s);
    // Kept as a member so one connection serves all tests; cleanupTestCase() releases it before
    // the program ends.
    m_connection = std::make_unique<ScopedConnection>(file, u"template-test"_s);
}

void TestTemplate::cleanupTestCase()
{
    m_connection.reset();
}

void TestTemplate::tablesHaveTheirColumnsInOrder()
{
    // Each list starts with the table name, followed by its columns in their declared order.
    const QStringList expected[] = {
        {u"TASK"_s, u"ID"_s, u"NAME"_s, u"CONTENT"_s, u"ITEM_ID"_s, u"FLAG"_s, u"STATUS"_s,
         u"PERSONS"_s, u"BEGIN_DATE"_s, u"END_DATE"_s, u"BUDGET"_s, u"FACT"_s, u"REMARK"_s,
         u"OPER_DATE"_s, u"OPER_USER"_s, u"DEFINE_ID"_s, u"URL"_s, u"GO"_s, u"GO_IMAGE"_s},
        {u"DEFINE"_s, u"ID"_s, u"NAME"_s, u"CONTENT"_s, u"ITEM_ID"_s, u"BUDGET"_s, u"FLAG"_s,
         u"DEFAULT_STYLE"_s, u"CURRENT_STYLE"_s, u"URL"_s, u"GO"_s, u"GO_IMAGE"_s},
        {u"ITEM"_s, u"ID"_s, u"NAME"_s},
        {u"PARAM"_s, u"PARAM_NAME"_s, u"PARAM_VALUE"_s},
        {u"PERSON"_s, u"ID"_s, u"NAME"_s, u"MOBILE"_s, u"EMAIL"_s, u"STATUS"_s},
        {u"DISPATCH"_s, u"ID"_s, u"TASK_ID"_s, u"PERSON_ID"_s},
        {u"GUEST"_s,        u"ID"_s,           u"NAME"_s,         u"FLAG"_s,      u"RELATION"_s,
         u"COME"_s,         u"PEOPLE"_s,       u"TEL"_s,          u"EMAIL"_s,     u"DESK"_s,
         u"LOCKED"_s,       u"INVITE_TOKEN"_s, u"INVITE_SEATS"_s, u"DIET"_s,      u"WISHES"_s,
         u"REPLY_ANSWER"_s, u"REPLY_VIEWED"_s, u"REPLY_TIME"_s,   u"REPLY_SEQ"_s, u"EDITED"_s,
         u"INVITE_SENT"_s},
        {u"CASH"_s, u"ID"_s, u"NAME"_s, u"FLAG"_s, u"RELATION"_s, u"CASH"_s},
        {u"DESK"_s, u"ID"_s, u"NAME"_s, u"LEFT"_s, u"TOP"_s, u"SEATS"_s},
        {u"DAYS"_s, u"GONGLI"_s, u"NONGLI"_s, u"JIEQI"_s, u"YI"_s, u"JI"_s, u"CHENG"_s, u"CHONG"_s,
         u"TAI"_s, u"ZHENG"_s, u"SHA"_s},
        {u"BUDGET_RULE"_s, u"ID"_s, u"TASK_ID"_s, u"RULE"_s, u"PRICE"_s, u"WITH_UNDECIDED"_s,
         u"OPER_DATE"_s},
        {u"PAYMENT"_s, u"ID"_s, u"TASK_ID"_s, u"NAME"_s, u"AMOUNT"_s, u"DUE_DATE"_s, u"PAID_DATE"_s,
         u"OPER_DATE"_s},
        {u"GUEST_RULE"_s, u"ID"_s, u"GUEST_ID"_s, u"OTHER_ID"_s, u"KIND"_s},
        {u"INVITATION"_s, u"ID"_s, u"GROOM"_s, u"BRIDE"_s, u"WEDDING_DATE"_s, u"LUNAR"_s,
         u"WEDDING_TIME"_s, u"PLACE"_s, u"ADDRESS"_s, u"WORDS"_s, u"REPLY_BY"_s, u"SEATS"_s},
        {u"SIGNIN"_s, u"ID"_s, u"GUEST_ID"_s, u"PEOPLE"_s, u"ARRIVED"_s, u"WALK_IN"_s,
         u"OPER_DATE"_s},
        {u"CASH_LOG"_s, u"ID"_s, u"CASH_ID"_s, u"GUEST_ID"_s, u"AMOUNT"_s, u"KIND"_s,
         u"OPER_DATE"_s},
    };
    QStringList tables = db().tables();
    tables.sort();
    // Sixteen tables, one per entry in expected, so an added table fails here even though the loop
    // below checks only the listed ones.
    QCOMPARE(tables.size(), 16);
    for (const QStringList& table : expected) {
        const QSqlRecord record = db().record(table.first());
        QStringList columns;
        for (int i = 0; i < record.count(); ++i)
            columns << record.fieldName(i);
        // mid(1) drops the table name, leaving the column list to compare in order.
        QCOMPARE(columns, table.mid(1));
    }
    QCOMPARE(rows(u"PRAGMA user_version"_s).first().first().toInt(), Schema::kVersion);
    // Twelve tables must hold no rows; ITEM, PARAM, DEFINE and DAYS hold content that the tests
    // below check.
    for (const QString& empty :
         {u"TASK"_s, u"PERSON"_s, u"DISPATCH"_s, u"GUEST"_s, u"CASH"_s, u"DESK"_s, u"BUDGET_RULE"_s,
          u"PAYMENT"_s, u"GUEST_RULE"_s, u"INVITATION"_s, u"SIGNIN"_s, u"CASH_LOG"_s})
        QCOMPARE(rows(u"SELECT * FROM "_s + empty).size(), 0);
}

void TestTemplate::settingsRowsAreThere()
{
    const auto params = rows(u"SELECT PARAM_NAME, PARAM_VALUE FROM PARAM ORDER BY PARAM_NAME"_s);
    QCOMPARE(params.size(), 2);
    QCOMPARE(params.at(0), (QVariantList{u"DISPLAY_GUIDE"_s, u"1"_s}));
    QCOMPARE(params.at(1), (QVariantList{u"MARRY_DATE"_s, u""_s}));
    // MARRY_DATE must hold an empty string rather than NULL.
    QVERIFY(!params.at(1).at(1).isNull());
}

void TestTemplate::fiveCategories()
{
    const auto items = rows(u"SELECT ID, NAME FROM ITEM"_s);
    const QList<QVariantList> expected{{10, u"婚俗礼仪"_s},
                                       {20, u"婚礼用品采购"_s},
                                       {30, u"婚礼预定"_s},
                                       {40, u"婚礼筹备"_s},
                                       {90, u"其它事项"_s}};
    // Compared position by position, so the five categories must come back in exactly this order.
    QCOMPARE(items.size(), expected.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        QCOMPARE(items.at(i).at(0).toInt(), expected.at(i).at(0).toInt());
        QCOMPARE(items.at(i).at(1).toString(), expected.at(i).at(1).toString());
    }
}

void TestTemplate::catalogueIsComplete()
{
    const auto entries = rows(u"SELECT ID, NAME, CONTENT, ITEM_ID, BUDGET, FLAG, DEFAULT_STYLE, "
                              u"CURRENT_STYLE, URL FROM DEFINE"_s);
    // Each catalogue entry must have a unique name, a CONTENT of at least 20 characters, FLAG 1 or
    // 2, and a default style from 1 to 7 that CURRENT_STYLE repeats.
    QVERIFY(entries.size() >= 50);
    QSet<QString> names;
    QSet<int> categories;
    int withUrl = 0;
    for (const QVariantList& e : entries) {
        const QString name = e.at(1).toString();
        // An entry with this name must not be present at all.
        QVERIFY2(name != u"确定婚礼预算"_s, "the obsolete entry is removed at every start");
        QVERIFY2(!names.contains(name), qPrintable(name));
        names.insert(name);
        QVERIFY2(e.at(2).toString().size() >= 20, qPrintable(name));
        categories.insert(e.at(3).toInt());
        const Money budget = ReadMoney(e.at(4));
        const int flag = e.at(5).toInt();
        QVERIFY2(flag == 1 || flag == 2, qPrintable(name));
        // FLAG is 2 exactly when BUDGET is above zero: an entry with a budget of 0 must have FLAG
        // 1, and one with 1500 must have FLAG 2.
        QVERIFY2((flag == 2) == (budget > Money()), qPrintable(name));
        QVERIFY2(e.at(6).toInt() >= 1 && e.at(6).toInt() <= 7, qPrintable(name));
        QCOMPARE(e.at(7).toInt(), e.at(6).toInt());
        // A URL is optional, but when present it must be a path starting with '/'; at least five
        // entries need one.
        if (!e.at(8).toString().isEmpty()) {
            QVERIFY2(e.at(8).toString().startsWith(u'/'), qPrintable(name));
            ++withUrl;
        }
    }
    QCOMPARE(categories, (QSet<int>{10, 20, 30, 40, 90}));
    QVERIFY(withUrl >= 5);
}

void TestTemplate::goImageFollowsTheCatalogueId()
{
    // A restore derives GO_IMAGE from DEFINE_ID with this table, so the catalogue must agree.
    const QSet<int> windowIds{1, 3, 6, 7, 22, 31, 44};
    // Seven catalogue ids open one of six program windows (GO_IMAGE 1), these ids link to a path
    // (GO_IMAGE 2), and every other id has no target (GO_IMAGE 0).
    const QSet<int> portalIds{5, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20, 21, 24, 28, 29, 32};
    const QSet<QString> windows{u"do://FormSelectDate"_s, u"do://FormBudget"_s,
                                u"do://FormGuest"_s,      u"do://FormCash"_s,
                                u"do://FormDesk"_s,       u"do://FormDispatch"_s};
    QSet<QString> windowsUsed;
    for (const QVariantList& e : rows(u"SELECT ID, [GO], GO_IMAGE, NAME FROM DEFINE"_s)) {
        const int id = e.at(0).toInt();
        const QString go = e.at(1).toString();
        const int image = e.at(2).toInt();
        const QByteArray what = e.at(3).toString().toUtf8();
        if (windowIds.contains(id)) {
            QCOMPARE(image, 1);
            QVERIFY2(windows.contains(go), what);
            windowsUsed.insert(go);
        } else if (portalIds.contains(id)) {
            QCOMPARE(image, 2);
            QVERIFY2(go.startsWith(u'/'), what);
        } else {
            QCOMPARE(image, 0);
            QVERIFY2(go.isEmpty(), what);
        }
    }
    // All six window targets must be used, so one of them serves two of the seven ids.
    QCOMPARE(windowsUsed, windows);
    QCOMPARE(rows(u"SELECT [GO] FROM DEFINE WHERE ID = 1"_s).first().first().toString(),
             u"do://FormSelectDate"_s);
}

void TestTemplate::stylesDiffer()
{
    // Counts entries whose DEFAULT_STYLE has the given bit set; an entry with style 7 counts
    // toward all three bits.
    auto sizeOf = [this](int bit) {
        return rows(u"SELECT ID FROM DEFINE WHERE (DEFAULT_STYLE & %1) <> 0"_s.arg(bit)).size();
    };
    const qsizetype simple = sizeOf(1);
    const qsizetype fashionable = sizeOf(2);
    const qsizetype luxurious = sizeOf(4);
    QVERIFY(simple >= 15);
    // Each style bit must select strictly more entries than the one before it.
    QVERIFY(simple < fashionable);
    QVERIFY(fashionable < luxurious);
}

void TestTemplate::almanacCoversEveryDay()
{
    const auto range = rows(u"SELECT COUNT(*), MIN(GONGLI), MAX(GONGLI), COUNT(DISTINCT GONGLI) "
                            u"FROM DAYS"_s);
    // An inclusive day count: daysTo gives the distance between the two dates, and adding 1 counts
    // both ends.
    const qint64 days = QDate(2008, 1, 1).daysTo(QDate(2050, 12, 31)) + 1;
    QCOMPARE(range.first().at(0).toLongLong(), days);
    QCOMPARE(range.first().at(1).toString(), u"2008-01-01"_s);
    QCOMPARE(range.first().at(2).toString(), u"2050-12-31"_s);
    // With the first and last day fixed and as many distinct dates as days in the span, no day can
    // be missing or repeated.
    QCOMPARE(range.first().at(3).toLongLong(), days);
    // The almanac window's look-up: a day and the five after it.
    QCOMPARE(rows(u"SELECT * FROM DAYS WHERE GONGLI >= '2008-02-07' AND GONGLI <= '2008-02-12'"_s)
                 .size(),
             6);
    // Twenty-four solar terms a year.
    QCOMPARE(rows(u"SELECT GONGLI FROM DAYS WHERE JIEQI <> '' AND GONGLI LIKE '2010-%'"_s).size(),
             24);
    // Every day must have YI, CHENG and TAI filled in.
    QCOMPARE(rows(u"SELECT GONGLI FROM DAYS WHERE YI = '' OR CHENG = '' OR TAI = ''"_s).size(), 0);
}

void TestTemplate::almanacKnownDays_data()
{
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    // Each row names a day, a DAYS column and the exact text that column must hold; an empty value
    // means the column holds an empty string.
    QTest::newRow("2008 spring festival") << u"2008-02-07"_s << u"NONGLI"_s << u"戊子年正月初一"_s;
    QTest::newRow("no term that day") << u"2008-02-07"_s << u"JIEQI"_s << u""_s;
    QTest::newRow("start of spring 2008") << u"2008-02-04"_s << u"JIEQI"_s << u"立春"_s;
    QTest::newRow("still the old lunar year")
        << u"2008-02-04"_s << u"NONGLI"_s << u"丁亥年腊月廿八"_s;
    QTest::newRow("winter solstice 2008") << u"2008-12-21"_s << u"JIEQI"_s << u"冬至"_s;
    QTest::newRow("2020 spring festival") << u"2020-01-25"_s << u"NONGLI"_s << u"庚子年正月初一"_s;
    QTest::newRow("leap fourth month 2020")
        << u"2020-05-23"_s << u"NONGLI"_s << u"庚子年闰四月初一"_s;
    QTest::newRow("mid-autumn 2024") << u"2024-09-17"_s << u"NONGLI"_s << u"甲辰年八月十五"_s;
}

void TestTemplate::almanacKnownDays()
{
    QFETCH(QString, day);
    QFETCH(QString, column);
    QFETCH(QString, value);
    Statement query(db(), u"SELECT * FROM DAYS WHERE GONGLI = ?"_s);
    query.bind(day).exec();
    // The day must exist before its column is compared.
    QVERIFY(query.next());
    QCOMPARE(query.text(column), value);
}

QTEST_GUILESS_MAIN(TestTemplate)
#include "tst_template.moc"
