#pragma once

#include "SqlHelpers.h"

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

// An account database in a temporary folder, on a connection of its own that carries the PINYIN
// collation as every connection of the program does, with the shared statement helpers. It
// starts as one of three files, each made once per test program and copied for every account:
//  - Empty: the real schema with nothing in any table (tests put in the rows they need);
//  - TemplateSettings: the real schema with the template's categories (ITEM) and settings
//    (PARAM), loaded from the very rows the template is made of; tests put in the catalogue
//    entries, tasks and days they need;
//  - ProgramTemplate: the template database the build places beside the program, as a new
//    account starts.
// Scratch files: the connection does not wait for the disk after every statement.
class TempAccount : public SqlHelpers
{
public:
    enum class From
    {
        Empty,
        TemplateSettings,
        ProgramTemplate
    };

    // The file is fileName in a folder of its own, or file when it is an absolute path (its
    // folder must exist and the file must not).
    explicit TempAccount(const QString& fileName = QStringLiteral("account.ini"),
                         From from = From::Empty);
    ~TempAccount() override;
    TempAccount(const TempAccount&) = delete;
    TempAccount& operator=(const TempAccount&) = delete;

    QSqlDatabase db() const override { return m_db; }
    QString file() const { return m_file; }
    // The account's own folder (a fresh temporary one, even when the file lies elsewhere).
    QString dir() const { return m_dir.path(); }
    QString path(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QString m_file;
    QString m_name;
    QSqlDatabase m_db;
};
