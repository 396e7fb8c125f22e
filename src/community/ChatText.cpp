/*
 * Parses and formats the chat's wire text without any widget. ContentPieces splits a line into
 * text and face pieces using the face-code helpers. ReadTalkFont turns IM_TALK's four font fields
 * into a font and colour, and ColourValue and StyleText produce those fields again.
 */
#include "community/ChatText.h"

using namespace Qt::StringLiterals;

namespace ChatText {

namespace {

// The second characters of the codes, in face order (":~" is face 0, ":;" face 17).
const QString FaceChars = u"~!@#$%^&*()_+{}[];"_s;

// Largest accepted font_size; 0, negatives and anything above 72 fall back to DefaultFontSize.
constexpr int MaxFontSize = 72;

} // namespace

QString FaceCode(int face)
{
    // Face 17 and every out-of-range number end up at index 17, the last character; for example
    // FaceCode(3) is ":#" and FaceCode(40) is ":;".
    if (face < 0 || face > 16)
        face = 17;
    return u":"_s + FaceChars.at(face);
}

int FaceIndex(QChar code)
{
    const qsizetype index = FaceChars.indexOf(code);
    return index < 0 ? 17 : int(index);
}

bool IsFaceChar(QChar c)
{
    return FaceChars.contains(c);
}

// Trace of "hi:~x:a": the first colon is followed by a face character, giving "hi" and face 0, and
// from moves to 4. The next colon is followed by "a", so "x:a" is appended whole and the loop
// ends.
QList<Piece> ContentPieces(const QString& line)
{
    QList<Piece> pieces;
    qsizetype from = 0;
    for (;;) {
        const qsizetype colon = line.indexOf(u':', from);
        if (colon < 0 || colon + 1 >= line.size() || !IsFaceChar(line.at(colon + 1))) {
            // An empty line still yields one empty text piece. A line ending right after a code
            // such as ":~" gets no empty trailing piece.
            if (from < line.size() || pieces.isEmpty())
                pieces.append(Piece{line.mid(from), -1});
            return pieces;
        }
        if (colon > from)
            pieces.append(Piece{line.mid(from, colon - from), -1});
        pieces.append(Piece{QString(), FaceIndex(line.at(colon + 1))});
        from = colon + 2;
    }
}

QStringList MessageLines(const QString& content)
{
    return content.split(LineSeparator);
}

std::optional<int> AvatarNumber(const QString& text)
{
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    if (!ok || number < 0 || number >= AvatarCount)
        return std::nullopt;
    return number;
}

OnlineEntry ParseOnlineEntry(const QString& value)
{
    const QStringList fields = value.split(u'|');
    OnlineEntry entry;
    entry.userName = fields.value(0);
    entry.avatar = AvatarNumber(fields.value(1)).value_or(0);
    entry.nickname = fields.value(2);
    entry.region = fields.value(3);
    return entry;
}

TalkFont ReadTalkFont(const QString& name, const QString& size, const QString& colour,
                      const QString& style)
{
    TalkFont result;
    // The default family is listed second as well, so an unknown font name still falls back to it.
    result.font.setFamilies({name.isEmpty() ? DefaultFontName : name, DefaultFontName});
    bool ok = false;
    const int points = size.toInt(&ok);
    result.font.setPointSize(ok && points > 0 && points <= MaxFontSize ? points : DefaultFontSize);
    const qlonglong value = colour.toLongLong(&ok);
    if (ok && value >= 0 && value <= 0xFFFFFF)
        result.colour = QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int(value >> 16));
    else
        result.colour = Qt::black;
    auto styleBit = [&style](int index) { return style.size() > index && style.at(index) == u'1'; };
    result.font.setBold(styleBit(0));
    result.font.setItalic(styleBit(1));
    result.font.setUnderline(styleBit(2));
    result.font.setStrikeOut(styleBit(3));
    return result;
}

QString ColourValue(const QColor& colour)
{
    return QString::number(colour.red() | (colour.green() << 8) | (colour.blue() << 16));
}

QString StyleText(const QFont& font)
{
    QString text;
    for (const bool on : {font.bold(), font.italic(), font.underline(), font.strikeOut()})
        text += on ? u'1' : u'0';
    return text;
}

} // namespace ChatText
