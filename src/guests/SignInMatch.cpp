/*
 * Builds search keys for each party once, then matches every typed query against them. The
 * constructor stores each party's names in lower case with the head's first, its pinyin initials
 * and blank-free syllables when pinyin is on, and its telephones as digits only. match() first
 * tries the text as a scanned link and compares only tokens. Otherwise it strips blanks from the
 * text and lowers it, notes whether it is all digits or all Latin letters, and asks rank() about
 * each party. Parties that match through their head come first, then those that match through a
 * companion.
 */
#include "guests/SignInMatch.h"

#include "guests/PinyinKeys.h"

#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString digitsOf(const QString& text)
{
    QString digits;
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits += c;
    }
    return digits;
}

bool allOf(const QString& text, bool (*accept)(QChar))
{
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), accept);
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isLatin(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// A telephone is found by its last digits; fewer than four match too many numbers to help.
constexpr qsizetype kPhoneDigits = 4;

} // namespace

SignInIndex::SignInIndex(const QList<SignInParty>& parties, bool withPinyin)
    : m_withPinyin(withPinyin)
{
    m_keys.reserve(size_t(parties.size()));
    for (const SignInParty& party : parties) {
        Keys keys;
        keys.token = party.token;
        // The head goes first so that row 0 of names is always the head, which rank() uses to tell
        // rank 0 from rank 1; initials and syllables follow the same row order, but only when
        // withPinyin is set.
        for (const QString& name : QStringList{party.name} + party.companions) {
            keys.names << name.toLower();
            if (withPinyin) {
                const QString syllables = PinyinKeys::Syllables(name);
                keys.syllables << QString(syllables).remove(u' ');
                keys.initials << PinyinKeys::Initials(name);
            }
        }
        for (const QString& phone : party.phones) {
            const QString digits = digitsOf(phone);
            // A telephone with no digits at all adds no key.
            if (!digits.isEmpty())
                keys.phones << digits;
        }
        m_keys.push_back(std::move(keys));
    }
}

std::optional<QString> SignInIndex::ScannedToken(const QString& text)
{
    // Token characters exclude "/", so the match can only start at the last "/i/" before the end;
    // one trailing slash is allowed, so "…/i/ab_9/" gives "ab_9".
    static const QRegularExpression link(u"/i/([A-Za-z0-9_-]+)/?$"_s);
    const QRegularExpressionMatch found = link.match(text.trimmed());
    if (!found.hasMatch())
        return std::nullopt;
    return found.captured(1);
}

std::optional<int> SignInIndex::rank(const Keys& keys, const QString& query, bool digits,
                                     bool latin) const
{
    if (digits) {
        for (const QString& phone : keys.phones) {
            // Any row's telephone ranks the party as its head would; a query of fewer than four
            // digits skips the telephones but is still tested against the names.
            if (query.size() >= kPhoneDigits && phone.endsWith(query))
                return 0;
        }
    }
    for (qsizetype row = 0; row < keys.names.size(); ++row) {
        const int rowRank = row == 0 ? 0 : 1;
        if (keys.names.at(row).contains(query))
            return rowRank;
        // Names match anywhere inside them, but pinyin only at its start, and only for an
        // all-Latin query: "zw" or "zhangw" finds 张伟, while "wei" finds him only by name text.
        if (latin && m_withPinyin &&
            (keys.initials.at(row).startsWith(query) || keys.syllables.at(row).startsWith(query)))
            return rowRank;
    }
    return std::nullopt;
}

QList<int> SignInIndex::match(const QString& text) const
{
    QList<int> found;
    // A scanned link never falls through to name or telephone matching, even with no party holding
    // the token; a party with an empty token never matches.
    if (const auto token = ScannedToken(text)) {
        for (size_t i = 0; i < m_keys.size(); ++i) {
            if (!m_keys[i].token.isEmpty() && m_keys[i].token == *token)
                found << int(i);
        }
        return found;
    }
    const QString query = text.trimmed().toLower().remove(u' ');
    if (query.isEmpty())
        return found;
    const bool digits = allOf(query, isDigit);
    const bool latin = allOf(query, isLatin);
    QList<int> companionsOnly;
    for (size_t i = 0; i < m_keys.size(); ++i) {
        const auto rowRank = rank(m_keys[i], query, digits, latin);
        if (!rowRank)
            continue;
        (*rowRank == 0 ? found : companionsOnly) << int(i);
    }
    return found + companionsOnly;
}
