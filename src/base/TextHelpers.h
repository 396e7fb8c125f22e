#pragma once

#include <QByteArray>
#include <QString>

// Byte-wise URL encoding of the GBK form of text: A-Z a-z 0-9 - . _ are kept, a blank becomes
// "+" when spaceAsPlus is set and "%20" otherwise, every other byte becomes %XX (upper case).
QString UrlEncode(const QString& text, bool spaceAsPlus);

// Two upper-case hexadecimal digits per byte.
QString HexOf(const QByteArray& bytes);

// MD5 (RFC 1321) of the GBK bytes of text, as 32 upper-case hexadecimal digits.
QString Md5Text(const QString& text);

// MD5 of raw bytes, as 32 upper-case hexadecimal digits.
QString Md5Hex(const QByteArray& bytes);

// Replaces the first occurrence of search again and again until none is left, so a pair that a
// removal forms is removed as well. An empty search leaves the text alone.
QString ReplaceAll(const QString& text, const QString& search, const QString& replacement);

// The current date as "yyyy-MM-dd" and the current time as "hh:mm:ss".
QString TodayText();
QString NowTimeText();
