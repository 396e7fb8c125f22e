#include "Shell.h"

#include "net/PortalUrls.h"

#include <QDesktopServices>
#include <QUrl>

namespace {
std::function<void(const QString&)> urlOpener;
}

void OpenUrl(const QString& url)
{
    if (urlOpener) {
        urlOpener(url);
        return;
    }
    QDesktopServices::openUrl(QUrl(url, QUrl::TolerantMode));
}

void SetUrlOpener(std::function<void(const QString&)> opener)
{
    urlOpener = std::move(opener);
}

void OpenPortalLink(const QString& target)
{
    OpenUrl(PortalLinkUrl(target));
}
