#include "base/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

QMutex settingsMutex;
Settings* current = nullptr;

bool isWritableFolder(const QString& dir)
{
    // QFileInfo::isWritable trusts the permission bits; a real probe file also catches a
    // read-only mount.
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".velamo-probe-XXXXXX")));
    return probe.open();
}

QString defaultProgramDir()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

// The read-only files ship beside the executable (the build folder, a copied folder) or, in an
// installed tree, in share/velamo next to bin/ (the install rules lay it out so). Empty means
// beside the executable, so a copy of the settings with another programDir stays right.
QString findDataDir(const QString& programDir)
{
    const QString marker = QStringLiteral("marry.ini");
    if (QFileInfo::exists(QDir(programDir).filePath(marker)))
        return QString();
    const QString installed =
        QDir::cleanPath(QDir(programDir).filePath(QStringLiteral("../share/velamo")));
    if (QFileInfo::exists(QDir(installed).filePath(marker)))
        return installed;
    return QString();
}

// velamo.conf beside the program; an installed program without one there reads the per-user
// file, since its program folder belongs to the system.
QString findConfFile(const Settings& s)
{
    const QString beside = QDir(s.programDir).filePath(QStringLiteral("velamo.conf"));
    if (QFileInfo::exists(beside) || s.dataDir.isEmpty())
        return beside;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("velamo.conf"));
}

} // namespace

Settings Settings::load(const QString& dir)
{
    Settings s;
    s.programDir = QDir(dir.isEmpty() ? defaultProgramDir() : dir).absolutePath();
    s.dataDir = findDataDir(s.programDir);

    const QString confPath = findConfFile(s);
    if (QFileInfo::exists(confPath)) {
        QSettings conf(confPath, QSettings::IniFormat);
        conf.beginGroup(QStringLiteral("velamo"));
        auto text = [&conf](const char* key, const QString& fallback) {
            return conf.value(QLatin1String(key), fallback).toString().trimmed();
        };
        s.serverAddress = text("server_address", s.serverAddress);
        s.serverPort =
            static_cast<quint16>(conf.value(QStringLiteral("server_port"), s.serverPort).toUInt());
        s.portalBaseUrl = text("portal_url", s.portalBaseUrl);
        s.shopBaseUrl = text("shop_url", s.shopBaseUrl);
        s.codecKey = text("codec_key", s.codecKey);
        s.requestStamp = text("request_stamp", s.requestStamp);
        s.httpTimeoutMs = conf.value(QStringLiteral("http_timeout_ms"), s.httpTimeoutMs).toInt();
        s.accountDir = text("data_dir", QString());
        conf.endGroup();
    }
    while (s.portalBaseUrl.endsWith(QLatin1Char('/')))
        s.portalBaseUrl.chop(1);
    while (s.shopBaseUrl.endsWith(QLatin1Char('/')))
        s.shopBaseUrl.chop(1);

    if (s.accountDir.isEmpty()) {
        const bool besideProgram = s.dataDir.isEmpty();
        s.accountDir = besideProgram && isWritableFolder(s.programDir)
                           ? s.programDir
                           : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    }
    QDir().mkpath(s.accountDir);
    return s;
}

const Settings& AppSettings()
{
    QMutexLocker lock(&settingsMutex);
    if (!current)
        current = new Settings(Settings::load(QString()));
    return *current;
}

void InitSettings(const QString& programDir)
{
    SetAppSettings(Settings::load(programDir));
}

void SetAppSettings(const Settings& settings)
{
    QMutexLocker lock(&settingsMutex);
    // The old object is kept alive: a reference handed out earlier must stay valid.
    current = new Settings(settings);
}

QString ProgramFile(const QString& name)
{
    const Settings& s = AppSettings();
    return QDir(s.dataDir.isEmpty() ? s.programDir : s.dataDir).filePath(name);
}

QString AccountFile(const QString& name)
{
    return QDir(AppSettings().accountDir).filePath(name);
}
