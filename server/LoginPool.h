#pragma once

#include <QThreadPool>

#include <functional>

// The threads that check passwords for the message server. Argon2id keeps a core busy for
// tens of milliseconds per login on purpose; the pool has one thread per core, so a burst of
// logins uses the machine, and its threads run at a lower priority than the message thread,
// which keeps answering heartbeats and chat without waiting for a hash to give up its core.
class LoginPool
{
public:
    LoginPool();
    ~LoginPool();
    LoginPool(const LoginPool&) = delete;
    LoginPool& operator=(const LoginPool&) = delete;

    void start(std::function<void()> job);
    // Returns once every job started has ended.
    void waitForDone();

private:
    QThreadPool m_pool;
};
