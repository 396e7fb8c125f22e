/*
 * Sends the client's text requests over a message transport and routes each server response to a
 * member handler chosen by its cmd. Outgoing text is GBK-encoded, packed with the configured codec
 * key and wrapped in STX/ETX. Incoming payloads are unwrapped, unpacked and parsed, and any
 * exception on the way drops the message with a log line. A response whose res marks the session
 * as unknown triggers a fresh login instead of its handler.
 */
#include "net/Dispatcher.h"

#include "base/DebugLog.h"
#include "base/Gbk.h"
#include "base/LocalAddress.h"
#include "base/Settings.h"
#include "net/HtepBuilders.h"
#include "net/LoginSession.h"
#include "net/Rudp.h"
#include "protocol/Codec.h"
#include "protocol/HtepMessage.h"
#include "protocol/RudpPacket.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace {

constexpr char Stx = '\x02';
constexpr char Etx = '\x03';

// The res every response may carry when the server no longer knows the session.
const QString SessionUnknown = u"4"_s;

} // namespace

TMessageDispatcher::TMessageDispatcher(MessageTransport& transport, LoginSession& session,
                                       QObject* parent)
    : QObject(parent), m_transport(transport),
      m_handlers{
          {u"LOGIN_RESP"_s, &TMessageDispatcher::AcceptLoginResponse},
          {u"LOGOUT_RESP"_s, &TMessageDispatcher::Ignore},
          {u"CHECK_USER_NAME_RESP"_s, &TMessageDispatcher::Ignore},
          {u"IM_ONLINE_LIST_RESP"_s, &TMessageDispatcher::onlineListResponse},
          {u"IM_TALK_INIT_RESP"_s, &TMessageDispatcher::Ignore},
          {u"IM_TALK"_s, &TMessageDispatcher::talkReceived},
          {u"IM_TALK_RESP"_s, &TMessageDispatcher::talkResponse},
          {u"USER_SET_INFO_RESP"_s, &TMessageDispatcher::userSetInfoResponse},
          {u"USER_GET_INFO_RESP"_s, &TMessageDispatcher::OnUserGetInfo},
          {u"HEART_BEAT_RESP"_s, &TMessageDispatcher::heartbeatResponse},
          {u"LOGIN_RU_RESP"_s, &TMessageDispatcher::OnLoginRu},
          {u"IM_PUSH1"_s, &TMessageDispatcher::OnPush},
      },
      m_session(session)
{
    // Each payload the transport delivers goes through HandleServerMessage, so every exception
    // from Dispatch is caught there.
    m_transport.setDataHandler([this](const QByteArray& payload) { HandleServerMessage(payload); });
}

bool TMessageDispatcher::SendText(const QByteArray& text)
{
    DebugLog(u">>>>>>>>>>"_s + Gbk::decode(text));
    // The single STX and ETX bytes here are the two bytes that Dispatch strips and that
    // DatagramSize counts.
    return m_transport.SendData(Stx + text + Etx);
}

std::optional<QString> TMessageDispatcher::SendRequest(const TXMLClientSend& request)
{
    // The sequence is consumed before sending, so a failed send still uses up its number. The
    // returned text is the sequence the request was built with.
    const QString text = TakeRequestText(request);
    if (!SendRequestText(text))
        return std::nullopt;
    return FormatSeq(m_requestSeq);
}

QString TMessageDispatcher::TakeRequestText(const TXMLClientSend& request)
{
    return RequestText(request, ++m_requestSeq);
}

QString TMessageDispatcher::NextRequestText(const TXMLClientSend& request) const
{
    // Builds the same text TakeRequestText would, without advancing the counter, so a caller can
    // measure it first.
    return RequestText(request, m_requestSeq + 1);
}

bool TMessageDispatcher::SendRequestText(const QString& request)
{
    try {
        if (SendText(PackBody(Gbk::encode(request), AppSettings().codecKey)))
            return true;
        // A false result from SendText is logged as an oversized datagram. Exceptions thrown while
        // encoding or packing are caught below instead.
        DebugLog(u"request not sent: too large for one datagram"_s);
    } catch (const std::exception& error) {
        DebugLog(u"request not sent: "_s + QString::fromUtf8(error.what()));
    }
    return false;
}

qsizetype TMessageDispatcher::DatagramSize(const QString& request)
{
    try {
        // The 2 counts the STX and ETX bytes framed around the packed body.
        return RudpPacket::HeaderSize + 2 +
               PackBody(Gbk::encode(request), AppSettings().codecKey).size();
    } catch (const std::exception&) {
        return std::numeric_limits<qsizetype>::max(); // a text that does not pack never fits
    }
}

void TMessageDispatcher::HandleServerMessage(const QByteArray& payload)
{
    try {
        Dispatch(payload);
    } catch (const std::exception& error) {
        // The packet has been acknowledged already, so dropping it ends the matter.
        DebugLog(u"server message dropped: "_s + QString::fromUtf8(error.what()));
    }
}

void TMessageDispatcher::Dispatch(const QByteArray& payload)
{
    // The frame bytes are not looked at: whatever stands first and last is dropped.
    const QByteArray body = payload.size() >= 2 ? payload.mid(1, payload.size() - 2) : QByteArray();
    DebugLog(u"<<<<<<<<<<"_s + Gbk::decode(body));
    // The body is unpacked with the same codec key used for sending and decoded from GBK before it
    // is parsed.
    const TXMLClientReceive response(Gbk::decode(UnpackBody(body, AppSettings().codecKey)));
    // This is checked before the cmd lookup, so a response with this res never reaches its
    // handler, whatever its cmd.
    if (response.GetRes() == SessionUnknown) {
        Relogin();
        return;
    }
    // A cmd missing from the table yields a null member pointer, so unknown messages are dropped
    // without a log line.
    const Handler handler = m_handlers.value(response.GetCmd());
    if (handler)
        (this->*handler)(response);
}

void TMessageDispatcher::AcceptLoginResponse(const TXMLClientReceive& response)
{
    // The cid is stored before the signal, so slots that send follow-up requests already use the
    // new one.
    m_session.setCid(response.GetCid());
    emit loginResponse(response);
}

// The server has lost the session: log in again with what the user typed at login. The
// answer comes back as an ordinary LOGIN_RESP.
void TMessageDispatcher::Relogin()
{
    SendRequest(BuildLogin(m_session.cid(), m_session.userName(), m_session.password(),
                           GetLocalIp(), QString::number(m_transport.localPort())));
}

void TMessageDispatcher::OnUserGetInfo(const TXMLClientReceive& response)
{
    m_session.setNickname(response.GetValue(u"nickname"_s));
    emit userGetInfoResponse(response);
}

void TMessageDispatcher::OnLoginRu(const TXMLClientReceive&)
{
    // A LOGIN_RU_RESP only prompts a user-info request, whose answer OnUserGetInfo handles.
    SendRequest(BuildUserGetInfo(m_session.cid(), m_session.userName()));
}

// The push is answered with its own sequence before anything is shown.
void TMessageDispatcher::OnPush(const TXMLClientReceive& push)
{
    // SendRequestText is called directly so the request counter is not advanced. The reply carries
    // "0" and the push's own seq.
    SendRequestText(BuildImPush1Resp(m_session.cid(), u"0"_s, push.GetValue(u"funame"_s),
                                     push.GetValue(u"tuname"_s), push.GetValue(u"msg_type"_s),
                                     push.GetSeq()));
    emit pushReceived(push);
}
