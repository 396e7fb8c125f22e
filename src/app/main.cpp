#include "DataModule.h"
#include "Dispatcher.h"
#include "GridAccessibility.h"
#include "QtTranslations.h"
#include "RealHooks.h"
#include "Rudp.h"
#include "Settings.h"
#include "TFormMain.h"

#include <QApplication>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Velamo"_s);
    // Lets the desktop match the windows to the installed desktop entry (and its icon).
    QGuiApplication::setDesktopFileName(u"org.velamo.Velamo"_s);
    InitSettings();
    InstallQtChinese(app);
    InstallGridAccessibility();

    // The transport starts its handshake at once; the data module and the window follow.
    TDataModuleRudp transport;
    TDataModule1 data;
    TMessageDispatcher dispatcher(transport);
    TFormMain window(data, RealHooks(data, transport, dispatcher));
    ConnectServerMessages(dispatcher, window);
    if (!window.FormCreate())
        return 0;
    window.show();
    return QApplication::exec();
}
