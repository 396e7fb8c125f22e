#pragma once

#include "base/Clock.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUdpSocket>

#include <deque>
#include <functional>
#include <memory>

// What the message send path needs from a transport: queue one payload for reliable delivery,
// the local UDP port (LOGIN's uport), and one receiver for every data payload that arrives.
class MessageTransport
{
public:
    using DataHandler = std::function<void(const QByteArray& payload)>;

    virtual ~MessageTransport() = default;
    // False when the payload is refused and not queued: its datagram would be larger than the
    // server takes, so no acknowledgement could ever come.
    virtual bool SendData(const QByteArray& payload) = 0;
    virtual quint16 localPort() const = 0;
    virtual void setDataHandler(DataHandler handler) = 0;
};

// One queued outgoing data packet.
struct TElement
{
    QString Host;        // destination address, copied from ServerHost when queued
    int Port = 0;        // destination port, copied from ServerPort
    QByteArray Data;     // the complete DR packet with the sequence "00000000"
    QByteArray Seq;      // sequence of the latest transmission; "00000000" before the first
    int Retries = 0;     // transmissions in the current session
    qint64 NextTime = 0; // clock time (ms) when the next transmission is due; 0: next tick
};

// Looks a host name up without blocking and calls done with its addresses (empty on failure)
// later, on the calling thread.
using HostLookup =
    std::function<void(const QString& host, std::function<void(const QList<QHostAddress>&)> done)>;

// Test hooks: the clock the schedule reads, whether TickTimer runs by itself or the test calls
// TransmitTick, and the name lookup of the server address.
struct RudpHooks
{
    Clock* clock = nullptr; // not owned; nullptr: the steady clock
    bool manualTicks = false;
    HostLookup lookupHost; // empty: QHostInfo's asynchronous lookup
};

// The reliable UDP transport to the message server: a stop-and-wait queue of DR packets,
// each repeated every 2 seconds until its DA arrives, with a new handshake after three
// unanswered sends. A packet queued while nothing is in flight goes out at once; the timer
// repeats it. Lives on the GUI thread and never blocks it: a server given by name is looked
// up in the background, and until its address is known nothing is sent. Every socket error is
// ignored and retried by the timer.
class TDataModuleRudp : public QObject, public MessageTransport
{
    Q_OBJECT

public:
    static constexpr int HandshakeIntervalMs = 2000; // TickTimer until the first accepting BA
    static constexpr int SessionIntervalMs = 500;    // TickTimer from then on
    static constexpr int RetryDelayMs = 2000;
    static constexpr int MaxRetries = 3;

    // Binds a system-chosen port and sends the first BR at once. The server is the one in
    // AppSettings().
    explicit TDataModuleRudp(RudpHooks hooks = {}, QObject* parent = nullptr);
    // Stops the timer and sends ER.
    ~TDataModuleRudp() override;

    bool SendData(const QByteArray& payload) override;
    quint16 localPort() const override;
    void setDataHandler(DataHandler handler) override;

    void SendHello();
    void SendReset();
    void SendAck(const QByteArray& seq);
    // False when a DR would not fit one datagram the server takes (nothing is queued then).
    bool SendPacket(const QByteArray& type, const QByteArray& payload);

    bool isConnected() const { return Connected; }
    int queueLength() const { return int(SendQueue.size()); }
    int timerInterval() const { return TickTimer.interval(); }

public slots:
    // One tick of the schedule: a BR while disconnected, else the head packet when it is due.
    void TransmitTick();

private:
    void ReadDatagrams();
    void HandleDatagram(const QByteArray& datagram, const QHostAddress& sender, quint16 port);
    void HandleHelloAnswer(const QByteArray& payload);
    void HandleDataAck(const QByteArray& seq, const QByteArray& payload);
    void HandleData(const QByteArray& seq, const QByteArray& payload);
    void ResetSession();
    void TransmitHead(TElement& head);
    void TransmitHeadIfIdle();
    void LookUpServer();
    bool IsFromServer(const QHostAddress& sender, quint16 port) const;
    void SendTo(const QString& host, int port, const QByteArray& datagram);
    void SendNow(const QByteArray& type, const QByteArray& seq, const QByteArray& payload);

    std::unique_ptr<Clock> m_ownClock;
    Clock* m_clock = nullptr;
    QUdpSocket Socket;
    QTimer TickTimer;
    bool Connected = false;
    std::deque<TElement> SendQueue;
    QString ServerHost;
    int ServerPort = 0;
    QList<QHostAddress> m_serverAddresses; // empty until the lookup has answered
    HostLookup m_lookupHost;
    bool m_lookupPending = false;
    qint64 PacketSeq = 0;
    DataHandler m_dataHandler;
};
