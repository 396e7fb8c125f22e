// Seating rules, locked seats and table sizes in the sync document: written, read back, merged,
// and documents of the release before them read as they always were.
#include "TempDatabase.h"
#include "sync/SyncDocument.h"
#include "sync/SyncMerge.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kSeatingTables[] = {u"GUEST"_s, u"DESK"_s, u"GUEST_RULE"_s};

// The sync writes a text column without a value as empty text.
void blankReplyTexts(TempDatabase& data)
{
    data.exec(u"UPDATE GUEST SET DIET = '', WISHES = '', REPLY_VIEWED = '', REPLY_TIME = '', "
              u"EDITED = '', INVITE_SENT = ''"_s);
}

void fillPlan(TempDatabase& data)
{
    data.exec(u"INSERT INTO DESK (ID, NAME, [LEFT], [TOP], SEATS) VALUES (0, '90', 416, 32, 0), "
              u"(1, '父母桌', 30, 180, 12), (2, '同学桌', 360, 180, 0)"_s);
    data.exec(
        u"INSERT INTO GUEST (ID, NAME, FLAG, RELATION, COME, PEOPLE, DESK, LOCKED, TEL, "
        u"EMAIL, INVITE_TOKEN) VALUES "
        u"(1, '张三', 1, 1, 1, 2, 1, 1, '', '', ''), (2, '李四', 2, 3, 1, 0, 2, 0, '', '', ''), "
        u"(3, '王五', 1, 3, 2, 0, 0, 0, '', '', '')"_s);
    blankReplyTexts(data);
    data.exec(u"INSERT INTO GUEST_RULE (ID, GUEST_ID, OTHER_ID, KIND) VALUES "
              u"(1, 1, 2, 4), (2, 2, 3, 2)"_s);
}

} // namespace

class TestSyncSeating : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip();
    void idsPastThirtyTwoBitsTravel();
    void olderDocumentsReadAsBefore();
    void unknownSectionsAndColumnsPassedOver();
    void rulesFollowRenumberedGuests();
};

void TestSyncSeating::roundTrip()
{
    TempDatabase source;
    fillPlan(source);
    const QString body = BuildSyncBody(source.db());
    QVERIFY(body.contains(u"<tab name=\"guest_rule\"><row><id>"_s));
    TempDatabase target;
    target.exec(u"INSERT INTO GUEST_RULE (ID, GUEST_ID, OTHER_ID, KIND) VALUES (9, 8, 7, 1)"_s);
    ReadSyncDocument(target.db(), HashedSyncDocument(body));
    for (const QString& table : kSeatingTables)
        QCOMPARE(target.dump(table), source.dump(table));
    // Written again, the document is the same, so its digest is too.
    QCOMPARE(BuildSyncBody(target.db()), body);
}

// Ids another machine gave past 32 bits come back whole: the table, the guest seated at it and
// the rule that names the guest.
void TestSyncSeating::idsPastThirtyTwoBitsTravel()
{
    TempDatabase source;
    source.exec(u"INSERT INTO DESK (ID, NAME, [LEFT], [TOP], SEATS) VALUES "
                u"(5000000000, '同事桌', 30, 180, 10), (705032704, '邻居桌', 360, 180, 0)"_s);
    source.exec(u"INSERT INTO GUEST (ID, NAME, FLAG, RELATION, COME, PEOPLE, DESK, LOCKED, TEL, "
                u"EMAIL, INVITE_TOKEN) VALUES (5000000001, '赵六', 1, 1, 1, 1, 5000000000, 1, '', "
                u"'', ''), (2, '钱七', 2, 3, 1, 0, 705032704, 0, '', '', '')"_s);
    blankReplyTexts(source);
    source.exec(u"INSERT INTO GUEST_RULE (ID, GUEST_ID, OTHER_ID, KIND) VALUES "
                u"(6000000000, 5000000001, 2, 3)"_s);
    TempDatabase target;
    ReadSyncDocument(target.db(), HashedSyncDocument(BuildSyncBody(source.db())));
    for (const QString& table : kSeatingTables)
        QCOMPARE(target.dump(table), source.dump(table));
    QCOMPARE(target.value(u"SELECT DESK FROM GUEST WHERE ID = 5000000001"_s).toLongLong(),
             5000000000LL);
}

void TestSyncSeating::olderDocumentsReadAsBefore()
{
    // A document of the release before: no rules section, no LOCKED, no SEATS. The guests and
    // tables read as unlocked and of the plan's size; the rules here stay as they are.
    const QString older =
        u"<?xml version=\"1.0\" standalone=\"yes\"?><syn version=\"2.00\">"
        u"<tab name=\"desk\"><row><id>MQ==</id><name>18A=</name><left>MA==</left><top>MA==</top>"
        u"</row></tab><tab name=\"guest\"><row><id>MQ==</id><name>1cU=</name><desk>MQ==</desk>"
        u"</row></tab></syn>"_s;
    TempDatabase target;
    fillPlan(target);
    ReadSyncDocument(target.db(), older);
    QCOMPARE(target.value(u"SELECT LOCKED FROM GUEST WHERE ID = 1"_s).toInt(), 0);
    QCOMPARE(target.value(u"SELECT SEATS FROM DESK WHERE ID = 1"_s).toInt(), 0);
    QCOMPARE(target.count(u"GUEST_RULE"_s), 2);
}

void TestSyncSeating::unknownSectionsAndColumnsPassedOver()
{
    // What a later release may add is passed over: a section and a column this one lacks.
    TempDatabase source;
    fillPlan(source);
    QString body = BuildSyncBody(source.db());
    body.replace(u"<locked>"_s, u"<seat_no>MQ==</seat_no><locked>"_s);
    body += u"<tab name=\"payment\"><row><id>MQ==</id><amount>MTA=</amount></row></tab>"_s;
    TempDatabase target;
    ReadSyncDocument(target.db(), HashedSyncDocument(body));
    for (const QString& table : kSeatingTables)
        QCOMPARE(target.dump(table), source.dump(table));
}

void TestSyncSeating::rulesFollowRenumberedGuests()
{
    // Both machines added guest 4 since they last agreed. Here a rule binds the new guest; the
    // portal deleted 李四, so his rule goes with him.
    TempDatabase base;
    fillPlan(base);
    TempDatabase local;
    fillPlan(local);
    local.exec(u"INSERT INTO GUEST (ID, NAME, COME) VALUES (4, '赵六', 1)"_s);
    local.exec(u"INSERT INTO GUEST_RULE (ID, GUEST_ID, OTHER_ID, KIND) VALUES (3, 4, 1, 1)"_s);
    TempDatabase portal;
    fillPlan(portal);
    portal.exec(u"INSERT INTO GUEST (ID, NAME, COME) VALUES (4, '孙七', 1)"_s);
    portal.exec(u"DELETE FROM GUEST WHERE ID = 2"_s);
    const auto parsed = [](TempDatabase& data) {
        return SyncMerge::Parse(HashedSyncDocument(BuildSyncBody(data.db())));
    };
    const SyncMerge::Result result = SyncMerge::Merge(parsed(base), parsed(local), parsed(portal));
    QCOMPARE(result.renumbered, 1);
    TempDatabase merged;
    ReadSyncDocument(merged.db(), HashedSyncDocument(SyncMerge::Body(result.merged)));
    QCOMPARE(merged.value(u"SELECT NAME FROM GUEST WHERE ID = 5"_s).toString(), u"赵六"_s);
    QCOMPARE(merged.dump(u"GUEST_RULE"_s), u"3|5|1|1"_s);
}

QTEST_GUILESS_MAIN(TestSyncSeating)
#include "tst_syncseating.moc"
