#include "HttpListener.h"

#include <httplib.h>

#include <chrono>

HttpListener::HttpListener() : m_server(std::make_unique<httplib::Server>()) {}

HttpListener::~HttpListener()
{
    stop();
}

bool HttpListener::start(const QString& address, quint16 port, QString* error)
{
    const std::string host = address.toStdString();
    if (port == 0) {
        const int chosen = m_server->bind_to_any_port(host);
        if (chosen <= 0) {
            *error = QStringLiteral("cannot bind %1 on a free port").arg(address);
            return false;
        }
        m_port = quint16(chosen);
    } else {
        if (!m_server->bind_to_port(host, port)) {
            *error = QStringLiteral("cannot bind %1:%2").arg(address).arg(port);
            return false;
        }
        m_port = port;
    }
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop() only reaches a server that runs; wait the moment it takes to get there.
    for (int i = 0; i < 2000 && !m_server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void HttpListener::stop()
{
    if (m_thread.joinable()) {
        m_server->stop();
        m_thread.join();
    }
}
