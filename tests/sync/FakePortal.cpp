/*
 * Serves HTTP on localhost. Each socket's readyRead feeds readFrom, which gathers bytes per socket
 * until the headers and the Content-Length body are complete. It then records the request and
 * either answers it or holds it. Answers are looked up by the path without its query, and each
 * reply closes the connection. release() clears the hold and answers the waiting requests whose
 * sockets still exist.
 */
#include "FakePortal.h"

#include "base/Gbk.h"
#include "base/Settings.h"
#include "protocol/Codec.h"

#include <QTcpServer>
#include <QTcpSocket>

using namespace Qt::StringLiterals;

FakePortal::FakePortal() : m_server(new QTcpServer(this))
{
    // Port 0 lets the system choose a free port, which baseUrl reads back.
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        // Takes every pending connection, since one signal can stand for several.
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
            // Sockets delete themselves on disconnect; the QPointer in m_held lets release() skip
            // those.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

FakePortal::~FakePortal() = default;

QString FakePortal::baseUrl() const
{
    return u"http://127.0.0.1:%1"_s.arg(m_server->serverPort());
}

void FakePortal::answer(const QString& path, int status, const QByteArray& body,
                        const QByteArray& contentType)
{
    // A second answer for the same path replaces the first.
    m_answers.insert(path, {status, body, contentType});
}

void FakePortal::answerPacked(const QString& path, const QString& text)
{
    // Answers status 200 with the text GBK-encoded, then packed with the codec key from the
    // application settings.
    answer(path, 200, PackBody(Gbk::encode(text), AppSettings().codecKey));
}

void FakePortal::hold(const QString& path)
{
    m_heldPath = path;
}

void FakePortal::release()
{
    m_heldPath.clear();
    // m_held is emptied before any reply is written.
    const auto held = std::exchange(m_held, {});
    for (const auto& [socket, request] : held) {
        if (socket)
            respond(socket, request);
    }
}

QStringList FakePortal::calls() const
{
    QStringList calls;
    for (const Request& request : m_requests)
        calls << request.method + u" "_s + request.target.section(u'?', 0, 0);
    return calls;
}

void FakePortal::readFrom(QTcpSocket* socket)
{
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    // Nothing is parsed until the blank line that ends the headers has arrived.
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    qsizetype length = 0;
    for (const QByteArray& line : lines) {
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    }
    // With headerEnd 100 and length 20, the request is complete at 124 bytes.
    if (buffer.size() < headerEnd + 4 + length)
        return;
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    Request request{QString::fromLatin1(requestLine.value(0)),
                    QString::fromLatin1(requestLine.value(1)), buffer.mid(headerEnd + 4, length)};
    m_buffers.remove(socket);
    m_requests << request;
    // Only requests whose path equals the held path wait; requests to any other path are answered
    // at once.
    if (!m_heldPath.isEmpty() && request.target.section(u'?', 0, 0) == m_heldPath)
        m_held << std::pair{socket, request};
    else
        respond(socket, request);
}

void FakePortal::respond(QTcpSocket* socket, const Request& request)
{
    // An unknown path gets the default Answer: 404 with an empty text/plain body.
    const Answer answer = m_answers.value(request.target.section(u'?', 0, 0));
    QByteArray reply =
        "HTTP/1.1 " + QByteArray::number(answer.status) +
        (answer.status == 200 ? " OK" : " Error") + "\r\nContent-Type: " + answer.contentType +
        "\r\nConnection: close\r\nContent-Length: " + QByteArray::number(answer.body.size()) +
        "\r\n\r\n" + answer.body;
    socket->write(reply);
    socket->disconnectFromHost();
}
