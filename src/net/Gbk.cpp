#include "Gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace Gbk {

QByteArray encode(const QString& text)
{
    // GBK's one single-byte extension over GB2312 is the euro sign at 0x80; ICU's "GBK" agrees.
    QStringEncoder encoder("GBK", QStringConverter::Flag::Default);
    Q_ASSERT(encoder.isValid());
    return encoder.encode(text);
}

QString decode(const QByteArray& bytes)
{
    QStringDecoder decoder("GBK", QStringConverter::Flag::Default);
    Q_ASSERT(decoder.isValid());
    return decoder.decode(bytes);
}

} // namespace Gbk
