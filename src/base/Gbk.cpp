#include "base/Gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace Gbk {

namespace {

// Most exchanged text (XML tags, base64, digits) is plain ASCII, which GBK keeps byte for byte;
// skipping the converter there saves opening an ICU converter per call.
bool isAscii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

bool hasSurrogates(const QString& text)
{
    for (const QChar c : text) {
        if (c.isSurrogate())
            return true;
    }
    return false;
}

bool isAscii(const QByteArray& bytes)
{
    for (const char b : bytes) {
        if (static_cast<unsigned char>(b) >= 0x80)
            return false;
    }
    return true;
}

} // namespace

QByteArray encode(const QString& text)
{
    if (isAscii(text))
        return text.toLatin1();
    if (!hasSurrogates(text)) {
        // Opening a converter costs more than most conversions. Without surrogates a conversion
        // leaves nothing pending for the next one, so one stateless converter serves the thread.
        thread_local QStringEncoder shared("GBK", QStringConverter::Flag::Stateless);
        Q_ASSERT(shared.isValid());
        return shared.encode(text);
    }
    // GBK's one single-byte extension over GB2312 is the euro sign at 0x80; ICU's "GBK" agrees.
    QStringEncoder encoder("GBK", QStringConverter::Flag::Default);
    Q_ASSERT(encoder.isValid());
    return encoder.encode(text);
}

QString decode(const QByteArray& bytes)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    QStringDecoder decoder("GBK", QStringConverter::Flag::Default);
    Q_ASSERT(decoder.isValid());
    return decoder.decode(bytes);
}

} // namespace Gbk
