#pragma once

#include <QString>

#include <memory>
#include <thread>

namespace httplib {
class Server;
}

// One cpp-httplib server running on a thread of its own (its handlers run on its worker
// threads). Binding happens at once, so the port is known before start() returns.
class HttpListener
{
public:
    HttpListener();
    ~HttpListener();
    HttpListener(const HttpListener&) = delete;
    HttpListener& operator=(const HttpListener&) = delete;

    httplib::Server& server() { return *m_server; }

    // Binds address:port (0 picks a free port) and starts serving; false with a reason when
    // the port cannot be bound.
    bool start(const QString& address, quint16 port, QString* error);
    quint16 port() const { return m_port; }
    void stop();

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    quint16 m_port = 0;
};
