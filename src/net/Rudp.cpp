#include "net/Rudp.h"

#include "base/DebugLog.h"
#include "base/Settings.h"
#include "protocol/RudpPacket.h"

#include <QHostInfo>
#include <QNetworkDatagram>
#include <QPointer>

namespace {

// Datagrams handled per readyRead before the rest is left to a queued call, so a flood of
// packets cannot hold the GUI thread.
constexpr int DatagramsPerBatch = 64;

void LookUpWithQHostInfo(const QString& host, std::function<void(const QList<QHostAddress>&)> done)
{
    QHostInfo::lookupHost(
        host, [done = std::move(done)](const QHostInfo& info) { done(info.addresses()); });
}

} // namespace

TDataModuleRudp::TDataModuleRudp(RudpHooks hooks, QObject* parent) : QObject(parent)
{
    if (hooks.clock) {
        m_clock = hooks.clock;
    } else {
        m_ownClock = std::make_unique<SteadyClock>();
        m_clock = m_ownClock.get();
    }
    ServerHost = AppSettings().serverAddress;
    ServerPort = AppSettings().serverPort;
    m_lookupHost = hooks.lookupHost ? hooks.lookupHost : HostLookup(LookUpWithQHostInfo);
    LookUpServer();
    PacketSeq = 0;
    Connected = false;

    // A dual-stack socket where the system has one, else IPv4 only.
    if (!Socket.bind(QHostAddress::Any, 0))
        Socket.bind(QHostAddress::AnyIPv4, 0);
    connect(&Socket, &QUdpSocket::readyRead, this, &TDataModuleRudp::ReadDatagrams);

    TickTimer.setInterval(HandshakeIntervalMs);
    connect(&TickTimer, &QTimer::timeout, this, &TDataModuleRudp::TransmitTick);
    if (!hooks.manualTicks)
        TickTimer.start();

    SendHello();
}

TDataModuleRudp::~TDataModuleRudp()
{
    TickTimer.stop();
    Connected = false;
    SendReset();
}

bool TDataModuleRudp::SendData(const QByteArray& payload)
{
    return SendPacket(RudpType::Data, payload);
}

quint16 TDataModuleRudp::localPort() const
{
    return Socket.localPort();
}

void TDataModuleRudp::setDataHandler(DataHandler handler)
{
    m_dataHandler = std::move(handler);
}

void TDataModuleRudp::SendHello()
{
    PacketSeq = 0;
    SendNow(RudpType::Hello, RudpNoSeq, RudpVersion);
}

void TDataModuleRudp::SendReset()
{
    SendNow(RudpType::End, RudpNoSeq, QByteArray());
}

void TDataModuleRudp::SendAck(const QByteArray& seq)
{
    SendNow(RudpType::DataAck, seq, RudpOk);
}

bool TDataModuleRudp::SendPacket(const QByteArray& type, const QByteArray& payload)
{
    if (type != RudpType::Data) {
        SendNow(type, RudpNoSeq, payload);
        return true;
    }
    // The server drops a longer datagram without a DA; queued, it would stay at the head and
    // hold back everything behind it.
    if (RudpPacket::HeaderSize + payload.size() > RudpPacket::MaxDatagramSize) {
        DebugLog(QStringLiteral("data packet of %1 bytes refused: larger than one datagram")
                     .arg(payload.size()));
        return false;
    }
    TElement element;
    element.Host = ServerHost;
    element.Port = ServerPort;
    element.Data = RudpPacket{type, RudpNoSeq, payload}.toDatagram();
    element.Seq = RudpNoSeq;
    SendQueue.push_back(std::move(element));
    TransmitHeadIfIdle();
    return true;
}

// Nothing in flight: the head need not wait for the next tick. Its later repeats keep to the
// timer.
void TDataModuleRudp::TransmitHeadIfIdle()
{
    if (Connected && !SendQueue.empty() && SendQueue.front().NextTime == 0)
        TransmitHead(SendQueue.front());
}

void TDataModuleRudp::TransmitTick()
{
    if (m_serverAddresses.isEmpty())
        LookUpServer(); // an earlier lookup failed; ask again in the background
    if (!Connected) {
        SendHello();
        return;
    }
    if (SendQueue.empty())
        return;
    TElement& head = SendQueue.front();
    if (head.NextTime != 0 && m_clock->nowMs() < head.NextTime)
        return; // still waiting for the acknowledgement
    if (head.Retries >= MaxRetries) {
        ResetSession();
        return;
    }
    TransmitHead(head);
}

// Every transmission, first or repeated, carries a new sequence number.
void TDataModuleRudp::TransmitHead(TElement& head)
{
    head.Retries += 1;
    head.NextTime = m_clock->nowMs() + RetryDelayMs;
    PacketSeq += 1;
    head.Seq = RudpSeqText(PacketSeq);
    QByteArray datagram = head.Data;
    datagram.replace(RudpPacket::TypeSize, RudpPacket::SeqSize, head.Seq);
    SendTo(head.Host, head.Port, datagram);
}

// The session is lost: say so and ask for a new one. The queue stays, and the head starts a
// fresh count of three transmissions in the next session.
void TDataModuleRudp::ResetSession()
{
    Connected = false;
    if (!SendQueue.empty()) {
        SendQueue.front().Retries = 0;
        SendQueue.front().NextTime = 0;
    }
    SendReset();
    SendHello();
}

void TDataModuleRudp::ReadDatagrams()
{
    for (int handled = 0; handled < DatagramsPerBatch; ++handled) {
        if (!Socket.hasPendingDatagrams())
            return;
        const QNetworkDatagram datagram = Socket.receiveDatagram();
        try {
            HandleDatagram(datagram.data(), datagram.senderAddress(),
                           quint16(datagram.senderPort()));
        } catch (const std::exception& error) {
            // One bad message never stops the next one; it has been acknowledged already.
            DebugLog(QStringLiteral("datagram dropped: ") + QString::fromUtf8(error.what()));
        }
    }
    if (Socket.hasPendingDatagrams())
        QMetaObject::invokeMethod(this, &TDataModuleRudp::ReadDatagrams, Qt::QueuedConnection);
}

void TDataModuleRudp::HandleDatagram(const QByteArray& datagram, const QHostAddress& sender,
                                     quint16 port)
{
    // Only the message server may steer the session or hand up messages.
    if (!IsFromServer(sender, port))
        return;
    const std::optional<RudpPacket> packet = RudpPacket::parse(datagram);
    if (!packet)
        return;
    if (packet->type == RudpType::HelloAnswer)
        HandleHelloAnswer(packet->payload);
    else if (packet->type == RudpType::DataAck)
        HandleDataAck(packet->seq, packet->payload);
    else if (packet->type == RudpType::Data)
        HandleData(packet->seq, packet->payload);
}

void TDataModuleRudp::HandleHelloAnswer(const QByteArray& payload)
{
    if (payload != RudpOk) {
        ResetSession();
        return;
    }
    Connected = true;
    TickTimer.setInterval(SessionIntervalMs);
    TransmitHeadIfIdle();
}

void TDataModuleRudp::HandleDataAck(const QByteArray& seq, const QByteArray& payload)
{
    if (payload != RudpOk) {
        ResetSession();
        return;
    }
    // Only the latest transmission of the head counts; an older DA is late news.
    if (!SendQueue.empty() && SendQueue.front().Seq == seq) {
        SendQueue.pop_front();
        TransmitHeadIfIdle();
    }
}

// Acknowledged before it is handed up, and not checked for duplicates.
void TDataModuleRudp::HandleData(const QByteArray& seq, const QByteArray& payload)
{
    SendAck(seq);
    if (m_dataHandler)
        m_dataHandler(payload);
}

bool TDataModuleRudp::IsFromServer(const QHostAddress& sender, quint16 port) const
{
    if (port != ServerPort)
        return false;
    for (const QHostAddress& address : m_serverAddresses) {
        if (address.isEqual(sender, QHostAddress::TolerantConversion))
            return true;
    }
    return false;
}

// A literal address is taken as it stands; a name is looked up once, in the background (a
// failed lookup is asked again by the next tick). Until the answer the timer keeps ticking and
// sends nothing.
void TDataModuleRudp::LookUpServer()
{
    const QHostAddress literal(ServerHost);
    if (!literal.isNull()) {
        m_serverAddresses = {literal};
        return;
    }
    if (m_lookupPending || ServerHost.isEmpty())
        return;
    m_lookupPending = true;
    QPointer<TDataModuleRudp> self(this);
    m_lookupHost(ServerHost, [self](const QList<QHostAddress>& addresses) {
        if (!self)
            return;
        self->m_lookupPending = false;
        self->m_serverAddresses = addresses;
        if (!addresses.isEmpty() && !self->Connected)
            self->SendHello();
    });
}

// Every element goes to the message server. Send errors (no route, no address yet, full
// buffer) are ignored: the timer retries.
void TDataModuleRudp::SendTo(const QString& host, int port, const QByteArray& datagram)
{
    if (host != ServerHost || m_serverAddresses.isEmpty() || port <= 0 || port > 0xFFFF)
        return;
    Socket.writeDatagram(datagram, m_serverAddresses.first(), quint16(port));
}

void TDataModuleRudp::SendNow(const QByteArray& type, const QByteArray& seq,
                              const QByteArray& payload)
{
    SendTo(ServerHost, ServerPort, RudpPacket{type, seq, payload}.toDatagram());
}
