/*
 * Sets up a store module whose account files go to a fresh temporary folder. The constructor
 * points the settings' program folder at the build's binaries and the account folder at that
 * temporary folder, then creates the module. openAccount then creates and connects accounts there,
 * and DamageFreelist corrupts an SQLite file in place.
 */
#include "StoreFixture.h"

#include "base/Settings.h"

#include <QFile>
#include <QTest>
#include <QtEndian>

using namespace Qt::StringLiterals;

StoreFixture::StoreFixture()
{
    setProgramDir(qEnvironmentVariable("VELAMO_BIN_DIR"));
    m_module = std::make_unique<TDataModule1>();
}

StoreFixture::~StoreFixture()
{
    m_module.reset();
}

void StoreFixture::setProgramDir(const QString& dir)
{
    Settings settings;
    settings.programDir = dir;
    settings.accountDir = m_dir.path();
    SetAppSettings(settings);
}

QString StoreFixture::openAccount(const QString& userName)
{
    const QString name = TDataModule1::UserDatabaseName(userName);
    bool created = false;
    m_module->CreateUserDatabase(name, created);
    m_module->ConnectUserDatabase(name);
    return name;
}

void DamageFreelist(const QString& file)
{
    QFile db(file);
    QVERIFY(db.open(QIODevice::ReadWrite));
    const QByteArray header = db.read(100);
    // The SQLite header keeps the page size big-endian at bytes 16..17 and the first freelist
    // trunk page at bytes 32..35. Pages count from 1, so trunk 3 of 4096-byte pages starts at byte
    // 8192.
    const quint32 pageSize = qFromBigEndian<quint16>(header.constData() + 16);
    const quint32 firstTrunk = qFromBigEndian<quint32>(header.constData() + 32);
    QVERIFY2(firstTrunk > 0, "the file has no free pages to damage");
    // The trunk page's leaf count (bytes 4..7) becomes absurd.
    QVERIFY(db.seek(qint64(firstTrunk - 1) * pageSize + 4));
    const char absurdCount[4] = {0x7f, char(0xff), char(0xff), char(0xff)};
    QCOMPARE(db.write(absurdCount, 4), qint64(4));
}
