#pragma once

#include "HttpListener.h"

#include <QString>

#include <functional>

// The operator's way into the running server (for `push`): an HTTP listener on loopback only,
// on a free port, answering only requests that carry the token. The port and the token are
// written to the data folder (admin.port, admin.token, both readable by the owner only).
class AdminEndpoint
{
public:
    // Queues a push; returns how many sessions it reached, or -1 when the server did not
    // answer in time.
    using PushHandler =
        std::function<int(const QString& to, const QString& text, const QString& url)>;

    AdminEndpoint(const QString& dataDir, PushHandler push);

    bool start(QString* error);
    void stop() { m_listener.stop(); }
    quint16 port() const { return m_listener.port(); }

    // Reads admin.port and admin.token of a data folder.
    static bool readAccess(const QString& dataDir, quint16* port, QByteArray* token,
                           QString* error);

private:
    QString m_dataDir;
    QByteArray m_token;
    PushHandler m_push;
    HttpListener m_listener;
};

// Writes a file readable and writable by its owner only.
bool WritePrivateFile(const QString& path, const QByteArray& content, QString* error);
