/*
 * Gives the operator's tools a loopback HTTP route into the running server. start registers a
 * /push handler, listens on a system-chosen port, then writes that port and a new random token
 * into the data folder as owner-only files. A tool calls readAccess on the same folder to learn
 * where to connect and which token to send. Each request's token is compared in constant time
 * before the push handler runs.
 */
#include "AdminEndpoint.h"

#include "ServerLog.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

namespace {

QByteArray newToken()
{
    // 32 random bytes become a 64-character hex token, so it reads back as plain text.
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return bytes.toHex();
}

bool sameToken(const QByteArray& a, const QByteArray& b)
{
    // The loop visits every byte whatever differs, so timing tells nothing of where two tokens
    // part.
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace

bool WritePrivateFile(const QString& path, const QByteArray& content, QString* error)
{
    QFile file(path);
    // Created with owner-only permissions before anything is written into it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(content) != content.size()) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

AdminEndpoint::AdminEndpoint(const QString& dataDir, PushHandler push)
    : m_dataDir(dataDir), m_token(newToken()), m_push(std::move(push))
{
}

bool AdminEndpoint::start(QString* error)
{
    m_listener.post("/push", [this](const http::Request& request, http::Response& response) {
        if (!sameToken(QByteArray::fromStdString(request.header("X-Velamo-Token")), m_token)) {
            LogRefused(QStringLiteral("admin request without the right token refused"));
            response.status = 403;
            return;
        }
        const int reached = m_push(QString::fromStdString(request.param("to")),
                                   QString::fromStdString(request.param("text")),
                                   QString::fromStdString(request.param("url")));
        // The body is always the count; -1, meaning no answer in time, comes with status 503.
        response.status = reached < 0 ? 503 : 200;
        response.setContent(std::to_string(reached), "text/plain");
    });
    HttpLimits limits;
    limits.threads = 1; // one operator's pushes
    m_listener.setLimits(limits);
    // Loopback only, whatever the other listeners bind.
    if (!m_listener.start(QStringLiteral("127.0.0.1"), 0, error))
        return false;
    // The files are written only after the listener started, so admin.port holds the port it
    // actually got.
    const QDir dir(m_dataDir);
    return WritePrivateFile(dir.filePath(QStringLiteral("admin.token")), m_token, error) &&
           WritePrivateFile(dir.filePath(QStringLiteral("admin.port")),
                            QByteArray::number(m_listener.port()), error);
}

bool AdminEndpoint::readAccess(const QString& dataDir, quint16* port, QByteArray* token,
                               QString* error)
{
    const QDir dir(dataDir);
    QFile portFile(dir.filePath(QStringLiteral("admin.port")));
    QFile tokenFile(dir.filePath(QStringLiteral("admin.token")));
    if (!portFile.open(QIODevice::ReadOnly) || !tokenFile.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("the server of %1 is not running (no admin.port/admin.token)")
                     .arg(dataDir);
        return false;
    }
    *port = quint16(portFile.readAll().trimmed().toUInt());
    *token = tokenFile.readAll().trimmed();
    // Port text that is not a number reads as 0; that, or an empty token, gives false.
    return *port != 0 && !token->isEmpty();
}
