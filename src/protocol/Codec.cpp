#include "protocol/Codec.h"

#include "protocol/RC4.h"

#include <zlib.h>

#include <array>

namespace {

constexpr qsizetype kBodyPrefixLength = 32;

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of each byte in the alphabet, kPad for "=", kSkip for everything else.
constexpr qint8 kSkip = -1;
constexpr qint8 kPad = -2;

constexpr std::array<qint8, 256> makeDecodeTable()
{
    std::array<qint8, 256> table{};
    for (auto& entry : table)
        entry = kSkip;
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<qint8>(i);
    table['='] = kPad;
    return table;
}

constexpr std::array<qint8, 256> kDecodeTable = makeDecodeTable();

// Runs RC4 with the codec key over bytes in place; the state is wiped afterwards.
void cipherInPlace(QByteArray& bytes, const QString& codecKey)
{
    const QByteArray key = codecKey.toLatin1();
    RC4State state;
    try {
        RC4Init(state, reinterpret_cast<const quint8*>(key.constData()),
                static_cast<int>(qMin<qsizetype>(key.size(), 257)));
    } catch (const std::invalid_argument& error) {
        RC4Burn(state);
        throw CodecError(error.what());
    }
    auto* data = reinterpret_cast<quint8*>(bytes.data());
    RC4Crypt(state, data, data, bytes.size());
    RC4Burn(state);
}

// One deflate state per thread, reset for every message: setting up a fresh state costs far more
// than compressing a short message (its quarter-megabyte of tables is allocated and cleared
// each time). The output is the same as zlib's one-shot compress at the default level.
class DeflateStream
{
public:
    DeflateStream() { m_ready = deflateInit(&m_zs, Z_DEFAULT_COMPRESSION) == Z_OK; }
    ~DeflateStream()
    {
        if (m_ready)
            deflateEnd(&m_zs);
    }
    DeflateStream(const DeflateStream&) = delete;
    DeflateStream& operator=(const DeflateStream&) = delete;

    QByteArray compress(const QByteArray& plain)
    {
        if (!m_ready)
            throw CodecError(zError(Z_MEM_ERROR));
        deflateReset(&m_zs);
        QByteArray out(
            static_cast<qsizetype>(deflateBound(&m_zs, static_cast<uLong>(plain.size()))),
            Qt::Uninitialized);
        m_zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.constData()));
        m_zs.avail_in = static_cast<uInt>(plain.size());
        m_zs.next_out = reinterpret_cast<Bytef*>(out.data());
        m_zs.avail_out = static_cast<uInt>(out.size());
        const int result = deflate(&m_zs, Z_FINISH);
        if (result != Z_STREAM_END)
            throw CodecError(m_zs.msg ? m_zs.msg : zError(result));
        out.truncate(static_cast<qsizetype>(m_zs.total_out));
        return out;
    }

private:
    z_stream m_zs{};
    bool m_ready = false;
};

QByteArray compress(const QByteArray& plain)
{
    thread_local DeflateStream stream;
    return stream.compress(plain);
}

// Ends the inflate stream on every path.
struct InflateStream
{
    z_stream zs{};
    InflateStream()
    {
        const int result = inflateInit(&zs);
        if (result != Z_OK)
            throw CodecError(zError(result));
    }
    ~InflateStream() { inflateEnd(&zs); }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;

    [[noreturn]] void fail(int result) const { throw CodecError(zs.msg ? zs.msg : zError(result)); }
};

// Inflates a zlib stream into at most `capacity` bytes. Returns early, without error, when the
// output is full; the caller decides whether a full output is a cut or an overflow.
QByteArray inflateInto(const QByteArray& compressed, qsizetype capacity)
{
    InflateStream stream;
    z_stream& zs = stream.zs;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
    zs.avail_in = static_cast<uInt>(compressed.size());

    // Grow the output as the text unfolds, so a small message never costs the whole capacity.
    QByteArray out;
    qsizetype produced = 0;
    for (;;) {
        if (produced == out.size()) {
            if (out.size() >= capacity)
                break;
            const qsizetype wanted = qMax<qsizetype>(compressed.size() * 8, out.size() * 2);
            out.resize(qBound<qsizetype>(4096, wanted, capacity));
        }
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        zs.avail_out = static_cast<uInt>(out.size() - produced);
        const int result = inflate(&zs, Z_NO_FLUSH);
        produced = out.size() - zs.avail_out;
        if (result == Z_STREAM_END)
            break;
        if (result == Z_BUF_ERROR && zs.avail_in == 0)
            throw CodecError("incomplete compressed data");
        if (result != Z_OK && result != Z_BUF_ERROR)
            stream.fail(result);
    }
    out.truncate(produced);
    return out;
}

} // namespace

QByteArray EncodeBase64(const QByteArray& bytes)
{
    const QByteArray plain = bytes.toBase64();
    if (plain.size() < kBase64LineLength)
        return plain; // one short line, nothing to break (most values)
    QByteArray out;
    out.reserve(plain.size() + plain.size() / kBase64LineLength * 2);
    for (qsizetype at = 0; at < plain.size(); at += kBase64LineLength) {
        const qsizetype length = qMin<qsizetype>(kBase64LineLength, plain.size() - at);
        out.append(plain.constData() + at, length);
        if (length == kBase64LineLength)
            out.append("\r\n", 2);
    }
    return out;
}

QByteArray DecodeBase64(const QByteArray& text)
{
    QByteArray out(text.size() / 4 * 3 + 3, Qt::Uninitialized);
    char* write = out.data();
    // Writes the bytes a group carries: none for fewer than two characters before "=".
    auto flush = [&write](quint32 group, int dataCount) {
        group <<= 6 * (4 - dataCount);
        for (int k = 0; k < dataCount - 1; ++k)
            *write++ = static_cast<char>((group >> (16 - 8 * k)) & 0xFF);
    };
    quint32 group = 0;
    int filled = 0;    // characters of the current group seen so far, "=" included
    int dataCount = 0; // alphabet characters before the first "=" of the group
    for (const char c : text) {
        const qint8 value = kDecodeTable[static_cast<unsigned char>(c)];
        if (value == kSkip)
            continue;
        if (value != kPad && filled == dataCount) {
            group = (group << 6) | static_cast<quint32>(value);
            ++dataCount;
        }
        // A character after "=" in the same group carries nothing.
        if (++filled == 4) {
            flush(group, dataCount);
            group = 0;
            filled = dataCount = 0;
        }
    }
    if (filled > 0)
        flush(group, dataCount);
    out.truncate(write - out.constData());
    return out;
}

QByteArray EncodeText(const QByteArray& plain, const QString& key)
{
    QByteArray data = compress(plain);
    cipherInPlace(data, key);
    return EncodeBase64(data);
}

QByteArray DecodeText(const QByteArray& packed, const QString& key, qsizetype limit)
{
    QByteArray data = DecodeBase64(packed);
    if (data.isEmpty())
        return {};
    cipherInPlace(data, key);
    // A message cuts its text at the limit; a document reads one byte more to notice overflow.
    const bool cutAtLimit = limit <= kMessageDecodeLimit;
    const qsizetype capacity = cutAtLimit ? limit : limit + 1;
    QByteArray plain = inflateInto(data, qMax<qsizetype>(capacity, 0));
    if (!cutAtLimit && plain.size() > limit)
        throw CodecError("decoded text is larger than the size limit");
    return plain;
}

QByteArray PackBody(const QByteArray& plain, const QString& key)
{
    return QByteArray(kBodyPrefixLength, '0') + EncodeText(plain, key);
}

QByteArray UnpackBody(const QByteArray& body, const QString& key, qsizetype limit)
{
    return DecodeText(body.mid(kBodyPrefixLength), key, limit);
}
