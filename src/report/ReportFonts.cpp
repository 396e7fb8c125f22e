#include "report/ReportFonts.h"

#include "report/PrintFaces.h"

#include <QFontDatabase>

using namespace Qt::StringLiterals;

namespace {

QString chooseFamily(bool serif)
{
    const QStringList installed = QFontDatabase::families();
    const QStringList preferred = serif ? QStringList{u"Noto Serif CJK SC"_s, u"Noto Sans CJK SC"_s}
                                        : QStringList{u"Noto Sans CJK SC"_s};
    for (const QString& family : preferred) {
        if (installed.contains(family))
            return family;
    }
    const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    if (!chinese.isEmpty())
        return chinese.first();
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

} // namespace

QString ReportFontFamily(bool serif)
{
    // The font database is fixed for the run, so the choice is made once per face.
    static const QString sans = chooseFamily(false);
    static const QString serifFamily = chooseFamily(true);
    return serif ? serifFamily : sans;
}

QFont ToQFont(const ReportFont& font)
{
    // Printouts paint with the face's radical-free copy, so their PDF text reads back exactly.
    QFont qfont(
        PrintableFamily(font.family.isEmpty() ? ReportFontFamily(font.serif) : font.family));
    qfont.setPointSizeF(font.pointSize);
    qfont.setBold(font.bold);
    qfont.setItalic(font.italic);
    return qfont;
}
