/*
 * Builds and splits datagrams whose ten-byte text header, two type bytes then eight sequence
 * bytes, precedes the payload.
 */
#include "protocol/RudpPacket.h"

namespace {

// Cuts or zero-pads a header field to its fixed width.
QByteArray FixedField(const QByteArray& field, int width)
{
    if (field.size() >= width)
        return field.left(width);
    // "D" at width 2 becomes "D0", and "ABC" becomes "AB".
    return field + QByteArray(width - field.size(), '0');
}

} // namespace

QByteArray RudpPacket::toDatagram() const
{
    QByteArray datagram;
    datagram.reserve(HeaderSize + payload.size());
    datagram += FixedField(type, TypeSize);
    datagram += FixedField(seq, SeqSize);
    datagram += payload;
    return datagram;
}

std::optional<RudpPacket> RudpPacket::parse(const QByteArray& datagram)
{
    if (datagram.size() < HeaderSize)
        return std::nullopt;
    RudpPacket packet;
    packet.type = datagram.left(TypeSize);
    packet.seq = datagram.mid(TypeSize, SeqSize);
    // A datagram of exactly ten bytes gives an empty payload.
    packet.payload = datagram.mid(HeaderSize);
    return packet;
}

QByteArray RudpSeqText(qint64 counter)
{
    const QByteArray text = RudpNoSeq + QByteArray::number(qMax<qint64>(counter, 0));
    // Counter 42 gives "00000042".
    return text.right(RudpPacket::SeqSize);
}
