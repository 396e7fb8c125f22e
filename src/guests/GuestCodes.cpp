/*
 * Holds the fixed code tables for side, relation and attendance, and converts between a stored
 * integer code and its display text in both directions. Lookups by code go through textOf, which
 * scans a table and yields an empty string for a code it lacks. A column value is first parsed by
 * codeOf, so NULL or non-numeric text reads as no code. Reading text back goes through readCode,
 * which tries each choice's text and digits, then a lower-cased dictionary of extra words. Tables
 * and dictionaries are function-local statics built once on first use.
 */
#include "guests/GuestCodes.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace GuestCodes {

namespace {

// Returns the first choice whose code matches; the scan follows list order, so code 5 in
// Relations() is found at the third entry.
QString textOf(const QList<Choice>& choices, int code)
{
    for (const Choice& choice : choices) {
        if (choice.code == code)
            return choice.text;
    }
    return {};
}

std::optional<int> codeOf(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    bool ok = false;
    // Going through toString and trimmed lets the integer 3 and the text " 3 " both read as code
    // 3, while "abc" fails toInt and gives no code.
    const int code = value.toString().trimmed().toInt(&ok);
    return ok ? std::optional<int>(code) : std::nullopt;
}

QString textOf(const QList<Choice>& choices, const QVariant& value)
{
    const std::optional<int> code = codeOf(value);
    return code ? textOf(choices, *code) : QString();
}

// Reads text as one of the choices, its code, or one of the extra words (lower case).
std::optional<int> readCode(const QList<Choice>& choices, const QHash<QString, int>& words,
                            const QString& text)
{
    const QString trimmed = text.trimmed();
    // Blank text is not an error: it reads as 0, the "not chosen" code that no table holds, so the
    // caller gets a value rather than nullopt.
    if (trimmed.isEmpty())
        return 0;
    for (const Choice& choice : choices) {
        // The match is exact and case-sensitive, and digits count only for codes the table holds:
        // "7" against Relations falls through to the word lookup and, with no word matching,
        // yields nullopt.
        if (choice.text == trimmed || QString::number(choice.code) == trimmed)
            return choice.code;
    }
    // Only the dictionary lookup ignores case: "Groom" becomes "groom" and finds 1, so every
    // dictionary key must be stored lower case.
    const auto word = words.constFind(trimmed.toLower());
    if (word != words.constEnd())
        return *word;
    return std::nullopt;
}

} // namespace

const QList<Choice>& Sides()
{
    static const QList<Choice> sides = {{1, u"新郎"_s}, {2, u"新娘"_s}, {9, u"其他"_s}};
    return sides;
}

const QList<Choice>& Relations()
{
    // Kept in editor order rather than code order, so a list position must come from IndexOf, not
    // from the code.
    static const QList<Choice> relations = {{1, u"父母"_s}, {2, u"亲戚"_s}, {5, u"朋友"_s},
                                            {3, u"同学"_s}, {4, u"同事"_s}, {9, u"其他"_s}};
    return relations;
}

const QList<Choice>& Attendances()
{
    static const QList<Choice> attendances = {
        {1, u"赴约"_s}, {2, u"待定"_s}, {3, u"有事不能参加"_s}};
    return attendances;
}

QString SideText(int code)
{
    return textOf(Sides(), code);
}

QString RelationText(int code)
{
    return textOf(Relations(), code);
}

QString AttendanceText(int code)
{
    return textOf(Attendances(), code);
}

QString SideText(const QVariant& value)
{
    return textOf(Sides(), value);
}

QString RelationText(const QVariant& value)
{
    return textOf(Relations(), value);
}

QString AttendanceText(const QVariant& value)
{
    return textOf(Attendances(), value);
}

QString RelationPrintText(const QVariant& value)
{
    const std::optional<int> code = codeOf(value);
    // Codes 1 to 5 print their own text; 9, 0, NULL and any unknown number all print 其他, so a
    // printed row never shows an empty relation.
    if (code && *code >= 1 && *code <= 5)
        return RelationText(*code);
    return u"其他"_s;
}

QString AttendancePrintText(const QVariant& value)
{
    return AttendanceText(value);
}

QString LedgerSidePrintText(const QVariant& value)
{
    const std::optional<int> code = codeOf(value);
    // Only 1 and 2 print; 9 prints an empty cell, the same as an unset side.
    if (code && (*code == 1 || *code == 2))
        return SideText(*code);
    return {};
}

int IndexOf(const QList<Choice>& choices, int code)
{
    for (qsizetype i = 0; i < choices.size(); ++i) {
        if (choices.at(i).code == code)
            return int(i);
    }
    return -1;
}

std::optional<int> SideFromText(const QString& text)
{
    // The aliases 男方 and 女方 reach the same codes as the table texts 新郎 and 新娘.
    static const QHash<QString, int> words = {
        {u"groom"_s, 1}, {u"bride"_s, 2}, {u"other"_s, 9}, {u"男方"_s, 1}, {u"女方"_s, 2}};
    return readCode(Sides(), words, text);
}

std::optional<int> RelationFromText(const QString& text)
{
    static const QHash<QString, int> words = {
        {u"parent"_s, 1}, {u"parents"_s, 1},   {u"relative"_s, 2},  {u"relatives"_s, 2},
        {u"family"_s, 2}, {u"classmate"_s, 3}, {u"colleague"_s, 4}, {u"coworker"_s, 4},
        {u"friend"_s, 5}, {u"friends"_s, 5},   {u"other"_s, 9},     {u"亲属"_s, 2},
        {u"同学"_s, 3},   {u"朋友"_s, 5}};
    return readCode(Relations(), words, text);
}

std::optional<int> AttendanceFromText(const QString& text)
{
    static const QHash<QString, int> words = {
        {u"yes"_s, 1},       {u"coming"_s, 1},   {u"attending"_s, 1}, {u"maybe"_s, 2},
        {u"undecided"_s, 2}, {u"no"_s, 3},       {u"declined"_s, 3},  {u"参加"_s, 1},
        {u"不参加"_s, 3},    {u"不能参加"_s, 3}, {u"是"_s, 1},        {u"否"_s, 3},
        {u"true"_s, 1},      {u"false"_s, 3}};
    return readCode(Attendances(), words, text);
}

} // namespace GuestCodes
