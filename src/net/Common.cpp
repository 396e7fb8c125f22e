/*
 * Small shared helpers: percent-encoding and MD5 digests over GBK bytes, repeated substring
 * replacement, date and time stamps, the host's local IPv4 address, and a debug log that forwards
 * text to whichever sink was last installed. One mutex guards the sink, so DebugLog and
 * SetDebugSink can be called from any thread.
 */
#include "Common.h"

#include "Gbk.h"

#include <QCryptographicHash>
#include <QDate>
#include <QHostInfo>
#include <QMutex>
#include <QNetworkInterface>
#include <QTime>

QString UrlEncode(const QString& text, bool spaceAsPlus)
{
    static const char digits[] = "0123456789ABCDEF";
    // Text becomes GBK bytes first, so a Chinese character yields two escaped bytes (a lead byte
    // 0xC4 gives "%C4"). Only ASCII letters, digits, '-', '.' and '_' pass through unchanged.
    const QByteArray bytes = Gbk::encode(text);
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        const bool kept = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                          (b >= '0' && b <= '9') || b == '-' || b == '.' || b == '_';
        if (kept) {
            out += c;
        } else if (b == ' ') {
            out += spaceAsPlus ? "+" : "%20";
        } else {
            out += '%';
            out += digits[b >> 4];
            out += digits[b & 0x0F];
        }
    }
    return QString::fromLatin1(out);
}

QString HexOf(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QString Md5Hex(const QByteArray& bytes)
{
    return HexOf(QCryptographicHash::hash(bytes, QCryptographicHash::Md5));
}

QString Md5Text(const QString& text)
{
    return Md5Hex(Gbk::encode(text));
}

QString ReplaceAll(const QString& text, const QString& search, const QString& replacement)
{
    if (search.isEmpty())
        return text;
    QString result = text;
    // A replacement that holds the search text would never finish; one pass is all it gets.
    if (replacement.contains(search))
        return result.replace(search, replacement);
    // Each search starts again from the beginning, so text that a replacement forms is replaced as
    // well: "aaa" with "aa"→"a" gives "aa", then "a".
    for (qsizetype at = result.indexOf(search); at >= 0; at = result.indexOf(search))
        result.replace(at, search.size(), replacement);
    return result;
}

QString TodayText()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

QString NowTimeText()
{
    return QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
}

namespace {

QString firstIpv4(const QList<QHostAddress>& addresses, bool skipLoopback)
{
    for (const QHostAddress& address : addresses) {
        if (address.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        if (skipLoopback && address.isLoopback())
            continue;
        return address.toString();
    }
    return QString();
}

} // namespace

QString LocalIpOf(const QList<QHostAddress>& addresses)
{
    // A non-loopback IPv4 address is preferred. The loopback address is taken only when no other
    // exists, and the fixed error text is returned when there is no IPv4 address at all.
    QString ip = firstIpv4(addresses, true);
    if (ip.isEmpty())
        ip = firstIpv4(addresses, false);
    return ip.isEmpty() ? QStringLiteral("getHostName failed") : ip;
}

// Read from the interfaces, once: a host-name lookup could hold the GUI thread for seconds.
QString GetLocalIp()
{
    static const QString ip = LocalIpOf(QNetworkInterface::allAddresses());
    return ip;
}

namespace {
QMutex sinkMutex;
DebugSink debugSink;
} // namespace

void DebugLog(const QString& text)
{
    // The sink is called while the lock is held, and QMutex is not recursive, so the sink must not
    // call DebugLog or SetDebugSink itself.
    QMutexLocker lock(&sinkMutex);
    if (debugSink)
        debugSink(text);
}

void SetDebugSink(DebugSink sink)
{
    QMutexLocker lock(&sinkMutex);
    debugSink = std::move(sink);
}
