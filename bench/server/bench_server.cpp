// Server benchmark cases: two velamo-server processes on one database (SQLite or PostgreSQL),
// measured from outside by simulated clients on loopback; this process and the two servers
// share the machine's cores. Heartbeat throughput and latency, a login burst against members
// beating meanwhile, a flood of wrong passwords beside them, and the cost of one password hash. The
// servers and their database are in ServerProcesses, the clients in SimClients, percentiles and
// processor time in BenchStats.
//
// PostgreSQL runs when VELAMO_BENCH_POSTGRES names a maintenance database
// (postgresql://USER@HOST/postgres?host=/socket/folder); the benchmark creates a database of
// its own there and drops it afterwards.
#include "Accounts.h"
#include "BenchStats.h"
#include "ServerLog.h"
#include "ServerProcesses.h"
#include "SimClients.h"

#include <QElapsedTimer>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

using namespace serverbench;

namespace {

constexpr int kLoginWaitMs = 120000;

// The median time of one Argon2id hash of the servers' cost on this machine.
double hashMs()
{
    std::vector<double> times;
    for (int i = 0; i < 9; ++i) {
        QElapsedTimer clock;
        clock.start();
        benchmark::DoNotOptimize(HashPasswordArgon2id(kPassword, PasswordCost{}));
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return percentile(times, 0.5);
}

// Where the cores went in the measured window: the servers, the clients, other programs.
void addCoreCounters(benchmark::State& state, const CpuShares& cores)
{
    state.counters["cores_servers"] = cores.servers;
    state.counters["cores_clients"] = cores.clients;
    state.counters["cores_others"] = cores.others;
}

bool skipWithoutPostgres(benchmark::State& state, Engine engine)
{
    if (engine == Engine::Postgres && qEnvironmentVariableIsEmpty("VELAMO_BENCH_POSTGRES")) {
        state.SkipWithError("skipped: set VELAMO_BENCH_POSTGRES to a PostgreSQL maintenance "
                            "database URL (postgresql://USER@HOST/postgres?host=/socket/folder)");
        return true;
    }
    return false;
}

// Logged-in members split over the two servers send heartbeats for a few seconds: answers per
// second and their latency. Each member beats every periodMs, or right after the answer to its
// previous heartbeat with periodMs 0 (what the servers can answer at most, with this process's
// clients on the same cores).
void BM_Heartbeats(benchmark::State& state, Engine engine)
{
    if (skipWithoutPostgres(state, engine))
        return;
    SetLogQuiet(true);
    const int members = int(state.range(0));
    const int periodMs = int(state.range(1));
    Cluster cluster(engine, members);
    if (!cluster.error().isEmpty()) {
        state.SkipWithError(qPrintable(cluster.error()));
        return;
    }
    Tally tally;
    ClientLoop loop;
    Clients clients = startLogins(cluster, loop, 0, members, tally);
    if (!loop.runUntil([&] { return int(tally.loginMs.size()) == members; }, kLoginWaitMs)) {
        state.SkipWithError("not every member could log in");
        return;
    }
    double seconds = 0;
    CpuShares cores;
    std::mt19937 spread(19);
    for (auto _ : state) {
        tally.recordHeartbeats = false;
        for (const auto& client : clients)
            client->startBeating(periodMs, periodMs > 0 ? int(spread() % uint(periodMs)) : 0);
        loop.runFor(std::max(500, periodMs * 2)); // every member in its rhythm
        tally.recordHeartbeats = true;
        cluster.startCpuWindow();
        QElapsedTimer clock;
        clock.start();
        loop.runFor(3000);
        seconds = double(clock.nsecsElapsed()) / 1e9;
        cores = cluster.cpuWindow(seconds);
        tally.recordHeartbeats = false;
        for (const auto& client : clients)
            client->stopBeating();
    }
    if (tally.wrongAnswers > 0)
        state.SkipWithError("a heartbeat was not answered with res 0");
    state.counters["answers_per_s"] = double(tally.heartbeatMs.size()) / seconds;
    // What one core of server time answers, whatever else the machine was doing.
    state.counters["answers_per_server_core_s"] =
        double(tally.heartbeatMs.size()) / seconds / std::max(0.01, cores.servers);
    state.counters["p50_ms"] = percentile(tally.heartbeatMs, 0.50);
    state.counters["p99_ms"] = percentile(tally.heartbeatMs, 0.99);
    addCoreCounters(state, cores);
}

// A burst of logins while members already in keep sending heartbeats, both split over the two
// servers. The logins wait for their hashes on the servers' login pools; the heartbeats must
// not wait for them. Each member beats every periodMs (0: right after each answer).
void BM_LoginBurst(benchmark::State& state, Engine engine)
{
    if (skipWithoutPostgres(state, engine))
        return;
    SetLogQuiet(true);
    const int beating = int(state.range(0));
    const int burst = int(state.range(1));
    const int periodMs = int(state.range(2));
    const double oneHashMs = hashMs();
    Cluster cluster(engine, beating + burst);
    if (!cluster.error().isEmpty()) {
        state.SkipWithError(qPrintable(cluster.error()));
        return;
    }
    Tally members;
    ClientLoop loop;
    Clients beatingClients = startLogins(cluster, loop, 0, beating, members);
    if (!loop.runUntil([&] { return int(members.loginMs.size()) == beating; }, kLoginWaitMs)) {
        state.SkipWithError("not every member could log in");
        return;
    }
    Tally newcomers;
    double burstSeconds = 0;
    CpuShares cores;
    std::mt19937 spread(19);
    for (auto _ : state) {
        members.recordHeartbeats = false;
        for (const auto& client : beatingClients)
            client->startBeating(periodMs, periodMs > 0 ? int(spread() % uint(periodMs)) : 0);
        loop.runFor(std::max(500, periodMs * 2)); // every member in its rhythm
        members.heartbeatMs.clear();
        members.recordHeartbeats = true;
        cluster.startCpuWindow();
        QElapsedTimer clock;
        clock.start();
        Clients burstClients = startLogins(cluster, loop, beating, burst, newcomers);
        const bool done =
            loop.runUntil([&] { return int(newcomers.loginMs.size()) == burst; }, kLoginWaitMs);
        burstSeconds = double(clock.nsecsElapsed()) / 1e9;
        cores = cluster.cpuWindow(burstSeconds);
        members.recordHeartbeats = false;
        for (const auto& client : beatingClients)
            client->stopBeating();
        if (!done)
            state.SkipWithError("not every login of the burst was answered");
    }
    if (members.wrongAnswers > 0 || newcomers.refusedLogins > 0)
        state.SkipWithError("a heartbeat or a login was refused");
    const double limit = QThread::idealThreadCount() * 1000.0 / oneHashMs;
    const double rate = double(newcomers.loginMs.size()) / burstSeconds;
    state.counters["logins_per_s"] = rate;
    state.counters["limit_per_s"] = limit;
    state.counters["share_of_limit"] = rate / limit;
    // The same against the cores other programs of the machine left to the benchmark: with
    // hashing below every ordinary thread, they come first.
    state.counters["share_of_free"] =
        rate / (std::max(0.1, QThread::idealThreadCount() - cores.others) * 1000.0 / oneHashMs);
    state.counters["hash_ms"] = oneHashMs;
    addCoreCounters(state, cores);
    state.counters["login_p99_ms"] = percentile(newcomers.loginMs, 0.99);
    state.counters["beats_in_burst"] = double(members.heartbeatMs.size());
    state.counters["beat_p50_ms"] = percentile(members.heartbeatMs, 0.50);
    state.counters["beat_p99_ms"] = percentile(members.heartbeatMs, 0.99);
}

// Someone at 127.0.0.2 sends guesses wrong passwords at once to the first server while members
// already in beat every periodMs; a member not yet in then logs in there with the right
// password. How long the member waits for its answer, and the heartbeats meanwhile. accounts 1
// aims every guess at one member's account; more spread them over as many accounts.
void BM_LoginFlood(benchmark::State& state, Engine engine)
{
    if (skipWithoutPostgres(state, engine))
        return;
    SetLogQuiet(true);
    const int beating = int(state.range(0));
    const int guesses = int(state.range(1));
    const int accounts = int(state.range(2));
    const int periodMs = int(state.range(3));
    // The member who logs in during the flood, at the same server as the guesses.
    const int latecomer = beating + beating % kServers;
    Cluster cluster(engine, latecomer + 1);
    if (!cluster.error().isEmpty()) {
        state.SkipWithError(qPrintable(cluster.error()));
        return;
    }
    Tally members;
    ClientLoop loop;
    Clients beatingClients = startLogins(cluster, loop, 0, beating, members);
    if (!loop.runUntil([&] { return int(members.loginMs.size()) == beating; }, kLoginWaitMs)) {
        state.SkipWithError("not every member could log in");
        return;
    }
    QStringList targets;
    for (int i = 0; i < accounts; ++i)
        targets.append(memberName(i));
    Tally newcomer;
    std::mt19937 spread(19);
    for (auto _ : state) {
        for (const auto& client : beatingClients)
            client->startBeating(periodMs, periodMs > 0 ? int(spread() % uint(periodMs)) : 0);
        Guesser guesser(cluster.portFor(0), 16);
        guesser.prepare(targets, guesses);
        loop.runFor(std::max(500, periodMs * 2)); // every member in its rhythm, the handshakes in
        members.heartbeatMs.clear();
        members.recordHeartbeats = true;
        QElapsedTimer clock;
        clock.start();
        guesser.guess();
        Clients late = startLogins(cluster, loop, latecomer, 1, newcomer);
        const bool in = loop.runUntil([&] { return !newcomer.loginMs.empty(); }, kLoginWaitMs);
        loop.runFor(int(std::max<qint64>(0, 3000 - clock.elapsed()))); // three seconds at least
        members.recordHeartbeats = false;
        for (const auto& client : beatingClients)
            client->stopBeating();
        if (!in)
            state.SkipWithError("the member's login was not answered");
    }
    if (members.wrongAnswers > 0 || newcomer.refusedLogins > 0)
        state.SkipWithError("a heartbeat or the member's login was refused");
    state.counters["member_login_ms"] = newcomer.loginMs.empty() ? -1 : newcomer.loginMs.front();
    state.counters["beats"] = double(members.heartbeatMs.size());
    state.counters["beat_p50_ms"] = percentile(members.heartbeatMs, 0.50);
    state.counters["beat_p99_ms"] = percentile(members.heartbeatMs, 0.99);
}

// One password hash as a new account or a renewed hash gets it: the login rate of a burst is
// at most the cores divided by this time.
void BM_Argon2idHash(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(HashPasswordArgon2id(kPassword, PasswordCost{}));
}

} // namespace

// With two threads: what the cores give together (they share the memory bus and the cache).
BENCHMARK(BM_Argon2idHash)->Unit(benchmark::kMillisecond)->UseRealTime()->Threads(1)->Threads(2);
// 200 members beating every 100 ms (2,000 heartbeats/s, fifty times what 200 programs send at
// the shortest period a server may set); the burst alone; 50 logins while the 200 members beat
// flat out.
BENCHMARK_CAPTURE(BM_LoginBurst, sqlite, Engine::Sqlite)
    ->ArgNames({"beating", "burst", "period_ms"})
    ->Args({200, 200, 100})
    ->Args({0, 200, 100})
    ->Args({200, 50, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_LoginBurst, postgres, Engine::Postgres)
    ->ArgNames({"beating", "burst", "period_ms"})
    ->Args({200, 200, 100})
    ->Args({0, 200, 100})
    ->Args({200, 50, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// 400 wrong guesses from one address, at one account and spread over 200, while 200 members
// beat every 100 ms.
BENCHMARK_CAPTURE(BM_LoginFlood, sqlite, Engine::Sqlite)
    ->ArgNames({"beating", "guesses", "accounts", "period_ms"})
    ->Args({200, 400, 1, 100})
    ->Args({200, 400, 200, 100})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_LoginFlood, postgres, Engine::Postgres)
    ->ArgNames({"beating", "guesses", "accounts", "period_ms"})
    ->Args({200, 400, 1, 100})
    ->Args({200, 400, 200, 100})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// 1,000 members beating every 50 ms (20,000 heartbeats/s offered), and flat out.
BENCHMARK_CAPTURE(BM_Heartbeats, sqlite, Engine::Sqlite)
    ->ArgNames({"clients", "period_ms"})
    ->Args({1000, 50})
    ->Args({1000, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Heartbeats, postgres, Engine::Postgres)
    ->ArgNames({"clients", "period_ms"})
    ->Args({1000, 50})
    ->Args({1000, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
