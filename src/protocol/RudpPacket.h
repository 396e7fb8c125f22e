#pragma once

#include <QByteArray>

#include <optional>

// One datagram of the reliable UDP transport, shared by the client and velamo-server:
// two type letters, eight sequence characters, then the payload (possibly empty).
//
//   BR  client -> server  open a session       seq "00000000", payload "1.0"
//   BA  server -> client  handshake answer     payload "0" accepts, anything else refuses
//   DR  either way        data                 one framed message
//   DA  either way        acknowledges a DR    seq of that DR, payload "0" fine
//   ER  client -> server  end of session       seq "00000000", payload empty
struct RudpPacket
{
    static constexpr int TypeSize = 2;
    static constexpr int SeqSize = 8;
    static constexpr int HeaderSize = TypeSize + SeqSize;
    // The largest datagram velamo-server takes; a longer one is dropped there unanswered, so
    // a sender that kept repeating it would never hear a DA.
    static constexpr qsizetype MaxDatagramSize = 16384;
    // The largest datagram the server sends a client (the client side reads 8192-byte
    // buffers): a chat message is only passed on when its copy for the recipient fits.
    static constexpr qsizetype MaxRelayedDatagramSize = 8000;

    QByteArray type;    // two ASCII capitals, see RudpType
    QByteArray seq;     // eight characters; digits when we send, taken as they come otherwise
    QByteArray payload; // bytes 10 to the end

    // The datagram bytes. A type or sequence of the wrong length is cut or padded with "0",
    // so the header is always exactly ten bytes.
    QByteArray toDatagram() const;

    // Splits a datagram into its fields; nullopt when it is shorter than the header.
    // The type is not checked here: receivers ignore types they do not know.
    static std::optional<RudpPacket> parse(const QByteArray& datagram);
};

namespace RudpType {
inline const QByteArray Hello = QByteArrayLiteral("BR");
inline const QByteArray HelloAnswer = QByteArrayLiteral("BA");
inline const QByteArray Data = QByteArrayLiteral("DR");
inline const QByteArray DataAck = QByteArrayLiteral("DA");
inline const QByteArray End = QByteArrayLiteral("ER");
} // namespace RudpType

// The sequence field used where no sequence applies (BR, ER, a DR waiting in the queue).
inline const QByteArray RudpNoSeq = QByteArrayLiteral("00000000");

// The protocol version carried by BR, and the payload that means "fine" in BA and DA.
inline const QByteArray RudpVersion = QByteArrayLiteral("1.0");
inline const QByteArray RudpOk = QByteArrayLiteral("0");

// The eight-character sequence text of a counter: the last eight characters of "00000000"
// followed by the counter in decimal (so 123456789 gives "23456789"). Negative counts as 0.
QByteArray RudpSeqText(qint64 counter);
