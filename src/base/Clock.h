#pragma once

#include <QtGlobal>

#include <chrono>

// The time source of the transport's retransmission schedule, in milliseconds. The transport
// reads it through this interface so tests can move time by hand instead of waiting.
class Clock
{
public:
    virtual ~Clock() = default;
    // Milliseconds on a monotonic scale; always greater than 0, since 0 means "due now".
    virtual qint64 nowMs() const = 0;
};

// The real clock: monotonic, so a change of the wall-clock time never stalls a retransmission.
class SteadyClock final : public Clock
{
public:
    qint64 nowMs() const override
    {
        using namespace std::chrono;
        return 1 + duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
};

// A clock that only moves when told to.
class ManualClock final : public Clock
{
public:
    qint64 nowMs() const override { return m_now; }
    void advanceMs(qint64 ms) { m_now += ms; }

private:
    qint64 m_now = 1000;
};
