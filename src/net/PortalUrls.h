#pragma once

#include <QString>

class LoginSession;

// Portal addresses, all built from the portal and shop base URL settings.

// The portal CGI the login falls back to: /cgi-bin/get_post.
QString GetPostUrl();

// The installer the login points to when the server asks for an update.
QString DownloadUrl();

// A page of the portal: base URL + path (the home page for an empty path).
QString PortalUrl(const QString& path);

// A page of the shop: base URL + path.
QString ShopUrl(const QString& path);

// The portal link that signs the user in and forwards to target (a full URL):
// /redirect.php?n=<user name, URL-encoded, blanks as +>&cid=<cid>&rurl=<target>, with the
// user name and cid of session.
// The cid and the target are inserted as they stand; the portal reads the target's own
// query from the rest of the link.
QString PortalLinkUrl(const LoginSession& session, const QString& target);
