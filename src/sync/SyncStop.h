#pragma once

#include <QMutex>

#include <atomic>
#include <functional>
#include <stdexcept>

// The abandon switch of a sync run. The login window throws it from the GUI thread; the worker
// looks at it between steps and makes its database changes permanent only through
// runUnlessStopped, so once request() has returned no further change of the run can land.
class SyncStop
{
public:
    // Marks the run abandoned. Waits only while a commit that has already begun finishes.
    void request();
    bool requested() const { return m_requested.load(); }

    // Runs work (a commit) unless the run was abandoned; false when it was.
    bool runUnlessStopped(const std::function<void()>& work);

private:
    QMutex m_mutex;
    std::atomic<bool> m_requested{false};
};

// Raised inside a sync run that was abandoned, so that open transactions roll back.
class SyncStopped : public std::runtime_error
{
public:
    SyncStopped() : std::runtime_error("sync abandoned") {}
};
