#pragma once

#include <QString>

// The session values the login fills in and the rest of the program reads. The login window
// writes them on the GUI thread; the sync worker reads them while the GUI thread waits in the
// login's modal loop. Each access takes a lock, so a read from any thread is safe.

QString SessionCid(); // the customer id the server gave the session; empty before login
void SetSessionCid(const QString& cid);

QString SessionUserName(); // the user name exactly as typed (not trimmed)
void SetSessionUserName(const QString& userName);

QString SessionPassword(); // the password as typed, kept only for the automatic re-login
void SetSessionPassword(const QString& password);

QString SessionLocation(); // the user's region from LOGIN_RESP
void SetSessionLocation(const QString& location);

QString SessionNickname(); // the nickname from USER_GET_INFO_RESP / USER_SET_INFO_RESP
void SetSessionNickname(const QString& nickname);

QString SyncSetUrl(); // where the sync document is uploaded (syn_set of LOGIN_RESP)
void SetSyncSetUrl(const QString& url);

QString SyncGetUrl(); // where the sync document is fetched (syn_get of LOGIN_RESP)
void SetSyncGetUrl(const QString& url);

// Empties every session value (tests, and a fresh login after a failed one).
void ClearSession();
