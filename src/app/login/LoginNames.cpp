/*
 * Reads and writes the list of remembered login names, one per line, GBK-encoded, written with
 * CRLF endings. WithFirst moves one chosen name to the front of the list.
 */
#include "app/login/LoginNames.h"

#include "base/Gbk.h"

#include <QFile>
#include <QSaveFile>

namespace LoginNames {

QStringList Read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList names;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        // Both LF and CRLF endings are stripped, and an empty line still yields an empty name.
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        names << Gbk::decode(line);
    }
    return names;
}

QStringList WithFirst(const QStringList& names, const QString& name)
{
    // name comes first and any later copies of it are dropped; other duplicates stay.
    QStringList ordered{name};
    for (const QString& other : names) {
        if (other != name)
            ordered << other;
    }
    return ordered;
}

QString Write(const QString& path, const QStringList& names)
{
    QByteArray text;
    for (const QString& name : names)
        text += Gbk::encode(name) + "\r\n";
    QSaveFile file(path);
    // QSaveFile replaces the target only on commit, so a failed write leaves the old list in
    // place. An empty return means success.
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit())
        return QString();
    return file.errorString();
}

} // namespace LoginNames
