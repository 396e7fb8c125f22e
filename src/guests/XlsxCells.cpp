#include "guests/XlsxCells.h"

#include <QDateTime>
#include <QHash>
#include <QTimeZone>
#include <QXmlStreamReader>

#include <cmath>

using namespace Qt::StringLiterals;

namespace XlsxCells {

namespace {

// The built-in number formats that show dates or times (Chinese and Japanese ones included).
bool isBuiltInDateFormat(int id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
           (id >= 50 && id <= 58);
}

// A format code shows a date when, outside quoted text, escaped characters and colours, it has
// a day, month, year, hour or second: "yyyy/m/d", "[$-804]yyyy\"年\"m\"月\"d\"日\"", "[h]:mm".
bool isDateFormatCode(const QString& code)
{
    bool quoted = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i).toLower();
        if (c == u'"') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i; // the next character is shown as it is, or is a width
        } else if (c == u'[') {
            const qsizetype end = code.indexOf(u']', i);
            const QString inside = code.mid(i + 1, end - i - 1).toLower();
            if (!inside.isEmpty() && inside.count(inside.front()) == inside.size() &&
                QStringView(u"hms").contains(inside.front()))
                return true; // elapsed time: [h], [mm], [ss]
            if (end < 0)
                return false;
            i = end;
        } else if (QStringView(u"dmyhs").contains(c)) {
            return true;
        }
    }
    return false;
}

// A number as a person reads it: whole numbers in digits (no exponent, no ".0"), others with up
// to 15 significant digits.
QString numberText(const QString& stored)
{
    bool ok = false;
    const double value = stored.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return stored;
    if (std::floor(value) == value && std::fabs(value) < 1e21)
        return QString::number(value, 'f', 0);
    return QString::number(value, 'g', 15);
}

// An ISO 8601 date of a "d" cell as a date text.
QString isoDateText(const QString& stored)
{
    const QDateTime moment = QDateTime::fromString(stored.trimmed(), Qt::ISODateWithMs);
    if (!moment.isValid())
        return stored;
    return moment.time() == QTime(0, 0) ? moment.date().toString(u"yyyy-MM-dd"_s)
                                        : moment.toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

} // namespace

QString RichText(QXmlStreamReader& xml)
{
    // The element's name is copied: the reader's own text moves on with every token.
    const QString end = xml.name().toString();
    QString text;
    int phonetic = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == u"rPh")
                ++phonetic;
            else if (xml.name() == u"t" && phonetic == 0)
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (token == QXmlStreamReader::EndElement) {
            if (xml.name() == u"rPh")
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    return text;
}

std::optional<QString> Value(QXmlStreamReader& xml, const Context& context)
{
    const QString type = xml.attributes().value(u"t"_s).toString();
    const int style = xml.attributes().value(u"s"_s).toInt();
    QString raw;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == u"v")
                raw = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            else if (xml.name() == u"is")
                raw = RichText(xml);
            else
                xml.skipCurrentElement();
        } else if (token == QXmlStreamReader::EndElement && xml.name() == u"c") {
            break;
        }
    }
    if (type == u"s" && raw.trimmed().isEmpty())
        return QString(); // a styled empty cell
    if (type == u"s") {
        bool ok = false;
        const int index = raw.trimmed().toInt(&ok);
        if (!ok || index < 0 || index >= context.strings.size())
            return std::nullopt;
        return context.strings.at(index);
    }
    if (type == u"b")
        return raw.trimmed() == u"1" || raw.trimmed() == u"true" ? u"TRUE"_s : u"FALSE"_s;
    if (type == u"d")
        return isoDateText(raw);
    if (!type.isEmpty() && type != u"n")
        return raw; // "str" (a formula's text), "inlineStr", "e" (an error such as #N/A)
    if (raw.trimmed().isEmpty())
        return QString();
    bool isNumber = false;
    const double serial = raw.trimmed().toDouble(&isNumber);
    if (isNumber && context.dateStyles.value(style) && serial >= 0 && serial < 2958466)
        return DateText(serial, context.date1904);
    return numberText(raw);
}

QList<bool> DateStyles(const QByteArray& stylesPart)
{
    QHash<int, bool> customFormats;
    QList<bool> dateStyles;
    QXmlStreamReader xml(stylesPart);
    bool inCellStyles = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == u"cellXfs")
            inCellStyles = false;
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == u"numFmt") {
            customFormats.insert(attributes.value(u"numFmtId"_s).toInt(),
                                 isDateFormatCode(attributes.value(u"formatCode"_s).toString()));
        } else if (xml.name() == u"cellXfs") {
            inCellStyles = true;
        } else if (xml.name() == u"xf" && inCellStyles) {
            const int format = attributes.value(u"numFmtId"_s).toInt();
            dateStyles.append(customFormats.contains(format) ? customFormats.value(format)
                                                             : isBuiltInDateFormat(format));
        }
    }
    // A styles part that cannot be read only costs the dates their look.
    return xml.hasError() ? QList<bool>() : dateStyles;
}

QString DateText(double serial, bool date1904)
{
    // Day 1 is 1900-01-01, and day 60 the 29th of February 1900 that never was; a 1904
    // workbook counts from 1904-01-01 as day 0.
    QDate start = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    if (!date1904 && serial < 61)
        start = QDate(1899, 12, 31);
    const double days = std::floor(serial);
    const int seconds = int(std::lround((serial - days) * 86400.0));
    const QDateTime moment =
        QDateTime(start.addDays(qint64(days)), QTime(0, 0), QTimeZone::utc()).addSecs(seconds);
    if (serial < 1 && !date1904)
        return moment.time().toString(u"HH:mm:ss"_s);
    return moment.time() == QTime(0, 0) ? moment.date().toString(u"yyyy-MM-dd"_s)
                                        : moment.toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

} // namespace XlsxCells
