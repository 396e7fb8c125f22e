// The server's own limits, without a network: the budgets of password checks, the end of
// sessions, and the log's escaping of what members chose.
#include "Login.h"
#include "LoginGate.h"
#include "ServerLog.h"
#include "SessionRegistry.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;
using Verdict = LoginGate::Verdict;
using Attempt = LoginGate::Attempt;

namespace {

const QHostAddress kHere(u"192.0.2.1"_s);
const QHostAddress kThere(u"192.0.2.2"_s);

Verdict attempt(LoginGate& gate, const QHostAddress& source, const QString& account,
                Attempt result = Attempt::Matched)
{
    return gate.run(source, account, [result] { return result; });
}

} // namespace

class TestServerLimits : public QObject
{
    Q_OBJECT

private slots:
    void sourceHasABurstThenASteadyRate();
    void onlyFailuresSpendTheBudget();
    void failingAccountWaitsAtThatAddressOnly();
    void twoChecksPerAccountAndAddressAtATime();
    void fullQueueAnswersBusy();
    void sessionsEndAfterTheirLifetime();
    void accountSessionsEndTogether();
    void newLoginEndsTheOldestBeyondTheShare();
    void repeatedRefusalsAreSummarised();
    void logEscapesControlCharacters_data();
    void logEscapesControlCharacters();
};

void TestServerLimits::sourceHasABurstThenASteadyRate()
{
    LoginGate gate(LoginBudget{3, 600, 100, 64}); // one attempt back every 100 ms
    for (int i = 0; i < 3; ++i)
        QCOMPARE(attempt(gate, kHere, u"member%1"_s.arg(i), Attempt::Failed), Verdict::Started);
    QCOMPARE(attempt(gate, kHere, u"member9"_s), Verdict::OverBudget);
    QCOMPARE(attempt(gate, kThere, u"member9"_s), Verdict::Started); // another source
    QTest::qWait(150);
    QCOMPARE(attempt(gate, kHere, u"member9"_s, Attempt::Failed), Verdict::Started);
    QCOMPARE(attempt(gate, kHere, u"member8"_s), Verdict::OverBudget);
}

// Members behind one NAT address: their matching passwords (and checks that could not be made)
// never spend the address's budget, only failures do; failures under way at once may overdraw
// it, and the address then waits the debt off; one address has at most a quarter of the queue
// under way.
void TestServerLimits::onlyFailuresSpendTheBudget()
{
    LoginGate gate(LoginBudget{3, 1, 100, 8});
    for (int i = 0; i < 200; ++i)
        QCOMPARE(attempt(gate, kHere, u"member%1"_s.arg(i)), Verdict::Started);
    QCOMPARE(attempt(gate, kHere, u"old client"_s, Attempt::NotChecked), Verdict::Started);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(attempt(gate, kHere, u"guess%1"_s.arg(i), Attempt::Failed), Verdict::Started);
    QCOMPARE(attempt(gate, kHere, u"member0"_s), Verdict::OverBudget);

    QSemaphore release;
    const auto blocked = [&](Attempt result) {
        return [&release, result] {
            release.acquire();
            return result;
        };
    };
    QCOMPARE(gate.start(kThere, u"a"_s, blocked(Attempt::Failed)), Verdict::Started);
    QCOMPARE(gate.start(kThere, u"b"_s, blocked(Attempt::Failed)), Verdict::Started);
    QCOMPARE(attempt(gate, kThere, u"c"_s), Verdict::Busy); // two of the queue of eight
    release.release(2);
    gate.waitForDone();
    QCOMPARE(attempt(gate, kThere, u"c"_s), Verdict::Started); // one failure left
    QCOMPARE(gate.start(kThere, u"d"_s, blocked(Attempt::Failed)), Verdict::Started);
    QCOMPARE(gate.start(kThere, u"e"_s, blocked(Attempt::Failed)), Verdict::Started);
    release.release(2);
    gate.waitForDone();
    // Four failures of a budget of three: the address owes one, and a correct login waits too.
    QCOMPARE(attempt(gate, kThere, u"f"_s), Verdict::OverBudget);
}

void TestServerLimits::failingAccountWaitsAtThatAddressOnly()
{
    LoginGate gate(LoginBudget{100, 6000, 2, 64});
    QCOMPARE(attempt(gate, kHere, u"demo"_s, Attempt::Failed), Verdict::Started);
    QCOMPARE(attempt(gate, kHere, u"demo"_s, Attempt::Failed), Verdict::Started);
    // Two failures: the pair now waits a second, then twice as long after the next failure.
    QCOMPARE(attempt(gate, kHere, u"demo"_s), Verdict::PairWaits);
    QCOMPARE(attempt(gate, kThere, u"demo"_s), Verdict::Started); // the owner elsewhere
    QCOMPARE(attempt(gate, kHere, u"other"_s), Verdict::Started); // another account here
    QVERIFY(QTest::qWaitFor(
        [&] { return attempt(gate, kHere, u"demo"_s, Attempt::Failed) == Verdict::Started; },
        3000));
    QCOMPARE(attempt(gate, kHere, u"demo"_s), Verdict::PairWaits);
    QTest::qWait(1200);
    QCOMPARE(attempt(gate, kHere, u"demo"_s), Verdict::PairWaits); // two seconds this time
    // A matching password forgets the failures.
    QVERIFY(
        QTest::qWaitFor([&] { return attempt(gate, kHere, u"demo"_s) == Verdict::Started; }, 3000));
    QCOMPARE(attempt(gate, kHere, u"demo"_s, Attempt::Failed), Verdict::Started);
    QCOMPARE(attempt(gate, kHere, u"demo"_s), Verdict::Started);
}

void TestServerLimits::twoChecksPerAccountAndAddressAtATime()
{
    LoginGate gate(LoginBudget{100, 6000, 3, 64});
    QSemaphore release;
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(gate.start(kHere, u"demo"_s,
                            [&] {
                                release.acquire();
                                return Attempt::Failed;
                            }),
                 Verdict::Started);
    }
    QCOMPARE(attempt(gate, kHere, u"demo"_s), Verdict::PairWaits);
    release.release(2);
    QCOMPARE(attempt(gate, kThere, u"demo"_s), Verdict::Started);
    gate.waitForDone();
    QCOMPARE(attempt(gate, kHere, u"demo"_s), Verdict::Started);
}

void TestServerLimits::fullQueueAnswersBusy()
{
    LoginGate gate(LoginBudget{100, 6000, 3, 1});
    QSemaphore release;
    QCOMPARE(gate.start(kHere, u"a"_s,
                        [&] {
                            release.acquire();
                            return Attempt::Matched;
                        }),
             Verdict::Started);
    QCOMPARE(attempt(gate, kThere, u"b"_s), Verdict::Busy);
    release.release();
    gate.waitForDone();
    QCOMPARE(attempt(gate, kThere, u"b"_s), Verdict::Started);
}

void TestServerLimits::sessionsEndAfterTheirLifetime()
{
    SessionRegistry sessions(std::chrono::seconds(60), 10, std::chrono::milliseconds(400));
    const auto cid = sessions.open(u"demo"_s, Endpoint{});
    QVERIFY(cid);
    // Busy all along, the session still ends when its lifetime is over.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 250) {
        QVERIFY(sessions.touch(*cid));
        QTest::qWait(50);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!sessions.touch(*cid), 1000);
    QVERIFY(sessions.all().isEmpty());
}

void TestServerLimits::accountSessionsEndTogether()
{
    SessionRegistry sessions(std::chrono::seconds(60), 10);
    sessions.open(u"demo"_s, Endpoint{});
    sessions.open(u"demo"_s, Endpoint{});
    const auto other = sessions.open(u"li ming"_s, Endpoint{});
    QCOMPARE(sessions.closeAccount(u"demo"_s), 2);
    QCOMPARE(sessions.all().size(), 1);
    QCOMPARE(sessions.all().first().cid, *other);
    QCOMPARE(sessions.closeAccount(u"demo"_s), 0);
}

// One account logging in again and again keeps only its share of the table: each login past it
// ends that account's oldest session, and no other member's.
void TestServerLimits::newLoginEndsTheOldestBeyondTheShare()
{
    SessionRegistry sessions(std::chrono::seconds(60), 100, std::chrono::hours(1), 3);
    const auto other = sessions.open(u"li ming"_s, Endpoint{});
    QStringList opened;
    for (int i = 0; i < 20; ++i)
        opened.append(*sessions.open(u"demo"_s, Endpoint{}));
    QCOMPARE(sessions.sessionsOf(u"demo"_s).size(), 3);
    QStringList kept;
    for (const Session& session : sessions.sessionsOf(u"demo"_s))
        kept.append(session.cid);
    QCOMPARE(kept, opened.mid(17));
    QVERIFY(!sessions.touch(opened.first()));
    QVERIFY(sessions.touch(*other));
}

// A source repeating one refusal writes its first line and then one line with the count per
// interval; another source and another kind have lines of their own; every failed password
// keeps its line.
void TestServerLimits::repeatedRefusalsAreSummarised()
{
    FlushRepeatedLog(true);
    SetRepeatedLogInterval(1000);
    QMutex mutex;
    QByteArrayList lines;
    SetLogSink([&](const QByteArray& line) {
        QMutexLocker lock(&mutex);
        lines.append(line);
    });
    const auto cleanup = qScopeGuard([] {
        SetLogSink({});
        SetRepeatedLogInterval(60 * 1000);
    });
    const auto count = [&](const QByteArray& part) {
        QMutexLocker lock(&mutex);
        return int(std::count_if(lines.cbegin(), lines.cend(),
                                 [&](const QByteArray& line) { return line.contains(part); }));
    };
    for (int i = 0; i < 500; ++i)
        LogRefusedRepeated(u"192.0.2.1"_s, u"bogus datagrams"_s, u"bogus datagram %1"_s.arg(i));
    LogRefusedRepeated(u"192.0.2.2"_s, u"bogus datagrams"_s, u"bogus datagram there"_s);
    LogRefusedRepeated(u"192.0.2.1"_s, u"forged sessions"_s, u"forged session"_s);
    for (int i = 0; i < 50; ++i)
        LogFailedLogin(kHere, u"demo"_s, u"wrong password"_s);
    QCOMPARE(count("bogus datagram 0"), 1);
    QCOMPARE(count("bogus datagram"), 2);
    QCOMPARE(count("forged session"), 1);
    QCOMPARE(count("login failed from 192.0.2.1"), 50);
    QTRY_VERIFY([&] {
        FlushRepeatedLog();
        return count("499 more from 192.0.2.1 in 1 s: bogus datagrams") == 1;
    }());
    QCOMPARE(count("more from"), 1);
}

void TestServerLimits::logEscapesControlCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("logged");
    QTest::newRow("plain") << u"\"li ming\" logged in"_s << u"\"li ming\" logged in"_s;
    QTest::newRow("Chinese") << u"新娘 小芳"_s << u"新娘 小芳"_s;
    QTest::newRow("forged line") << u"x\n2026-12-13T10:00:00 info admin logged in"_s
                                 << u"x\\x0a2026-12-13T10:00:00 info admin logged in"_s;
    QTest::newRow("carriage return, tab") << u"a\rb\tc"_s << u"a\\x0db\\x09c"_s;
    QTest::newRow("terminal escape") << u"\x1b[2J"_s << u"\\x1b[2J"_s;
    QTest::newRow("C1 control") << QString(QChar(0x85)) << u"\\x85"_s;
    QTest::newRow("line separator") << QString(QChar(0x2028)) << u"\\u2028"_s;
}

void TestServerLimits::logEscapesControlCharacters()
{
    QFETCH(QString, text);
    QFETCH(QString, logged);
    QCOMPARE(EscapeForLog(text), logged);
}

QTEST_GUILESS_MAIN(TestServerLimits)
#include "tst_server_limits.moc"
