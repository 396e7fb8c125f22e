#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <optional>

// The stored sync documents, one per account, as files under the data folder. A new document
// is written to a temporary file and renamed over the old one, so a reader sees either the old
// or the new document whole; the copy it replaces is kept beside it as NAME.prev.
class DocumentStore
{
public:
    explicit DocumentStore(const QString& folder);

    bool store(const QString& account, const QByteArray& document, QString* error);
    std::optional<QByteArray> load(const QString& account) const;
    std::optional<QByteArray> loadPrevious(const QString& account) const;

private:
    // Account names may hold any character; files are named by the MD5 of the name.
    QString pathFor(const QString& account) const;

    QString m_folder;
    mutable QMutex m_mutex;
};
