#include "DocumentStore.h"

#include "Common.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

DocumentStore::DocumentStore(const QString& folder) : m_folder(folder)
{
    QDir().mkpath(m_folder);
}

QString DocumentStore::pathFor(const QString& account) const
{
    return QDir(m_folder).filePath(Md5Hex(account.toUtf8()) + QStringLiteral(".xml"));
}

namespace {

std::optional<QByteArray> readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

bool DocumentStore::store(const QString& account, const QByteArray& document, QString* error)
{
    QMutexLocker lock(&m_mutex);
    const QString path = pathFor(account);
    if (const auto current = readWhole(path)) {
        if (!writeAtomically(path + QStringLiteral(".prev"), *current, error))
            return false;
    }
    return writeAtomically(path, document, error);
}

std::optional<QByteArray> DocumentStore::load(const QString& account) const
{
    QMutexLocker lock(&m_mutex);
    return readWhole(pathFor(account));
}

std::optional<QByteArray> DocumentStore::loadPrevious(const QString& account) const
{
    QMutexLocker lock(&m_mutex);
    return readWhole(pathFor(account) + QStringLiteral(".prev"));
}
