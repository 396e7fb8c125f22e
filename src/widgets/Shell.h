#pragma once

#include <QString>

#include <functional>

// Asks the desktop to open url in the user's browser; a failure is ignored.
void OpenUrl(const QString& url);

// Replaces the desktop with another opener (tests record the addresses); an empty function
// restores the desktop.
void SetUrlOpener(std::function<void(const QString&)> opener);

// Opens a portal page through the portal link, which signs the user in and forwards to
// target (a full URL, e.g. PortalUrl("/album/")).
void OpenPortalLink(const QString& target);

// What OpenPortalLink opens for a target: the program installs the portal link of the session
// it logged in (PortalLinkUrl); until then, or after an empty function, the link signs nobody
// in.
void SetPortalLinker(std::function<QString(const QString& target)> linker);
