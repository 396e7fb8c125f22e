#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QTcpServer;
class QTcpSocket;

// A portal on 127.0.0.1 (a free port) that answers from a table the test fills, for the
// answers a real portal never gives (a lower-case digest, an old format version, a document
// that breaks half-way, a page that fails). Records every request. Lives on the GUI thread.
class FakePortal : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QString method;
        QString target; // path and query
        QByteArray body;
    };

    FakePortal();
    ~FakePortal() override;

    QString baseUrl() const;

    // The answer to every request whose path (without query) is path.
    void answer(const QString& path, int status, const QByteArray& body,
                const QByteArray& contentType = "text/plain");
    // A packed body of text, as the fetch of the sync document answers.
    void answerPacked(const QString& path, const QString& text);
    // Requests to path wait until release() (to catch a worker inside a call).
    void hold(const QString& path);
    void release();

    const QList<Request>& requests() const { return m_requests; }
    // "GET /cli/syncc.php" ... for each request, in order.
    QStringList calls() const;

private:
    struct Answer
    {
        int status = 404;
        QByteArray body;
        QByteArray contentType = "text/plain";
    };
    void readFrom(QTcpSocket* socket);
    void respond(QTcpSocket* socket, const Request& request);

    QTcpServer* m_server;
    QHash<QString, Answer> m_answers;
    QString m_heldPath;
    QList<std::pair<QPointer<QTcpSocket>, Request>> m_held;
    QList<Request> m_requests;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};
