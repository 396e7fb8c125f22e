#pragma once

#include "store/DataModule.h"

#include <QTemporaryDir>

#include <memory>

// A data module whose account files live in a fresh temporary folder; the template is the one
// the build placed in VELAMO_BIN_DIR.
class StoreFixture
{
public:
    StoreFixture();
    ~StoreFixture();

    TDataModule1& module() { return *m_module; }
    QString accountDir() const { return m_dir.path(); }

    // Creates and opens the account database of a user name; returns its NAME.
    QString openAccount(const QString& userName);

    // Points the program folder elsewhere (for a missing template).
    void setProgramDir(const QString& dir);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TDataModule1> m_module;
};

// Makes a freelist page of an SQLite file inconsistent: the engine's page check reports it,
// while the tables themselves stay readable, so a compaction can restore the file.
void DamageFreelist(const QString& file);
