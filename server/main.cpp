#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velamo-server"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.00"));
    QTextStream(stdout) << "velamo-server 2.00\n";
    return 0;
}
