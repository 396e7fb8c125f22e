#pragma once

#include "protocol/Codec.h"
#include "protocol/RC4.h"

#include <QByteArray>
#include <QByteArrayView>

#include <zlib.h>

// Decodes a packed body (PackBody) piece by piece as it arrives, so a receiver can read the
// head of the plain text before the rest is inflated and can stop it at any size. Base64 and
// RC4 carry only an unfinished group between pieces; compressed bytes wait until the plain
// text may grow. Gives the same text as UnpackBody over the whole body.
class PackedBodyDecoder
{
public:
    enum class Progress
    {
        NeedMore, // every byte so far is decoded; the stream goes on
        Full,     // the plain text reached the limit before the stream ended
        Ended,    // the compressed stream is complete; later bytes are ignored
    };

    // The plain text grows up to limit, and on only after setLimit() raises it; key is the
    // codec key (EncodeText).
    PackedBodyDecoder(qsizetype limit, const QString& key);
    ~PackedBodyDecoder();
    PackedBodyDecoder(const PackedBodyDecoder&) = delete;
    PackedBodyDecoder& operator=(const PackedBodyDecoder&) = delete;

    // Takes the next piece of the body (none to go on after a raised limit) and inflates as
    // far as the limit allows. Throws CodecError when the data does not inflate.
    Progress feed(QByteArrayView piece);
    void setLimit(qsizetype limit) { m_limit = limit; }
    qsizetype limit() const { return m_limit; }
    // The body is over: throws CodecError when the compressed stream stopped short.
    void finish();

    const QByteArray& plain() const { return m_plain; }

private:
    void decodeBase64(QByteArrayView piece, bool last);
    Progress inflateWaiting();

    qsizetype m_limit;
    QByteArray m_key;
    qsizetype m_prefixLeft;
    QByteArray m_group;   // base64 characters of a group not yet complete
    QByteArray m_waiting; // deciphered compressed bytes not yet inflated
    QByteArray m_plain;
    RC4State m_cipher{};
    quint8 m_cipherI = 0;
    quint8 m_cipherJ = 0;
    bool m_cipherReady = false;
    z_stream m_zs{};
    bool m_inflating = false;
    bool m_ended = false;
};
