#pragma once

#include "guests/SignInDesk.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Finds parties by what the desk types, at every keystroke:
// - part of a name of any of the party's rows ("伟", "张伟的");
// - pinyin initials or the start of the pinyin ("zw", "zhangw" for 张伟);
// - the last digits of a telephone (four or more: "5678");
// - a scanned invitation link, text ending in "/i/TOKEN": the one party with that token.
// Parties whose head matches come before those found by a companion; the rest keeps the list's
// order.
class SignInIndex
{
public:
    // withPinyin false leaves out the pinyin keys (while the transliterator is still being made).
    explicit SignInIndex(const QList<SignInParty>& parties, bool withPinyin = true);

    // Positions in the parties given, best first; empty for blank text or no match.
    QList<int> match(const QString& query) const;

    // The token of a scanned link: what follows the last "/i/" of text, letters, digits, "-" and
    // "_" only; none when text is no such link.
    static std::optional<QString> ScannedToken(const QString& text);

    bool hasPinyin() const { return m_withPinyin; }

private:
    struct Keys
    {
        QStringList names;     // lower case, the head's first
        QStringList initials;  // per row
        QStringList syllables; // per row, without blanks ("zhangwei")
        QStringList phones;    // digits only
        QString token;
    };

    // 0 the head matches, 1 a companion matches; none.
    std::optional<int> rank(const Keys& keys, const QString& query, bool digits, bool latin) const;

    std::vector<Keys> m_keys;
    bool m_withPinyin;
};
