#pragma once

#include <QString>

// Deployment values. Each has a compiled-in default and can be overridden in velamo.conf
// (INI, group [velamo]) in the program directory.
struct Settings
{
    QString serverAddress = QStringLiteral("127.0.0.1"); // message server (UDP)
    quint16 serverPort = 9081;
    QString portalBaseUrl = QStringLiteral("http://127.0.0.1:9080");
    QString shopBaseUrl = QStringLiteral("http://127.0.0.1:9082");
    QString codecKey = QStringLiteral("hT3p+Wedding");   // 12 ASCII characters
    QString requestStamp = QStringLiteral("1200000000"); // 10 digits
    int httpTimeoutMs = 15000; // a synchronous HTTP call that takes longer fails

    // The folder of the executable (or the one a test chose).
    QString programDir;
    // Where the read-only files that ship with the program live (marry.ini, pictures,
    // msg.wav): beside the executable, or share/velamo of the tree the program is installed
    // in. Empty when they lie in the program directory.
    QString dataDir;
    // Where account files (NAME.ini, NAME.mdb, user.ini) live: the program directory when the
    // program runs from its own writable folder, else (not writable, or installed) the
    // per-user data folder.
    QString accountDir;

    // Reads velamo.conf from programDir over the defaults; a missing file keeps the defaults.
    // An installed program without one there reads the per-user velamo.conf
    // (~/.config/Velamo/velamo.conf) instead.
    static Settings load(const QString& programDir);
};

// The settings of this process. Before InitSettings they are the defaults for the folder of
// the executable.
const Settings& AppSettings();

// Loads the settings for programDir (the executable's folder when empty) and makes them the
// settings of this process.
void InitSettings(const QString& programDir = QString());

// Replaces the settings of this process as a whole (tests and the server use this).
void SetAppSettings(const Settings& settings);

// Absolute path of a read-only file that ships with the program (marry.ini, pictures, msg.wav).
QString ProgramFile(const QString& name);

// Absolute path of an account file (NAME.ini, NAME.mdb, user.ini).
QString AccountFile(const QString& name);
