// The sign-in desk at a wedding of 2,000 guests: the search answering each keystroke (target
// 5 ms) and a sign-in with its envelope written to the account file (target 20 ms).
#include "guests/PinyinKeys.h"
#include "guests/SignInDesk.h"
#include "guests/SignInMatch.h"
#include "store/Collation.h"
#include "store/Schema.h"
#include "store/Statement.h"
#include "store/Transaction.h"

#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kGuests = 2000;

// An account file on disk (a sign-in waits for the disk as it does at the door) with 2,000
// guests: parties of one to three with companions, telephones, tables of ten.
class Account
{
public:
    Account() : m_name(QUuid::createUuid().toString())
    {
        m_db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
        m_db.setDatabaseName(m_dir.filePath(u"account.ini"_s));
        m_db.open();
        RegisterPinyinCollation(m_db);
        Schema::Create(m_db);
        fill();
    }
    ~Account()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase db() const { return m_db; }

private:
    void fill()
    {
        static const QString surnames = u"王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗"_s;
        static const QString given = u"伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超霞"_s;
        Transaction transaction(m_db);
        Statement desk(m_db, u"INSERT INTO DESK (ID, NAME, [LEFT], [TOP]) VALUES (?, ?, 0, 0)"_s);
        for (int table = 1; table <= kGuests / 10; ++table)
            desk.bind(table).bind(u"桌"_s + QString::number(table)).exec();
        Statement insert(m_db, u"INSERT INTO GUEST (ID, NAME, FLAG, RELATION, COME, PEOPLE, TEL, "
                               u"EMAIL, DESK) VALUES (?, ?, ?, ?, 1, ?, ?, '', ?)"_s);
        QString host;
        for (int i = 1; i <= kGuests; ++i) {
            const bool companion = i % 3 == 0;
            const QString name = companion ? host + u"的爱人"_s
                                           : QString(surnames.at(i % 20)) +
                                                 given.at((i / 20) % 20) + given.at(i % 7);
            if (!companion)
                host = name;
            insert.bind(i).bind(name).bind(1 + i % 2).bind(1 + i % 5).bind(companion ? 0 : 1);
            insert.bind(u"1380000"_s + QString::number(1000 + i)).bind(1 + (i - 1) / 10).exec();
        }
        transaction.commit();
    }

    QTemporaryDir m_dir;
    QString m_name;
    QSqlDatabase m_db;
};

// One keystroke after another, as a helper types a name, initials or digits.
void BM_SearchPerKeystroke(benchmark::State& state)
{
    PinyinKeys::WarmUp();
    Account account;
    const QList<SignInParty> parties = SignInDesk(account.db()).parties();
    const SignInIndex index(parties);
    const QStringList keystrokes = {u"王"_s, u"王伟"_s, u"w"_s,    u"ww"_s, u"www"_s,  u"1"_s,
                                    u"12"_s, u"123"_s,  u"1234"_s, u"爱"_s, u"zhang"_s};
    qsizetype next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(index.match(keystrokes.at(next)));
        next = (next + 1) % keystrokes.size();
    }
    state.SetLabel(QStringLiteral("%1 parties").arg(parties.size()).toStdString());
}

// A party signed in with its envelope, in one transaction committed to the file.
void BM_SignInWithEnvelope(benchmark::State& state)
{
    Account account;
    SignInDesk desk(account.db());
    QList<qint64> parties;
    for (const SignInParty& party : desk.parties())
        parties << party.id;
    qsizetype next = 0;
    for (auto _ : state) {
        desk.signIn(parties.at(next), 2, Envelope{QString(), Money::fromYuan(600)});
        next = (next + 1) % parties.size();
    }
}

// The floor under the sign-in: one row committed to the same file, so the cost of the disk's
// syncs (which make a sign-in survive a power cut) can be told from the desk's own work.
void BM_CommitOneRow(benchmark::State& state)
{
    Account account;
    qint64 id = 1;
    for (auto _ : state) {
        Transaction transaction(account.db());
        Statement(account.db(), u"INSERT INTO PARAM (PARAM_NAME, PARAM_VALUE) VALUES (?, '1')"_s)
            .bind(QString::number(id++))
            .exec();
        transaction.commit();
    }
}

} // namespace

BENCHMARK(BM_CommitOneRow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchPerKeystroke)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SignInWithEnvelope)->Unit(benchmark::kMillisecond);
