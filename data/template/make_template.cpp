// Build-time tool: writes the template database marry.ini from the row files of
// data/template.  Usage: velamo_make_template OUTPUT ROWS_DIR
#include "TemplateRows.h"
#include "store/SqlError.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: velamo_make_template OUTPUT ROWS_DIR\n");
        return 2;
    }
    try {
        BuildTemplate(args.at(1), args.at(2));
    } catch (const SqlError& error) {
        std::fprintf(stderr, "velamo_make_template: %s\n", qUtf8Printable(error.message()));
        return 1;
    }
    return 0;
}
