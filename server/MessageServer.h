#pragma once

#include "Accounts.h"
#include "Login.h"
#include "LoginGate.h"
#include "RateBudget.h"
#include "RudpServer.h"
#include "ServerConfig.h"
#include "SessionRegistry.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QThreadPool>

#include <functional>

#include "protocol/HtepMessage.h"

class ClusterDirectory;
class IssuedLinks;
class TXMLClientReceive;

// The message server: htep requests over the reliable UDP transport, answered per session.
class MessageServer : public QObject
{
    Q_OBJECT

public:
    // cluster lists the sessions of every server sharing the database and carries chat and
    // pushes to members logged in at another server.
    // logins checks every password under the budgets it keeps per source.
    MessageServer(const ServerConfig& config, const ServerDatabase& database,
                  SessionRegistry& sessions, ClusterDirectory& cluster, LoginGate& logins,
                  QObject* parent = nullptr);
    ~MessageServer() override;

    bool listen(QString* error);
    quint16 udpPort() const { return m_rudp.localPort(); }

    // Sends IM_PUSH1 to every live session of name (every session when name is empty), at
    // this server and through the others; returns how many sessions it was queued for.
    int push(const QString& name, const QString& text, const QString& url);
    // Where the links of pushes sent from here are remembered (the portal forwards to them).
    void setIssuedLinks(IssuedLinks* links) { m_links = links; }

signals:
    // A client answered a push with IM_PUSH1_RESP.
    void pushAnswered(const QString& name, const QString& seq, const QString& res);

private:
    void handlePayload(const Endpoint& from, const QByteArray& payload);
    void handleRequest(const Endpoint& from, const TXMLClientReceive& request);
    void startLogin(const Endpoint& from, const TXMLClientReceive& request);
    void handleSessionRequest(const Session& session, const TXMLClientReceive& request);
    void answerOnlineList(const Session& session, const TXMLClientReceive& request);
    QString onlineListText(const Session& session, const TXMLClientReceive& request) const;
    void relayTalk(const Session& session, const TXMLClientReceive& request);
    bool deliverTalk(const Session& target, const QJsonObject& talk);
    int pushHere(const QString& name, const QString& text, const QString& url);
    void handleRelayed(const QJsonObject& message);
    void talkAnswered(const QJsonObject& message);
    void finishTalk(quint64 ticket);
    void answerGetInfo(const Session& session, const TXMLClientReceive& request);
    void answerSetInfo(const Session& session, const TXMLClientReceive& request);
    void answerHeartbeat(const Session& session, const TXMLClientReceive& request);
    void answerRes(const Session& session, const TXMLClientReceive& request, const QString& res);
    QString resText(const Session& session, const TXMLClientReceive& request,
                    const QString& res) const;
    // Runs work (database queries) on the database threads and sends the answer text it
    // returns (none when empty) to the session from the message thread, so heartbeats never
    // wait behind the database. A session has a few at a time, the server a bounded queue;
    // beyond them the request is answered res "1" at once.
    void offThread(const Session& session, const TXMLClientReceive& request,
                   std::function<QString()> work);
    bool sendText(const Endpoint& to, const QString& text);
    QString nextSeq();

    ServerConfig m_config;
    AccountStore m_accounts;
    SessionRegistry& m_sessions;
    ClusterDirectory& m_cluster;
    RudpServer m_rudp;
    QTimer m_expiry;
    LoginGate& m_logins;
    quint64 m_seq = 0;

    // A talk relayed to other servers, answered once they confirm it or the wait is over.
    struct PendingTalk
    {
        Session sender;
        TXMLClientReceive request;
        int delivered = 0;
        int awaiting = 0;
    };
    QHash<quint64, PendingTalk> m_pendingTalks;
    quint64 m_talkTickets = 0;
    IssuedLinks* m_links = nullptr;

    RateBudget m_talkRate;                  // messages each member may send
    int m_databaseQueued = 0;               // requests waiting for or on the database threads
    QHash<QString, int> m_databaseQueuedOf; // of each session (cid)
    QThreadPool m_databaseWork;             // last: it waits for its work before the rest goes
};
