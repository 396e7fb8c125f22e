#include "guests/PinyinKeys.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;

namespace PinyinKeys {

namespace {

// One transliterator and the syllables of every character seen so far: a name is looked up
// character by character, so 2,000 names cost one engine call per distinct character.
struct Transliteration
{
    QMutex mutex;
    std::unique_ptr<icu::Transliterator> transliterator;
    bool failed = false;
    QHash<char16_t, QString> syllableOf;
    std::atomic<bool> ready = false;

    // Holding the mutex.
    icu::Transliterator* engine()
    {
        if (!transliterator && !failed) {
            UErrorCode status = U_ZERO_ERROR;
            transliterator.reset(icu::Transliterator::createInstance(
                "Han-Latin/Names; Latin-ASCII; Lower", UTRANS_FORWARD, status));
            if (U_FAILURE(status))
                transliterator.reset();
            // Without the engine's data names are still found by their characters.
            failed = !transliterator;
            ready = true;
        }
        return transliterator.get();
    }

    // Holding the mutex: the syllable of one character, empty for blanks and punctuation.
    QString syllable(char16_t character)
    {
        const auto known = syllableOf.constFind(character);
        if (known != syllableOf.cend())
            return *known;
        QString text = QString(QChar(character));
        if (icu::Transliterator* engine = this->engine()) {
            icu::UnicodeString unicode(static_cast<UChar>(character));
            engine->transliterate(unicode);
            text = QString::fromUtf16(reinterpret_cast<const char16_t*>(unicode.getBuffer()),
                                      unicode.length());
        }
        QString letters;
        for (QChar c : text.toLower()) {
            if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
                letters += c;
        }
        syllableOf.insert(character, letters);
        return letters;
    }
};

Transliteration& transliteration()
{
    static Transliteration instance;
    return instance;
}

bool isLatinLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

} // namespace

QString Syllables(const QString& name)
{
    Transliteration& t = transliteration();
    QMutexLocker lock(&t.mutex);
    QStringList syllables;
    QString word; // a run of Latin letters is one syllable ("Tom")
    const auto endWord = [&] {
        if (!word.isEmpty())
            syllables << word.toLower();
        word.clear();
    };
    for (QChar c : name) {
        if (isLatinLetter(c)) {
            word += c;
            continue;
        }
        endWord();
        if (c.isSurrogate())
            continue;
        const QString syllable = t.syllable(c.unicode());
        if (!syllable.isEmpty())
            syllables << syllable;
    }
    endWord();
    return syllables.join(u' ');
}

QString Initials(const QString& name)
{
    QString initials;
    for (const QString& syllable : Syllables(name).split(u' ', Qt::SkipEmptyParts))
        initials += syllable.front();
    return initials;
}

void WarmUp()
{
    Transliteration& t = transliteration();
    QMutexLocker lock(&t.mutex);
    t.engine();
}

bool Ready()
{
    return transliteration().ready;
}

} // namespace PinyinKeys
