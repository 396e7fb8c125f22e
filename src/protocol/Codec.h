#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

// The payload codec: zlib, then RC4 with the codec key, then base64. The client passes the key
// of its settings, the server the key of its configuration; both must hold the same key, and
// every step is wire format.
// Both directions keep no state between calls and may run on any thread at the same time.

// The largest plain text a message decodes to; a longer one is cut here without an error.
constexpr qsizetype kMessageDecodeLimit = 80121;
// The safety cap for a sync document fetched from the portal. A document must decode whole:
// above this cap decoding fails instead of cutting the couple's data short.
constexpr qsizetype kDocumentDecodeLimit = qsizetype(64) * 1024 * 1024;

// A packed text that does not decode: carries the decompressor's message (or the RC4 key
// error "RC4: Invalid key length", or the document cap).
class CodecError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Packs plain bytes (GBK text in practice) into base64 ASCII with CR LF after every 76
// characters. An empty plain text still gives a non-empty packed text.
QByteArray EncodeText(const QByteArray& plain, const QString& key);

// Unpacks a packed text. Bytes outside the base64 alphabet are skipped wherever they stand;
// an empty text (or one with no base64 characters) gives an empty result. Up to
// kMessageDecodeLimit (or any smaller limit) the output is cut at the limit silently, as the
// fixed message buffer always did; with a larger limit, output beyond it throws CodecError.
// Data that does not inflate throws CodecError.
QByteArray DecodeText(const QByteArray& packed, const QString& key,
                      qsizetype limit = kMessageDecodeLimit);

// The packed body every sender puts on the wire: 32 ASCII "0" followed by EncodeText(plain).
QByteArray PackBody(const QByteArray& plain, const QString& key);

// The receiving side: drops the first 32 bytes, whatever they are, and decodes the rest.
QByteArray UnpackBody(const QByteArray& body, const QString& key,
                      qsizetype limit = kMessageDecodeLimit);

// Standard base64 ("=" padding) with CR LF after every complete line of kBase64LineLength
// characters.
inline constexpr qsizetype kBase64LineLength = 76;
QByteArray EncodeBase64(const QByteArray& bytes);

// Lenient base64: skips every byte that is neither in the alphabet nor "=", takes the rest in
// groups of four; "=" in the third place yields one byte, in the fourth two. A trailing group
// without padding yields the whole bytes it carries.
QByteArray DecodeBase64(const QByteArray& text);
