#include "Settings.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velamo"));
    InitSettings();
    QLabel placeholder(QStringLiteral("Velamo"));
    placeholder.show();
    return QApplication::exec();
}
