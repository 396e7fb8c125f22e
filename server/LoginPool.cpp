#include "LoginPool.h"

#include <QThread>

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
    m_pool.start(std::move(job));
}

void LoginPool::waitForDone()
{
    m_pool.waitForDone();
}
