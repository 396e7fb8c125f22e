#include "app/main/QtTranslations.h"
#include "app/main/RealHooks.h"
#include "app/main/TFormMain.h"
#include "base/Settings.h"
#include "net/Dispatcher.h"
#include "net/LoginSession.h"
#include "net/PortalUrls.h"
#include "net/Rudp.h"
#include "store/DataModule.h"
#include "widgets/GridAccessibility.h"
#include "widgets/Shell.h"

#include <QApplication>
#include <QFont>

using namespace Qt::StringLiterals;

namespace {

// Every text of the program is Chinese. Outside a Chinese locale the system font's fallback
// for Han characters can be any font that has them (often a brush script), so the common
// Chinese sans-serif faces are named after the system font: Latin letters keep the system
// font, Han characters take the first of these that is installed.
void PreferChineseSansFont()
{
    QFont font = QApplication::font();
    font.setFamilies({font.family(), u"Noto Sans CJK SC"_s, u"Source Han Sans SC"_s,
                      u"Source Han Sans CN"_s, u"WenQuanYi Micro Hei"_s, u"Microsoft YaHei"_s,
                      u"PingFang SC"_s});
    QApplication::setFont(font);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Velamo"_s);
    // Lets the desktop match the windows to the installed desktop entry (and its icon).
    QGuiApplication::setDesktopFileName(u"org.velamo.Velamo"_s);
    InitSettings();
    InstallQtChinese(app);
    PreferChineseSansFont();
    InstallGridAccessibility();

    // The login of this run: the login window fills it in, everything that talks to the
    // server or the portal is handed it.
    LoginSession session;
    SetPortalLinker([&session](const QString& target) { return PortalLinkUrl(session, target); });
    // The transport starts its handshake at once; the data module and the window follow.
    TDataModuleRudp transport;
    TDataModule1 data;
    TMessageDispatcher dispatcher(transport, session);
    TFormMain window(data, session, RealHooks(data, transport, dispatcher, session));
    ConnectServerMessages(dispatcher, session, window);
    if (!window.FormCreate())
        return 0;
    window.show();
    return QApplication::exec();
}
