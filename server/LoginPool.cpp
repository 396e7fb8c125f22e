#include "LoginPool.h"

#include <QThread>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// How far below ordinary threads the hashing threads run (nice 10: about a tenth of the share
// of an ordinary thread when both want a core). The message thread then takes a core from a
// hashing thread the moment a datagram wakes it, so heartbeats and chat do not queue behind
// hashes; yet hashing still gets every idle moment and a share of a busy machine, so logins go
// on (at SCHED_IDLE they stopped whenever ordinary work kept the cores busy).
constexpr int kHashingNice = 10;

// Lowers the calling thread once (Linux sets the nice value per thread); where that is refused
// the thread stays as it is.
void lowerThisThread()
{
    thread_local const bool lowered = setpriority(PRIO_PROCESS, id_t(gettid()), kHashingNice) == 0;
    (void)lowered;
}

} // namespace

LoginPool::LoginPool()
{
    m_pool.setMaxThreadCount(QThread::idealThreadCount());
}

LoginPool::~LoginPool()
{
    m_pool.waitForDone();
}

void LoginPool::start(std::function<void()> job)
{
    m_pool.start([job = std::move(job)] {
        lowerThisThread();
        job();
    });
}

void LoginPool::waitForDone()
{
    m_pool.waitForDone();
}
