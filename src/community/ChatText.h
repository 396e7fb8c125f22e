#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The text rules of the chat, apart from any window: face codes, the message text of IM_TALK,
// the entries of the online list and the font of a message. Whatever another member sends is
// read here, and nothing they send stops the reading: a field that makes no sense falls back
// to its default.
namespace ChatText {

inline constexpr int FaceCount = 18;
inline constexpr int AvatarCount = 20; // avatars 0..19 a member can choose
inline constexpr int DefaultFontSize = 9;
inline const QString DefaultFontName = QStringLiteral("宋体");
// Between the lines of a message.
inline const QString LineSeparator = QStringLiteral("/enter");

// ":" and the face's character; any number outside 0..16 gives ":;".
QString FaceCode(int face);
// The face of a code character; any other character gives 17.
int FaceIndex(QChar code);
bool IsFaceChar(QChar c);

// One piece of a shown line: text, or a face (face >= 0, text empty).
struct Piece
{
    QString text;
    int face = -1;
    bool operator==(const Piece&) const = default;
};

// A line as it is shown: the text up to each ":" that starts a face code, then the face. The
// first ":" that is not part of a code (or stands last) ends the recognition, so the rest of
// the line is text.
QList<Piece> ContentPieces(const QString& line);

// The lines of a message (cnt split at every "/enter").
QStringList MessageLines(const QString& content);

// One member of IM_ONLINE_LIST_RESP: "user|avatar|nickname|region".
struct OnlineEntry
{
    QString userName;
    int avatar = 0;
    QString nickname;
    QString region;
};
// A missing, non-numeric or out-of-range avatar is avatar 0; missing fields are empty.
OnlineEntry ParseOnlineEntry(const QString& value);

// An avatar number 0..19, or nullopt for anything else (empty, "-1", "abc", "20").
std::optional<int> AvatarNumber(const QString& text);

// The font a message is shown in, from IM_TALK's font, font_size, color and style.
struct TalkFont
{
    QFont font;
    QColor colour;
};
// font_size that is not a number from 1 to 72 gives 9 pt; a colour that is not a number, or
// a system colour (negative), or above 0xFFFFFF gives black; style characters 1..4 ("1" or
// not) set bold, italic, underline and strike-out, and missing characters set nothing.
TalkFont ReadTalkFont(const QString& name, const QString& size, const QString& colour,
                      const QString& style);

// What IM_TALK carries for a font: the colour as the toolkit's value (red in the low byte,
// then green, then blue) in decimal, and the style as four "1"/"0" characters.
QString ColourValue(const QColor& colour);
QString StyleText(const QFont& font);

} // namespace ChatText
