/*
 * Sends URL opening through two replaceable hooks held in file-scope std::functions: one opener
 * that stands in for the desktop, and one that turns a portal target into the address to open.
 * When a hook is empty, the code falls back to QDesktopServices or to a link for an empty session.
 * OpenPortalLink always ends in OpenUrl, so an installed opener also sees portal addresses.
 */
#include "widgets/Shell.h"

#include "net/LoginSession.h"
#include "net/PortalUrls.h"

#include <QDesktopServices>
#include <QUrl>

namespace {
std::function<void(const QString&)> urlOpener;
std::function<QString(const QString&)> portalLinker;
} // namespace

void OpenUrl(const QString& url)
{
    if (urlOpener) {
        urlOpener(url);
        return;
    }
    // TolerantMode accepts loosely written addresses; openUrl's success flag is dropped.
    QDesktopServices::openUrl(QUrl(url, QUrl::TolerantMode));
}

void SetUrlOpener(std::function<void(const QString&)> opener)
{
    urlOpener = std::move(opener);
}

void OpenPortalLink(const QString& target)
{
    if (portalLinker) {
        OpenUrl(portalLinker(target));
        return;
    }
    const LoginSession nobody;
    OpenUrl(PortalLinkUrl(nobody, target));
}

void SetPortalLinker(std::function<QString(const QString& target)> linker)
{
    portalLinker = std::move(linker);
}
