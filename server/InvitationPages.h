#pragma once

#include "Portal.h"
#include "Replies.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QMutex>

class HttpListener;

// What one address may spend on tokens the portal does not know: a burst, then a steady rate,
// as for passwords. Honest guests open the links they were sent; a typo costs one.
class GuessBudget
{
public:
    GuessBudget(int burst, int perMinute) : m_burst(burst), m_perMinute(perMinute) {}

    // Takes one guess from source's budget; false when none is left.
    bool take(const QHostAddress& source);
    // Whether source should be logged as over its budget now (at most once a minute).
    bool shouldLogRefusal(const QHostAddress& source);

private:
    struct Bucket
    {
        double tokens = 0;
        qint64 refilledMs = 0;
        qint64 loggedMs = -1;
    };
    Bucket& bucketOf(const QHostAddress& source, qint64 now);

    int m_burst;
    int m_perMinute;
    QMutex m_mutex;
    QHash<QHostAddress, Bucket> m_buckets;
};

// The guests' side of the portal: the invitation page of each party (GET and POST /i/TOKEN)
// and the program's fetch of the replies (GET /cli/replies.php). Safe to use from the HTTP
// threads.
class InvitationPortal
{
public:
    explicit InvitationPortal(PortalContext context);

    // Reads the key the reply slips are signed with; false with a reason when it cannot.
    bool prepare(QString* error);
    void addTo(HttpListener& server);

    // The form token of token's page issued at issuedSecs (Unix time); tests forge with it.
    QString formToken(const QString& token, qint64 issuedSecs) const;

private:
    PortalContext m_context;
    ReplyStore m_replies;
    GuessBudget m_guesses;
    QByteArray m_slipKey;
};
