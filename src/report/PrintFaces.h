#pragma once

#include <QByteArray>
#include <QString>

class QRawFont;

// Chinese fonts map the Kangxi radicals and the simplified radicals (⼩ U+2F29, ⻚ U+2EDA) to
// the very glyph of the character they look like (小 U+5C0F, 页 U+9875). A PDF writer that
// names each embedded glyph by the lowest character mapping to it then writes the radical into
// the file's text, so "小孩" cannot be found or copied from the printout. Printouts therefore
// use a copy of their face whose character map leaves out every radical that shares its glyph
// with another character: same outlines, metrics and PostScript name, a family name of its own.

// The copy of `face` as a stand-alone OpenType font named `family`; empty when the face has
// no character map this understands or no radical to leave out.
QByteArray FaceWithoutSharedRadicals(const QRawFont& face, const QString& family);

// The family to paint `family` with on paper: its radical-free copy, registered with the
// application's fonts the first time it is asked for (weight by weight), or `family` itself
// when no copy is needed or can be made.
QString PrintableFamily(const QString& family);
