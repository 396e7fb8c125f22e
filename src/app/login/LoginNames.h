#pragma once

#include <QString>
#include <QStringList>

// The remembered login names: user.ini, one name a line, GBK, lines ended by CR LF, the most
// recently successful name first.
namespace LoginNames {

// The lines of the file in order (blank lines included); none when the file does not exist.
QStringList Read(const QString& path);

// The list with name first and every other name after it in its previous order (an exact,
// case-sensitive comparison decides which are other).
QStringList WithFirst(const QStringList& names, const QString& name);

// Rewrites the file: each name followed by CR LF, all or nothing. Returns the reason when it
// could not be written (empty on success); the caller reports it and goes on, since the names
// are a convenience, never a reason to refuse a login.
QString Write(const QString& path, const QStringList& names);

} // namespace LoginNames
