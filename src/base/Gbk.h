#pragma once

#include <QByteArray>
#include <QString>

// Text that is stored, exchanged, hashed or URL-encoded travels as code page 936 (GBK) bytes;
// inside the program it is QString. This is the one place that converts between the two.
namespace Gbk {

// Encodes text as GBK bytes. A character GBK cannot hold becomes "?".
QByteArray encode(const QString& text);

// Decodes GBK bytes. An invalid byte sequence becomes U+FFFD.
QString decode(const QByteArray& bytes);

} // namespace Gbk
