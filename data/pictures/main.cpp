// velamo-paint: draws every picture of the program and writes the arrival sound into the
// folder given as its argument. Run by the build with QT_QPA_PLATFORM=offscreen.
#include "Drawings.h"

#include <QDir>
#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() != 2) {
        err << "usage: velamo-paint OUTPUT_DIR\n";
        return 2;
    }
    if (!QDir().mkpath(args.at(1))) {
        err << "velamo-paint: cannot create " << args.at(1) << '\n';
        return 1;
    }

    Paint::Writer out(args.at(1));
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

    if (!out.failures().isEmpty()) {
        err << "velamo-paint: could not write " << out.failures().join(QStringLiteral(", "))
            << '\n';
        return 1;
    }
    return 0;
}
