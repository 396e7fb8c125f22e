#pragma once

#include <QThreadPool>

#include <functional>

// The threads that check passwords for the message server. Argon2id keeps a core busy for
// tens of milliseconds per login on purpose; the pool has one thread per core, so a burst of
// logins uses the machine while the message thread keeps answering heartbeats and chat.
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
