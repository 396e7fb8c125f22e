/*
 * Decodes a packed body as it arrives. Each piece first loses whatever is left of a 32-byte
 * prefix. Its base64 characters are then decoded four at a time, deciphered with one RC4 keystream
 * carried across pieces, and queued for zlib, which inflates into plain() only up to the limit.
 * Callers feed pieces in order, may raise the limit and feed an empty piece to go on, and call
 * finish() once at the end; the destructor releases zlib and overwrites the cipher state.
 */
#include "protocol/PackedStream.h"

namespace {

// These leading bytes are passed over unread even when split: pieces of 20 and then 50 bytes skip
// all 20, then 12 of the second.
constexpr qsizetype kBodyPrefixLength = 32;
constexpr qsizetype kInflateStep = 64 * 1024;

bool significantForBase64(char c)
{
    // Any other byte, line breaks and spaces included, is dropped before grouping.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/' || c == '=';
}

} // namespace

PackedBodyDecoder::PackedBodyDecoder(qsizetype limit, const QString& key)
    : m_limit(limit), m_key(key.toLatin1()), m_prefixLeft(kBodyPrefixLength)
{
}

PackedBodyDecoder::~PackedBodyDecoder()
{
    if (m_inflating)
        inflateEnd(&m_zs);
    if (m_cipherReady)
        RC4Burn(m_cipher);
}

PackedBodyDecoder::Progress PackedBodyDecoder::feed(QByteArrayView piece)
{
    if (m_prefixLeft > 0) {
        const qsizetype skipped = qMin(m_prefixLeft, piece.size());
        m_prefixLeft -= skipped;
        piece = piece.sliced(skipped);
    }
    if (!m_ended)
        decodeBase64(piece, false);
    return inflateWaiting();
}

void PackedBodyDecoder::finish()
{
    if (!m_ended) {
        decodeBase64({}, true);
        if (inflateWaiting() == Progress::Full)
            throw CodecError("decoded text is larger than the size limit");
    }
    // A body without any compressed byte is an empty text, as it always was.
    if (!m_ended && m_inflating)
        throw CodecError("incomplete compressed data");
}

// Decodes whole groups of four and keeps the rest for the next piece; groups decode on their
// own, so this equals DecodeBase64 over the whole text.
void PackedBodyDecoder::decodeBase64(QByteArrayView piece, bool last)
{
    for (const char c : piece) {
        if (significantForBase64(c))
            m_group.append(c);
    }
    // With 10 significant characters gathered, 8 are decoded and 2 wait for the next piece; on the
    // last call all that remain are decoded.
    const qsizetype whole = last ? m_group.size() : m_group.size() / 4 * 4;
    if (whole == 0)
        return;
    QByteArray bytes = DecodeBase64(m_group.left(whole));
    m_group.remove(0, whole);
    if (bytes.isEmpty())
        return;
    // The cipher is keyed lazily on the first decoded bytes; an empty key or one longer than 256
    // bytes makes RC4Init throw, which becomes CodecError.
    if (!m_cipherReady) {
        const QByteArray& key = m_key;
        try {
            RC4Init(m_cipher, reinterpret_cast<const quint8*>(key.constData()),
                    static_cast<int>(qMin<qsizetype>(key.size(), 257)));
        } catch (const std::invalid_argument& error) {
            throw CodecError(error.what());
        }
        m_cipherReady = true;
    }
    auto* data = reinterpret_cast<quint8*>(bytes.data());
    RC4CryptContinued(m_cipher, m_cipherI, m_cipherJ, data, data, bytes.size());
    m_waiting.append(bytes);
}

PackedBodyDecoder::Progress PackedBodyDecoder::inflateWaiting()
{
    if (!m_inflating && !m_waiting.isEmpty()) {
        const int result = inflateInit(&m_zs);
        if (result != Z_OK)
            throw CodecError(zError(result));
        m_inflating = true;
    }
    if (m_inflating && !m_ended) {
        m_zs.next_in = reinterpret_cast<Bytef*>(m_waiting.data());
        m_zs.avail_in = static_cast<uInt>(m_waiting.size());
        while (m_plain.size() < m_limit) {
            const qsizetype room = qMin(kInflateStep, m_limit - m_plain.size());
            const qsizetype before = m_plain.size();
            if (m_plain.capacity() < before + room)
                m_plain.reserve(qMin(m_limit, qMax(before + room, 2 * m_plain.capacity())));
            m_plain.resize(before + room);
            m_zs.next_out = reinterpret_cast<Bytef*>(m_plain.data() + before);
            m_zs.avail_out = static_cast<uInt>(room);
            const int result = inflate(&m_zs, Z_NO_FLUSH);
            m_plain.truncate(before + room - qsizetype(m_zs.avail_out));
            if (result == Z_STREAM_END) {
                m_ended = true;
                break;
            }
            if (result == Z_BUF_ERROR)
                break; // every waiting byte is used: the next piece goes on
            if (result != Z_OK)
                throw CodecError(m_zs.msg ? m_zs.msg : zError(result));
        }
        // Drops only what zlib consumed: with 1000 bytes waiting and 200 still in avail_in, 800 go
        // and 200 stay. next_in points into m_waiting, which the loop above leaves untouched.
        m_waiting.remove(0, m_waiting.size() - qsizetype(m_zs.avail_in));
    }
    if (m_ended) {
        m_waiting.clear();
        return Progress::Ended;
    }
    // With limit 100000, inflate steps of 65536 and then 34464 reach it, and Full is returned
    // while the stream is unfinished; raising the limit and feeding again lets the waiting bytes
    // go on.
    return m_plain.size() >= m_limit ? Progress::Full : Progress::NeedMore;
}
