#pragma once

#include "SessionRegistry.h"
#include "protocol/RudpPacket.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <QUdpSocket>

#include <deque>
#include <functional>

// The server side of the reliable UDP transport, one peer per client endpoint: it answers BR
// with BA "0", acknowledges every DR (DA "1" from an endpoint that never said BR, so that
// client shakes hands again), and sends its own DRs stop-and-wait, repeating the head every
// two seconds and giving up on a client that stays silent through three sends.
//
// A datagram's sender address can be forged, so the server must not be a lever against a third
// party: until an endpoint has acknowledged one of our DRs (their sequence numbers start at a
// random point, so a forger cannot guess them), everything sent to it stays within
// AmplificationFactor times what came from it. A repeated handshake never re-arms what is
// queued. A handshake opens a peer in a small space of its own (maxHandshakes, and
// handshakesPerAddress of one address) that it leaves only when a login succeeds over it
// (establish); one that does not within handshakeLifetimeMs (counted again from its first DR, so
// a login the server is slow to check is not lost) is forgotten, and when that space is
// full the oldest handshake there makes room. So strangers handshaking from however many
// addresses never take the place of an established member. One address holds at most
// maxPeersPerAddress established peers (many members share a NAT's address); refusals to one
// address go out at most once a second.
//
// Datagrams are read as they come but handled by source address in turn, a few of each address
// at a time, so a burst from one address (a flood of guessed logins) waits behind every other
// address's heartbeat rather than in front of it. What waits per address and in all is bounded;
// beyond it the datagram is dropped, and a real client sends it again.
class RudpServer : public QObject
{
    Q_OBJECT

public:
    struct Limits
    {
        int maxPeers = 20000;
        int maxQueuePerPeer = 64;
        qsizetype maxDatagram = RudpPacket::MaxDatagramSize;
        qint64 idlePeerMs = 10 * 60 * 1000; // a peer heard from nothing for this long is forgotten
        int maxPeersPerAddress = 1024;      // established peers of one address
        int maxHandshakes = 4096;           // peers not (yet) established, in all
        int handshakesPerAddress = 32;      // and of one address
        qint64 handshakeLifetimeMs = 10 * 1000;
    };

    static constexpr int RetryDelayMs = 2000;
    static constexpr int MaxSends = 3;
    static constexpr int AmplificationFactor = 3;
    static constexpr qint64 RefusalIntervalMs = 1000;
    // Datagrams of one address handled in its turn, and what may wait unhandled.
    static constexpr int DatagramsPerTurn = 8;
    static constexpr int SliceMs = 2;
    static constexpr qsizetype WaitingBytesPerAddress = 512 * 1024;
    static constexpr qsizetype WaitingBytesInAll = 8 * 1024 * 1024;

    explicit RudpServer(Limits limits, QObject* parent = nullptr);

    bool bind(const QHostAddress& address, quint16 port, QString* error);
    quint16 localPort() const { return m_socket.localPort(); }

    using MessageHandler = std::function<void(const Endpoint& from, const QByteArray& payload)>;
    void setMessageHandler(MessageHandler handler) { m_handler = std::move(handler); }

    // What a payload is to its peer: the answer to its own request (heartbeats, logins), or a
    // message relayed from another member. Answers pass every relayed message still waiting,
    // and relayed messages take at most half of a peer's queue, so a flood of chat to a member
    // never delays or crowds out the answers to the member's own requests.
    enum class Kind
    {
        Answer,
        Relayed
    };
    // Queues one data payload for the peer; false (and a log line) when the peer is unknown
    // or its queue (or its share of relayed messages) is full.
    bool send(const Endpoint& to, const QByteArray& payload, Kind kind = Kind::Answer);

    int peerCount() const { return int(m_peers.size()); }

    // A login succeeded over the peer of endpoint (or a live session spoke through it): it
    // leaves the space of handshakes for good. False (and a log line) when the address's share
    // of established peers, or the table, is full.
    bool establish(const Endpoint& endpoint);

signals:
    // The peer stopped answering and its queue was dropped.
    void peerLost(const Endpoint& endpoint);

private:
    struct Peer
    {
        Endpoint endpoint;
        std::deque<std::pair<QByteArray, Kind>> queue; // payloads; the head is in flight
        int relayedQueued = 0;
        QByteArray inFlightSeq;
        int sends = 0;
        qint64 nextSendMs = 0;
        qint64 lastHeardMs = 0;
        quint32 seqCounter = 0;
        std::deque<QByteArray> recentDigests; // payloads already handled (retransmissions)
        qint64 bytesHeard = 0;                // datagram bytes from the endpoint
        qint64 bytesSent = 0;                 // datagram bytes to it
        bool acknowledged = false;            // it acknowledged one of our DRs: it really is there
        bool established = false;             // a login succeeded over it
        qint64 handshakeMs = 0;               // when its handshake opened it (or its first DR came)
        bool heardData = false;               // a DR came (its login, mostly)
    };

    // Datagrams read from one address and not yet handled.
    struct Waiting
    {
        std::deque<std::pair<Endpoint, QByteArray>> datagrams;
        qsizetype bytes = 0;
        bool overflowed = false; // told in the log since the queue was last empty
    };

    void readPending();
    void serveSlice();
    void takeIn();
    void wait(const Endpoint& from, const QByteArray& datagram);
    void serveOneRound();
    void handleDatagram(const Endpoint& from, const QByteArray& datagram);
    void handleData(Peer* peer, const Endpoint& from, const QByteArray& seq,
                    const QByteArray& payload);
    void tick();
    void transmitHead(Peer& peer, qint64 now);
    void sendRaw(const Endpoint& to, const QByteArray& type, const QByteArray& seq,
                 const QByteArray& payload);
    void sendToPeer(Peer& peer, const QByteArray& type, const QByteArray& seq,
                    const QByteArray& payload);
    bool withinBudget(const Peer& peer, qsizetype datagramSize) const;
    // A new peer for a handshake, or nullptr when the table or the address's share is full.
    Peer* admitPeer(const Endpoint& from);
    void refuseHello(const Endpoint& from, const QString& why);
    Peer& addPeer(const Endpoint& endpoint);
    QHash<QString, Peer>::iterator erasePeer(QHash<QString, Peer>::iterator it);
    void forgetPeer(const Endpoint& endpoint);
    // Forgets handshakes older than their lifetime, and the oldest one when room is wanted.
    void expireHandshakes(qint64 now, bool makeRoom);
    // Log lines of refusals, at most once a second per address.
    bool mayRefuse(const QHostAddress& address, qint64 now);
    Peer* peerFor(const Endpoint& endpoint);
    bool seenBefore(Peer& peer, const QByteArray& payload);
    static QString keyOf(const Endpoint& endpoint);
    static qint64 nowMs();

    Limits m_limits;
    QUdpSocket m_socket;
    QTimer m_timer;
    QHash<QString, Peer> m_peers;
    QHash<QHostAddress, int> m_peersPerAddress;      // established ones
    QHash<QHostAddress, int> m_handshakesPerAddress; // the others
    int m_handshakes = 0;
    std::deque<std::pair<qint64, QString>> m_handshakeOrder; // handshake time, peer key
    QHash<QHostAddress, qint64> m_lastRefusalMs; // per address, pruned as the refusals age
    MessageHandler m_handler;
    QHash<QHostAddress, Waiting> m_waiting;
    std::deque<QHostAddress> m_turns; // the addresses with datagrams waiting, in turn order
    qsizetype m_waitingBytes = 0;
    bool m_resumeQueued = false;
};
