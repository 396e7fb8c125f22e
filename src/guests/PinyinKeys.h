#pragma once

#include <QString>

// Pinyin of names for searching by what a person types on a Latin keyboard: 张伟 reads
// "zhang wei", its initials "zw". Han characters go through ICU's Han-Latin transliterator in
// its names variant (so 曾 is "zeng", 单 "shan"), tones and other marks are dropped, Latin
// letters stay as they are in lower case. Safe to call from any thread.
namespace PinyinKeys {

// The syllables of name in lower-case ASCII, one blank between them ("zhang wei").
QString Syllables(const QString& name);

// The first letter of every syllable ("zw" for 张伟, "tl" for "Tom 李").
QString Initials(const QString& name);

// Makes the transliterator, which takes the engine seconds to build from its rules, so that a
// window can do this off the GUI thread before the first name is asked for.
void WarmUp();

// Whether the transliterator is made (WarmUp or a first name has run).
bool Ready();

} // namespace PinyinKeys
