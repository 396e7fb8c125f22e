// velamo-paint: draws every picture of the program and writes the arrival sound into the
// folder given as its argument; with --icons it draws the application icon as an icon theme
// tree instead (for installation). Run by the build with QT_QPA_PLATFORM=offscreen.
#include "Drawings.h"

#include <QDir>
#include <QGuiApplication>
#include <QTextStream>

namespace {

void DrawAll(Paint::Writer& out)
{
    Paint::DrawBackgrounds(out);
    Paint::DrawFeatures(out);
    Paint::DrawEars(out);
    Paint::DrawAppIcons(out);
    Paint::DrawSmallPictures(out);
    Paint::DrawWizard(out);
    Paint::DrawFaces(out);
    Paint::DrawAvatars(out);
    Paint::DrawSeating(out);
    out.file(QStringLiteral("msg.wav"), Paint::ChimeWav());
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = QGuiApplication::arguments();
    const bool iconTheme = args.size() == 4 && args.at(1) == QStringLiteral("--icons");
    if (args.size() != 2 && !iconTheme) {
        err << "usage: velamo-paint OUTPUT_DIR\n"
               "       velamo-paint --icons ICON_NAME THEME_DIR\n";
        return 2;
    }
    const QString outputDir = args.last();
    if (!QDir().mkpath(outputDir)) {
        err << "velamo-paint: cannot create " << outputDir << '\n';
        return 1;
    }

    Paint::Writer out(outputDir);
    if (iconTheme)
        Paint::DrawIconTheme(out, args.at(2));
    else
        DrawAll(out);

    if (!out.failures().isEmpty()) {
        err << "velamo-paint: could not write " << out.failures().join(QStringLiteral(", "))
            << '\n';
        return 1;
    }
    return 0;
}
