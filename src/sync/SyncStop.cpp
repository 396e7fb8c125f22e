/*
 * One mutex orders request against commits: once the flag is set, no later commit runs.
 */
#include "sync/SyncStop.h"

void SyncStop::request()
{
    QMutexLocker lock(&m_mutex);
    m_requested = true;
}

bool SyncStop::runUnlessStopped(const std::function<void()>& work)
{
    QMutexLocker lock(&m_mutex);
    if (m_requested)
        return false;
    work();
    return true;
}
