#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

class MessageTransport;
class LoginSession;
class TXMLClientReceive;
class TXMLClientSend;

// The single door between the program and the message server. The send path gives each request
// the next number of the request counter (0 with the dispatcher, raised by one before each
// request, never reset), packs it and queues it on the transport; HandleServerMessage unpacks every
// data packet the transport delivers and hands the response to whoever acts on it.
//
// Windows plug in through the signals below; each is emitted on the GUI thread while the
// response is alive, so a receiver reads it in place and keeps no reference. A receiver
// that needs its window open checks that itself.
class TMessageDispatcher : public QObject
{
    Q_OBJECT

public:
    // Registers itself as the transport's receiver; the transport and the session must outlive
    // it. The session's cid goes on the dispatcher's own answers, its name and password on the
    // automatic re-login.
    TMessageDispatcher(MessageTransport& transport, LoginSession& session,
                       QObject* parent = nullptr);

    // Frames text (GBK bytes) with STX and ETX and queues it. Delivery happens later, from
    // the transport's timer. False when the transport refused it (too large for a datagram).
    bool SendText(const QByteArray& text);

    // Gives the request the next sequence number, packs it and sends it. Returns the sequence
    // text it went with; none when it could not be packed or queued: the caller learns it at
    // once, and nothing is left to be retried.
    std::optional<QString> SendRequest(const TXMLClientSend& request);

    // Packs a finished request text (an answer carrying the sequence it answers) and sends it.
    // False when it could not be packed or queued.
    bool SendRequestText(const QString& text);

    // The text of the request under the next sequence number, taking the number: for a request
    // that goes another way (the login's HTTP fallback).
    QString TakeRequestText(const TXMLClientSend& request);

    // The text the request would go as if it were sent next, leaving the number untaken: for
    // measuring it before it is sent.
    QString NextRequestText(const TXMLClientSend& request) const;

    // The last sequence number given (0 before the first request).
    quint64 requestSeq() const { return m_requestSeq; }
    void setRequestSeq(quint64 value) { m_requestSeq = value; } // tests start it where needed

    // The size of the datagram a request text becomes on the wire (header, frame and packed
    // body), for checking before it is sent that it fits; the largest size when it does not
    // pack at all.
    static qsizetype DatagramSize(const QString& request);

    // One DR payload from the server: STX, packed body, ETX. A payload that does not unpack
    // or parse, and any error of a receiver, ends the handling of that message only.
    void HandleServerMessage(const QByteArray& payload);

    // One LOGIN_RESP, from the server or from the login's HTTP fallback: its cid becomes the
    // session's (a later answer's too, so the session carries the cid the server last gave),
    // then loginResponse goes out.
    void AcceptLoginResponse(const TXMLClientReceive& response);

signals:
    // LOGIN_RESP, after the session has taken its cid.
    void loginResponse(const TXMLClientReceive& response);
    void onlineListResponse(const TXMLClientReceive& response); // IM_ONLINE_LIST_RESP
    void talkReceived(const TXMLClientReceive& message);        // IM_TALK
    // IM_TALK_RESP: res "1" nobody took the message, "2" it was too long to pass on.
    void talkResponse(const TXMLClientReceive& response);
    void userSetInfoResponse(const TXMLClientReceive& response); // USER_SET_INFO_RESP
    // USER_GET_INFO_RESP, after the session's nickname has taken the response's nickname.
    void userGetInfoResponse(const TXMLClientReceive& response);
    void heartbeatResponse(const TXMLClientReceive& response); // HEART_BEAT_RESP
    // IM_PUSH1, after its IM_PUSH1_RESP has been queued.
    void pushReceived(const TXMLClientReceive& push);

private:
    using Handler = void (TMessageDispatcher::*)(const TXMLClientReceive&);

    void Dispatch(const QByteArray& payload);
    void Relogin();
    void OnUserGetInfo(const TXMLClientReceive& response);
    void OnLoginRu(const TXMLClientReceive& response);
    void OnPush(const TXMLClientReceive& push);
    void Ignore(const TXMLClientReceive&) {}

    MessageTransport& m_transport;
    const QHash<QString, Handler> m_handlers;
    LoginSession& m_session;
    quint64 m_requestSeq = 0;
};
