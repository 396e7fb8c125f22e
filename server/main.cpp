/*
 * Creates the Qt application, names it, and returns RunServerCli's result on its arguments as the
 * exit code.
 */
#include "ServerCli.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velamo-server"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.00"));
    return RunServerCli(QCoreApplication::arguments());
}
