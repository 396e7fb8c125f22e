#include "RudpServer.h"

#include "ServerLog.h"
#include "protocol/RudpPacket.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QVariant>

#include <vector>

namespace {

constexpr int kTickMs = 100;
constexpr int kRecentDigests = 16;

} // namespace

RudpServer::RudpServer(Limits limits, QObject* parent)
    : QObject(parent), m_limits(limits), m_socket(this), m_timer(this)
{
    connect(&m_socket, &QUdpSocket::readyRead, this, &RudpServer::readPending);
    connect(&m_timer, &QTimer::timeout, this, &RudpServer::tick);
    m_timer.start(kTickMs);
}

bool RudpServer::bind(const QHostAddress& address, quint16 port, QString* error)
{
    if (!m_socket.bind(address, port)) {
        *error = m_socket.errorString();
        return false;
    }
    // Many clients knocking at once (after a restart) must not overflow the kernel's queue.
    m_socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                             QVariant(4 * 1024 * 1024));
    return true;
}

qint64 RudpServer::nowMs()
{
    return QDeadlineTimer::current().deadline();
}

QString RudpServer::keyOf(const Endpoint& endpoint)
{
    return endpoint.address.toString() + QLatin1Char('|') + QString::number(endpoint.port);
}

RudpServer::Peer* RudpServer::peerFor(const Endpoint& endpoint)
{
    const auto found = m_peers.find(keyOf(endpoint));
    return found == m_peers.end() ? nullptr : &found.value();
}

void RudpServer::readPending()
{
    // Read only here, in answer to the socket's signal: a datagram read at another time can
    // leave the socket's notification asleep.
    takeIn();
    serveSlice();
}

void RudpServer::serveSlice()
{
    m_resumeQueued = false;
    // Rounds for a slice of time; then the event loop has its turn (timers, login answers, and
    // the socket, so what came meanwhile joins the turns) before the next slice.
    const QDeadlineTimer slice(SliceMs);
    do {
        serveOneRound();
    } while (!m_turns.empty() && !slice.hasExpired());
    if (!m_turns.empty() && !m_resumeQueued) {
        m_resumeQueued = true;
        QMetaObject::invokeMethod(this, &RudpServer::serveSlice, Qt::QueuedConnection);
    }
}

void RudpServer::takeIn()
{
    // Everything is read, also beyond what may wait: a datagram left unread would keep the
    // socket's notification asleep.
    while (m_socket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket.receiveDatagram(m_limits.maxDatagram + 1);
        const Endpoint from{datagram.senderAddress(), quint16(datagram.senderPort())};
        if (!from.isValid())
            continue;
        if (datagram.data().size() > m_limits.maxDatagram) {
            LogRefusedRepeated(from.address.toString(),
                               QStringLiteral("datagrams over the size limit dropped"),
                               QStringLiteral("datagram of more than %1 bytes from %2 dropped")
                                   .arg(m_limits.maxDatagram)
                                   .arg(keyOf(from)));
            continue;
        }
        wait(from, datagram.data());
    }
}

void RudpServer::wait(const Endpoint& from, const QByteArray& datagram)
{
    auto waiting = m_waiting.find(from.address);
    if (waiting == m_waiting.end()) {
        waiting = m_waiting.insert(from.address, Waiting{});
        m_turns.push_back(from.address);
    }
    if (waiting->bytes + datagram.size() > WaitingBytesPerAddress ||
        m_waitingBytes + datagram.size() > WaitingBytesInAll) {
        if (!waiting->overflowed)
            LogRefused(QStringLiteral("datagrams from %1 dropped: too many wait to be handled")
                           .arg(from.address.toString()));
        waiting->overflowed = true;
        return;
    }
    waiting->datagrams.emplace_back(from, datagram);
    waiting->bytes += datagram.size();
    m_waitingBytes += datagram.size();
}

void RudpServer::serveOneRound()
{
    for (auto turns = m_turns.size(); turns > 0; --turns) {
        const QHostAddress address = m_turns.front();
        m_turns.pop_front();
        // Every address in the turns has its entry of waiting datagrams. This turn's are taken out
        // before any is handled, so handling may do what it likes.
        const auto waiting = m_waiting.find(address);
        std::vector<std::pair<Endpoint, QByteArray>> turn;
        while (turn.size() < size_t(DatagramsPerTurn) && !waiting->datagrams.empty()) {
            turn.push_back(std::move(waiting->datagrams.front()));
            waiting->datagrams.pop_front();
            waiting->bytes -= turn.back().second.size();
            m_waitingBytes -= turn.back().second.size();
        }
        if (waiting->datagrams.empty())
            m_waiting.erase(waiting);
        else
            m_turns.push_back(address);
        for (const auto& [from, datagram] : turn)
            handleDatagram(from, datagram);
    }
}

void RudpServer::handleDatagram(const Endpoint& from, const QByteArray& datagram)
{
    const auto packet = RudpPacket::parse(datagram);
    if (!packet)
        return; // shorter than the header
    Peer* peer = peerFor(from);
    if (peer) {
        peer->lastHeardMs = nowMs();
        peer->bytesHeard += datagram.size();
    }

    if (packet->type == RudpType::Hello) {
        // A handshake from a known endpoint only says it is still there: what waits for it keeps
        // its place and its count of sends, so repeated handshakes never make it sent again.
        if (!peer && (peer = admitPeer(from)))
            peer->bytesHeard += datagram.size();
        if (peer)
            sendToPeer(*peer, RudpType::HelloAnswer, RudpNoSeq, RudpOk);
    } else if (packet->type == RudpType::End) {
        forgetPeer(from);
    } else if (packet->type == RudpType::DataAck) {
        if (peer && !peer->queue.empty() && packet->seq == peer->inFlightSeq) {
            if (peer->queue.front().second == Kind::Relayed)
                --peer->relayedQueued;
            peer->queue.pop_front();
            peer->inFlightSeq.clear();
            peer->sends = 0;
            peer->nextSendMs = 0;
            peer->acknowledged = true;
            // The next one goes at once: waiting for the tick would hold every answer queued
            // behind a message up to a tenth of a second.
            if (!peer->queue.empty())
                transmitHead(*peer, nowMs());
        }
    } else if (packet->type == RudpType::Data) {
        handleData(peer, from, packet->seq, packet->payload);
    }
}

RudpServer::Peer* RudpServer::admitPeer(const Endpoint& from)
{
    const qint64 now = nowMs();
    if (m_handshakesPerAddress.value(from.address) >= m_limits.handshakesPerAddress) {
        refuseHello(from, QStringLiteral("its address holds %1 handshakes already")
                              .arg(m_limits.handshakesPerAddress));
        return nullptr;
    }
    if (m_handshakes >= m_limits.maxHandshakes)
        expireHandshakes(now, true);
    return &addPeer(from);
}

bool RudpServer::mayRefuse(const QHostAddress& address, qint64 now)
{
    const auto last = m_lastRefusalMs.constFind(address);
    if (last != m_lastRefusalMs.cend() && now - last.value() < RefusalIntervalMs)
        return false;
    m_lastRefusalMs.insert(address, now);
    return true;
}

// BA "1", at most once a second per address: a flood of handshakes draws a trickle.
void RudpServer::refuseHello(const Endpoint& from, const QString& why)
{
    if (!mayRefuse(from.address, nowMs()))
        return;
    LogRefusedRepeated(from.address.toString(), QStringLiteral("handshakes refused"),
                       QStringLiteral("handshake from %1 refused: %2").arg(keyOf(from), why));
    sendRaw(from, RudpType::HelloAnswer, RudpNoSeq, QByteArrayLiteral("1"));
}

RudpServer::Peer& RudpServer::addPeer(const Endpoint& endpoint)
{
    const QString key = keyOf(endpoint);
    Peer& peer = m_peers[key];
    peer.endpoint = endpoint;
    peer.lastHeardMs = nowMs();
    peer.handshakeMs = peer.lastHeardMs;
    // Our sequence numbers start anywhere, so only a real receiver can acknowledge them.
    peer.seqCounter = QRandomGenerator::system()->bounded(100000000u);
    ++m_handshakesPerAddress[endpoint.address];
    ++m_handshakes;
    m_handshakeOrder.emplace_back(peer.handshakeMs, key);
    return peer;
}

bool RudpServer::establish(const Endpoint& endpoint)
{
    Peer* peer = peerFor(endpoint);
    if (!peer)
        return false;
    if (peer->established)
        return true;
    const int established = int(m_peers.size()) - m_handshakes;
    const int ofAddress = m_peersPerAddress.value(endpoint.address);
    if (established >= m_limits.maxPeers || ofAddress >= m_limits.maxPeersPerAddress) {
        if (mayRefuse(endpoint.address, nowMs()))
            LogRefused(
                QStringLiteral("peer %1 not kept: %2")
                    .arg(
                        keyOf(endpoint),
                        established >= m_limits.maxPeers
                            ? QStringLiteral("%1 peers already").arg(established)
                            : QStringLiteral("its address holds %1 peers already").arg(ofAddress)));
        return false;
    }
    if (--m_handshakesPerAddress[endpoint.address] <= 0)
        m_handshakesPerAddress.remove(endpoint.address);
    --m_handshakes;
    peer->established = true;
    ++m_peersPerAddress[endpoint.address];
    return true;
}

void RudpServer::expireHandshakes(qint64 now, bool makeRoom)
{
    while (!m_handshakeOrder.empty()) {
        const auto& [openedMs, key] = m_handshakeOrder.front();
        const auto found = m_peers.find(key);
        // An entry whose peer went, was established, or shook hands anew since, is stale.
        const bool current =
            found != m_peers.end() && !found->established && found->handshakeMs == openedMs;
        if (current) {
            const bool old = now - openedMs >= m_limits.handshakeLifetimeMs;
            if (!old && !makeRoom)
                return;
            erasePeer(found);
            makeRoom = false;
        }
        m_handshakeOrder.pop_front();
    }
}

QHash<QString, RudpServer::Peer>::iterator RudpServer::erasePeer(QHash<QString, Peer>::iterator it)
{
    const QHostAddress address = it->endpoint.address;
    QHash<QHostAddress, int>& counts = it->established ? m_peersPerAddress : m_handshakesPerAddress;
    if (--counts[address] <= 0)
        counts.remove(address);
    if (!it->established)
        --m_handshakes;
    return m_peers.erase(it);
}

void RudpServer::forgetPeer(const Endpoint& endpoint)
{
    const auto found = m_peers.find(keyOf(endpoint));
    if (found != m_peers.end())
        erasePeer(found);
}

void RudpServer::handleData(Peer* peer, const Endpoint& from, const QByteArray& seq,
                            const QByteArray& payload)
{
    if (!peer) {
        // Without a handshake there is no session here (the server restarted, or the peer
        // was given up): "not fine" makes the client reset and shake hands again.
        sendRaw(from, RudpType::DataAck, seq, QByteArrayLiteral("1"));
        return;
    }
    sendToPeer(*peer, RudpType::DataAck, seq, RudpOk);
    if (!peer->established && !peer->heardData) {
        // Its login may wait for the pool of password checks: the handshake's lifetime starts
        // again, once.
        peer->heardData = true;
        peer->handshakeMs = nowMs();
        m_handshakeOrder.emplace_back(peer->handshakeMs, keyOf(from));
    }
    // The client repeats a DR whose DA it missed under a new sequence; the payload itself
    // (with its own htep sequence) is the same, so it is handled once.
    if (seenBefore(*peer, payload))
        return;
    if (m_handler)
        m_handler(from, payload);
}

bool RudpServer::seenBefore(Peer& peer, const QByteArray& payload)
{
    const QByteArray digest = QCryptographicHash::hash(payload, QCryptographicHash::Md5);
    for (const QByteArray& recent : peer.recentDigests) {
        if (recent == digest)
            return true;
    }
    peer.recentDigests.push_back(digest);
    if (peer.recentDigests.size() > kRecentDigests)
        peer.recentDigests.pop_front();
    return false;
}

bool RudpServer::send(const Endpoint& to, const QByteArray& payload, Kind kind)
{
    Peer* peer = peerFor(to);
    if (!peer) {
        LogRefusedRepeated(
            to.address.toString(), QStringLiteral("messages without a transport session dropped"),
            QStringLiteral("message to %1 dropped: no transport session").arg(keyOf(to)));
        return false;
    }
    const bool relayed = kind == Kind::Relayed;
    if (int(peer->queue.size()) >= m_limits.maxQueuePerPeer ||
        (relayed && peer->relayedQueued >= m_limits.maxQueuePerPeer / 2)) {
        LogRefusedRepeated(to.address.toString(),
                           QStringLiteral("messages dropped: the peer's queue was full"),
                           QStringLiteral("message to %1 dropped: %2 messages already wait")
                               .arg(keyOf(to))
                               .arg(peer->queue.size()));
        return false;
    }
    auto place = peer->queue.end();
    if (!relayed) {
        // Before the first relayed message that is not in flight already.
        place = std::find_if(peer->queue.begin() + (peer->inFlightSeq.isEmpty() ? 0 : 1),
                             peer->queue.end(),
                             [](const auto& queued) { return queued.second == Kind::Relayed; });
    } else {
        ++peer->relayedQueued;
    }
    peer->queue.insert(place, {payload, kind});
    if (peer->queue.size() == 1)
        transmitHead(*peer, nowMs());
    return true;
}

void RudpServer::transmitHead(Peer& peer, qint64 now)
{
    peer.sends += 1;
    peer.nextSendMs = now + RetryDelayMs;
    peer.inFlightSeq = RudpSeqText(++peer.seqCounter);
    // Over the budget the send still counts: a peer that never answers is given up as usual.
    sendToPeer(peer, RudpType::Data, peer.inFlightSeq, peer.queue.front().first);
}

void RudpServer::tick()
{
    const qint64 now = nowMs();
    QList<Endpoint> lost;
    for (auto it = m_peers.begin(); it != m_peers.end();) {
        Peer& peer = it.value();
        if (!peer.queue.empty() && now >= peer.nextSendMs) {
            if (peer.sends >= MaxSends) {
                LogInfo(QStringLiteral("peer %1 silent through %2 sends; %3 messages dropped")
                            .arg(it.key())
                            .arg(MaxSends)
                            .arg(peer.queue.size()));
                lost.append(peer.endpoint);
                it = erasePeer(it);
                continue;
            }
            transmitHead(peer, now);
        }
        if (peer.queue.empty() && now - peer.lastHeardMs > m_limits.idlePeerMs) {
            it = erasePeer(it);
            continue;
        }
        ++it;
    }
    expireHandshakes(now, false);
    m_lastRefusalMs.removeIf(
        [now](const auto& entry) { return now - entry.value() >= RefusalIntervalMs; });
    for (const Endpoint& endpoint : std::as_const(lost))
        emit peerLost(endpoint);
}

void RudpServer::sendRaw(const Endpoint& to, const QByteArray& type, const QByteArray& seq,
                         const QByteArray& payload)
{
    const QByteArray datagram = RudpPacket{type, seq, payload}.toDatagram();
    m_socket.writeDatagram(datagram, to.address, to.port);
}

bool RudpServer::withinBudget(const Peer& peer, qsizetype datagramSize) const
{
    return peer.acknowledged ||
           peer.bytesSent + datagramSize <= AmplificationFactor * peer.bytesHeard;
}

void RudpServer::sendToPeer(Peer& peer, const QByteArray& type, const QByteArray& seq,
                            const QByteArray& payload)
{
    const qsizetype size = RudpPacket::HeaderSize + payload.size();
    if (!withinBudget(peer, size))
        return;
    peer.bytesSent += size;
    sendRaw(peer.endpoint, type, seq, payload);
}
