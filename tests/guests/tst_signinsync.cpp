// Two sign-in desks of one account on two machines, the groom's and the bride's, merged through
// the sync document: no sign-in and no envelope is lost or counted twice.
#include "GuestFixture.h"
#include "guests/CashLedger.h"
#include "guests/SignInDesk.h"
#include "sync/SyncDocument.h"
#include "sync/SyncMerge.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

SyncMerge::Document documentOf(const QSqlDatabase& db)
{
    return SyncMerge::Parse(HashedSyncDocument(BuildSyncBody(db)));
}

// An account holding the rows of a document, as a machine holds them after a sync.
void load(GuestFixture& account, const QString& document)
{
    ReadSyncDocument(account.db(), document);
}

Envelope envelope(qint64 yuan, const QString& giver = QString())
{
    return {giver, Money::fromYuan(yuan)};
}

struct Totals
{
    int signIns = 0;
    int arrived = 0;
    int walkIns = 0;
    int envelopes = 0;
    Money total;
    int entries = 0;
};

Totals totalsOf(GuestFixture& account)
{
    const SignInCounts counts = SignInDesk(account.db()).counts();
    return {account.count(u"SIGNIN"_s),
            counts.arrivedPeople,
            counts.walkIns,
            counts.envelopes,
            CashLedger(account.db()).total(),
            account.count(u"CASH_LOG"_s)};
}

} // namespace

class TestSignInSync : public QObject
{
    Q_OBJECT

private slots:
    void twoDesksMerge();
    void deskRowsTravelWhole();
};

void TestSignInSync::twoDesksMerge()
{
    // The morning: both laptops fetched the same list.
    GuestFixture base;
    const qint64 zhangWei = base.addGuest(u"张伟"_s, 1, 3, 1);
    const qint64 liSi = base.addGuest(u"李四"_s, 2, 5, 1);
    const qint64 wangFang = base.addGuest(u"王芳"_s, 2, 2, 1);
    base.addGift(u"早到的表哥"_s, u"100"_s); // typed into the ledger the day before
    const QString morning = HashedSyncDocument(BuildSyncBody(base.db()));
    GuestFixture groom;
    load(groom, morning);
    GuestFixture bride;
    load(bride, morning);

    // The day, without any network. Each desk signs in its side, both take in a walk-in of the
    // same name with the same envelope, and 王芳 signs in at both desks.
    QDateTime clock = QDateTime(QDate(2026, 12, 20), QTime(10, 0));
    const auto tick = [&] { return clock = clock.addSecs(60); };
    SignInDesk groomDesk(groom.db(), tick);
    SignInDesk brideDesk(bride.db(), tick);
    const qint64 wrong = groomDesk.signIn(zhangWei, 2, envelope(800)).cashId;
    groomDesk.correctEnvelope(wrong, Money::fromYuan(888));
    groomDesk.signInWalkIn({u"赵六"_s, 1, 1}, envelope(200));
    groomDesk.signIn(wangFang, 1, envelope(500));
    brideDesk.signIn(liSi, 3, envelope(1000));
    brideDesk.signInWalkIn({u"赵六"_s, 1, 1}, envelope(200));
    brideDesk.signIn(wangFang, 2); // her husband came after all

    // The groom's laptop posts first; the bride's merges with that copy at its next sync, and
    // the groom's takes the merged copy in the evening.
    const SyncMerge::Result merged =
        SyncMerge::Merge(SyncMerge::Parse(morning), documentOf(bride.db()), documentOf(groom.db()));
    QVERIFY(merged.conflicts.empty());
    QCOMPARE(merged.renumbered, 0);
    GuestFixture evening;
    load(evening, HashedSyncDocument(SyncMerge::Body(merged.merged)));

    const Totals totals = totalsOf(evening);
    QCOMPARE(totals.signIns, 6); // every sign-in row, the walk-ins' included
    // 张伟 2, 李四 3, 王芳 2 (her later sign-in), two walk-ins of 1.
    QCOMPARE(totals.arrived, 2 + 3 + 2 + 1 + 1);
    QCOMPARE(totals.walkIns, 2);
    QCOMPARE(totals.envelopes, 5);
    QCOMPARE(totals.total, Money::fromYuan(100 + 888 + 200 + 500 + 1000 + 200));
    QCOMPARE(totals.entries, 6); // five bookings and the correction
    QCOMPARE(evening.count(u"GUEST"_s), 5);

    // Merged the other way round, the result is the same; merged again, nothing doubles.
    const SyncMerge::Result reversed =
        SyncMerge::Merge(SyncMerge::Parse(morning), documentOf(groom.db()), documentOf(bride.db()));
    QCOMPARE(SyncMerge::Body(reversed.merged), SyncMerge::Body(merged.merged));
    const SyncMerge::Document both = documentOf(evening.db());
    const SyncMerge::Result again = SyncMerge::Merge(documentOf(groom.db()), both, both);
    QCOMPARE(SyncMerge::Body(again.merged), SyncMerge::Body(both));
}

void TestSignInSync::deskRowsTravelWhole()
{
    // The desk's ids lie past 32 bits; times and amounts come back as they were written.
    GuestFixture source;
    const qint64 guest = source.addGuest(u"张伟"_s, 1, 3, 1);
    QDateTime clock = QDateTime(QDate(2026, 12, 20), QTime(11, 2, 7));
    SignInDesk desk(source.db(), [&] { return clock; });
    const qint64 cashId = desk.signIn(guest, 2, envelope(666)).cashId;
    clock = clock.addSecs(30);
    desk.correctEnvelope(cashId, Money::fromRaw(6665000)); // 666.5
    GuestFixture target;
    load(target, HashedSyncDocument(BuildSyncBody(source.db())));
    const auto dump = [](GuestFixture& account, const QString& sql) {
        Statement rows(account.db(), sql);
        rows.exec();
        QStringList lines;
        while (rows.next())
            lines << QStringList{rows.text(0), rows.text(1), rows.text(2), rows.text(3)}.join(u'|');
        return lines;
    };
    const QString signIns = u"SELECT ID, GUEST_ID, PEOPLE, ARRIVED FROM SIGNIN ORDER BY ID"_s;
    const QString entries = u"SELECT ID, CASH_ID, AMOUNT, OPER_DATE FROM CASH_LOG ORDER BY ID"_s;
    QCOMPARE(dump(target, signIns), dump(source, signIns));
    QCOMPARE(dump(target, entries), dump(source, entries));
    QCOMPARE(SignInDesk(target.db()).envelopeEntries().last().amount, Money::fromRaw(6665000));
    QCOMPARE(BuildSyncBody(target.db()), BuildSyncBody(source.db()));
}

QTEST_GUILESS_MAIN(TestSignInSync)
#include "tst_signinsync.moc"
