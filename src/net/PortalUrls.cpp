#include "net/PortalUrls.h"

#include "base/Settings.h"
#include "base/TextHelpers.h"
#include "net/LoginSession.h"

using namespace Qt::StringLiterals;

QString GetPostUrl()
{
    return PortalUrl(u"/cgi-bin/get_post"_s);
}

QString DownloadUrl()
{
    return PortalUrl(u"/download/Tamsa.rar"_s);
}

namespace {

// Joins a base URL and a path without doubling the slash when the setting ends with one.
QString joinUrl(QString base, const QString& path)
{
    if (base.endsWith(u'/') && path.startsWith(u'/'))
        base.chop(1);
    return base + path;
}

} // namespace

QString PortalUrl(const QString& path)
{
    return joinUrl(AppSettings().portalBaseUrl, path);
}

QString ShopUrl(const QString& path)
{
    return joinUrl(AppSettings().shopBaseUrl, path);
}

QString PortalLinkUrl(const LoginSession& session, const QString& target)
{
    return PortalUrl(u"/redirect.php?n="_s) + UrlEncode(session.userName(), true) + u"&cid="_s +
           session.cid() + u"&rurl="_s + target;
}
