/*
 * Text helpers for URL encoding and MD5 of the GBK bytes of a string, upper-case hex, repeated
 * replacement, and the current date and time as text. Md5Text chains Gbk::encode, Md5Hex and
 * HexOf, so its digest covers the GBK bytes rather than the UTF-16 text.
 */
#include "base/TextHelpers.h"

#include "base/Gbk.h"

#include <QCryptographicHash>
#include <QDate>
#include <QTime>

QString UrlEncode(const QString& text, bool spaceAsPlus)
{
    static const char digits[] = "0123456789ABCDEF";
    const QByteArray bytes = Gbk::encode(text);
    QByteArray out;
    // The worst case is every byte becoming three characters "%XX".
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        // Unsigned, so bytes above 0x7F become 128 to 255; a negative char would index digits out
        // of range. Example: 0xC4 gives digits[12] and digits[4], so "%C4".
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
    // The output holds only ASCII, so Latin-1 conversion loses nothing.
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
    // Each pass searches from the start again. Example: "aabb" with search "ab" and an empty
    // replacement becomes "ab" and then "".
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
