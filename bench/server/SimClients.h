// The simulated clients of the server benchmark: one plain UDP socket per member, speaking the
// transport (handshake, DR/DA with resends) and HTEP (LOGIN, HEART_BEAT), all served by one
// epoll loop in this process. Each waits for its answer before its next request, as the
// program does.
#pragma once

#include "ServerProcesses.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <queue>
#include <utility>
#include <vector>

namespace serverbench {

// What the clients of one run record.
struct Tally
{
    std::vector<double> loginMs;
    std::vector<double> heartbeatMs;
    int refusedLogins = 0;
    int wrongAnswers = 0;
    bool recordHeartbeats = true;
};

using SteadyClock = std::chrono::steady_clock;
using TimePoint = SteadyClock::time_point;

class SimClient;

// The loopback address (host order) member index sends from: 127.0.1.1 onwards.
quint32 memberAddress(int index);

// Runs the simulated clients: one epoll set over their sockets and one queue of their due
// heartbeats, so a pass costs what is ready, not what exists (a Qt event loop polls every
// socket on each pass, which with a thousand clients costs more than the servers' work).
class ClientLoop
{
public:
    ClientLoop();
    ~ClientLoop();
    ClientLoop(const ClientLoop&) = delete;
    ClientLoop& operator=(const ClientLoop&) = delete;

    void add(SimClient* client, int fd);
    void remove(SimClient* client, int fd);
    // Calls the client's due() at when.
    void at(TimePoint when, SimClient* client) { m_timers.push({when, client}); }
    // Serves the clients until done() holds or timeoutMs have passed; false on the timeout.
    bool runUntil(const std::function<bool()>& done, int timeoutMs);
    void runFor(int ms)
    {
        runUntil([] { return false; }, ms);
    }

private:
    using Timer = std::pair<TimePoint, SimClient*>;
    int m_epoll;
    std::vector<SimClient*> m_clients;
    std::priority_queue<Timer, std::vector<Timer>, std::greater<>> m_timers;
    TimePoint m_nextResendCheck;
};

// One simulated program: handshake, LOGIN, then heartbeats, each after the previous answer.
// A request without a DA goes out again after half a second, as the program's transport does.
class SimClient
{
public:
    SimClient(int index, quint16 serverPort, Tally& tally, ClientLoop& loop);
    ~SimClient();
    SimClient(const SimClient&) = delete;
    SimClient& operator=(const SimClient&) = delete;

    // Shakes hands and logs in at once.
    void logIn();
    bool loggedIn() const { return !m_cid.isEmpty(); }

    // Heartbeats from now on: the next one right after each answer (periodMs 0), or one every
    // periodMs from the first at firstDelayMs, later when an answer is still awaited.
    void startBeating(int periodMs, int firstDelayMs);
    void stopBeating() { m_beating = false; }

    // A heartbeat goes out when it is time and no answer is awaited; otherwise one is queued.
    void due(TimePoint now);
    void readAll();
    // Repeats the handshake or a request the server has not acknowledged after half a second.
    void resendIfSilent(TimePoint now);

private:
    void send(const QByteArray& type, const QByteArray& seq, const QByteArray& payload);
    void request(const QString& cmd, const QList<std::pair<QString, QString>>& paras);
    void login();
    void answered(const QByteArray& payload);

    int m_index;
    Tally& m_tally;
    ClientLoop& m_loop;
    int m_fd;
    TimePoint m_sentAt;   // of the handshake or of the pending request
    QByteArray m_pending; // the request waiting for its answer
    QByteArray m_pendingSeq;
    bool m_acked = false;
    bool m_awaiting = false;
    bool m_handshaken = false;
    bool m_wantsLogin = false;
    bool m_beating = false;
    std::chrono::milliseconds m_period{0};
    TimePoint m_nextBeat;
    QString m_cid;
    quint64 m_htepSeq = 0;
    quint32 m_rudpSeq = 0;
    quint64 m_answers = 0;
};

using Clients = std::vector<std::unique_ptr<SimClient>>;

// Someone guessing passwords from 127.0.0.2 through a few transport peers of that address: it
// shakes hands, then sends its LOGINs all at once and never acknowledges an answer.
class Guesser
{
public:
    Guesser(quint16 serverPort, int peers);
    ~Guesser();
    Guesser(const Guesser&) = delete;
    Guesser& operator=(const Guesser&) = delete;

    // Makes count LOGINs with wrong passwords, for the names in turn; making them takes longer
    // than sending them, and the clients' loop does not run meanwhile.
    void prepare(const QStringList& names, int count);
    // Sends what prepare() made at once, spread over the peers.
    void guess();

private:
    std::vector<int> m_fds;
    std::vector<QByteArray> m_datagrams;
};

// Clients first..first+count-1, each logging in to its server.
Clients startLogins(const Cluster& cluster, ClientLoop& loop, int first, int count, Tally& tally);

} // namespace serverbench
