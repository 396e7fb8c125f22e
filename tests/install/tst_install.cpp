// Velamo installed like a desktop program: `cmake --install` into a temporary prefix lays out
// the standard tree, the desktop files pass their validators, the installed program finds its
// data and reaches the login window, and the Debian package holds the same tree and names its
// runtime packages.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

using namespace Qt::StringLiterals;

namespace {

const QString AppId = QStringLiteral(VELAMO_APP_ID);

struct Run
{
    int exitCode = -1;
    QString output;
};

Run run(const QString& program, const QStringList& arguments, int timeoutMs = 120000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted())
        return {-1, program + u" did not start"_s};
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {-1, program + u" did not finish"_s};
    }
    const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return {code, QString::fromUtf8(process.readAll())};
}

// The files the install tree must hold, relative to the prefix.
QStringList expectedFiles()
{
    QStringList files{u"bin/velamo"_s,
                      u"bin/velamo-server"_s,
                      u"share/velamo/marry.ini"_s,
                      u"share/velamo/msg.wav"_s,
                      u"share/velamo/r.png"_s,
                      u"share/velamo/b.png"_s,
                      u"share/velamo/1.png"_s,
                      u"share/velamo/15.png"_s,
                      u"share/velamo/about_banner.png"_s,
                      u"share/velamo/velamo_32.png"_s,
                      u"share/applications/"_s + AppId + u".desktop"_s,
                      u"share/metainfo/"_s + AppId + u".metainfo.xml"_s,
                      u"share/man/man1/velamo-server.1.gz"_s,
                      u"lib/systemd/system/velamo-server.service"_s,
                      u"share/icons/hicolor/scalable/apps/"_s + AppId + u".svg"_s};
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512})
        files << u"share/icons/hicolor/%1x%1/apps/"_s.arg(size) + AppId + u".png"_s;
    return files;
}

QStringList filesUnder(const QString& root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

} // namespace

class TestInstall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void installedFiles_data();
    void installedFiles();
    void programFolderHoldsOnlyPrograms();
    void iconSizes_data();
    void iconSizes();
    void validators_data();
    void validators();
    void installedProgramReachesLogin();
    void debianPackage();

private:
    QString prefixPath(const QString& relative) const { return m_prefix.filePath(relative); }

    QTemporaryDir m_prefix;
};

void TestInstall::initTestCase()
{
    QVERIFY(m_prefix.isValid());
    const Run install =
        run(QStringLiteral(VELAMO_CMAKE),
            {u"--install"_s, QStringLiteral(VELAMO_BUILD_DIR), u"--prefix"_s, m_prefix.path()});
    QVERIFY2(install.exitCode == 0, qPrintable(install.output));
}

void TestInstall::installedFiles_data()
{
    QTest::addColumn<QString>("path");
    for (const QString& path : expectedFiles())
        QTest::newRow(qPrintable(path)) << path;
}

void TestInstall::installedFiles()
{
    QFETCH(QString, path);
    const QFileInfo file(prefixPath(path));
    QVERIFY2(file.isFile(), qPrintable(path + u" is missing"_s));
    QVERIFY(file.size() > 0);
    if (path.startsWith(u"bin/"_s))
        QVERIFY(file.isExecutable());
    else // read-only data, nothing a user's run should change
        QVERIFY(!file.permissions().testFlag(QFile::WriteOther));
}

// Account files and build leftovers never reach the install tree; the read-only data folder
// holds only the template, the pictures and the sound.
void TestInstall::programFolderHoldsOnlyPrograms()
{
    QCOMPARE(filesUnder(prefixPath(u"bin"_s)), QStringList({u"velamo"_s, u"velamo-server"_s}));
    const QRegularExpression shipped(u"^(marry\\.ini|msg\\.wav|[\\w@]+\\.png)$"_s);
    const QStringList data = filesUnder(prefixPath(u"share/velamo"_s));
    QVERIFY(data.size() > 100);
    for (const QString& name : data)
        QVERIFY2(shipped.match(name).hasMatch(), qPrintable(name));
}

void TestInstall::iconSizes_data()
{
    QTest::addColumn<int>("size");
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512})
        QTest::addRow("%dx%d", size, size) << size;
}

void TestInstall::iconSizes()
{
    QFETCH(int, size);
    const QImage icon(
        prefixPath(u"share/icons/hicolor/%1x%1/apps/"_s.arg(size) + AppId + u".png"_s));
    QCOMPARE(icon.size(), QSize(size, size));
    // A tile with transparent corners and an opaque centre.
    QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(icon.pixel(size / 2, size / 2)), 255);
}

void TestInstall::validators_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("package");
    QTest::addColumn<bool>("silent"); // the tool says nothing when all is well
    QTest::newRow("desktop entry")
        << u"desktop-file-validate"_s
        << QStringList{prefixPath(u"share/applications/"_s + AppId + u".desktop"_s)}
        << u"desktop-file-utils"_s << true;
    // --strict fails on warnings and hints too; --no-net keeps the check on this machine.
    QTest::newRow("AppStream metadata")
        << u"appstreamcli"_s
        << QStringList{u"validate"_s, u"--no-net"_s, u"--strict"_s, u"--explain"_s,
                       prefixPath(u"share/metainfo/"_s + AppId + u".metainfo.xml"_s)}
        << u"appstream"_s << false;
    // The page's source (the installed copy is compressed): every macro known, nothing lost.
    QTest::newRow("manual page") << u"groff"_s
                                 << QStringList{u"-Tutf8"_s,
                                                u"-man"_s,
                                                u"-ww"_s,
                                                u"-z"_s,
                                                u"-K"_s,
                                                u"utf8"_s,
                                                qEnvironmentVariable("VELAMO_SOURCE_DIR") +
                                                    u"/data/desktop/velamo-server.1"_s}
                                 << u"groff-base"_s << true;
}

void TestInstall::validators()
{
    QFETCH(QString, tool);
    QFETCH(QStringList, arguments);
    QFETCH(QString, package);
    QFETCH(bool, silent);
    const QString program = QStandardPaths::findExecutable(tool);
    QVERIFY2(!program.isEmpty(), qPrintable(tool + u" is missing: install "_s + package +
                                            u" (scripts/packages.txt)"_s));
    const Run check = run(program, arguments);
    QVERIFY2(check.exitCode == 0, qPrintable(check.output));
    if (silent)
        QVERIFY2(check.output.trimmed().isEmpty(), qPrintable(check.output));
}

// The installed program, started as a desktop would start it, finds its data in share/velamo
// and shows the login window with its pictures. A probe plugin reports the windows it shows.
// Its settings come from the per-user velamo.conf: it knocks at the message server named there.
void TestInstall::installedProgramReachesLogin()
{
    QTemporaryDir home;
    QUdpSocket messageServer;
    QVERIFY(messageServer.bind(QHostAddress::LocalHost, 0));
    QVERIFY(QDir(home.path()).mkpath(u"config/Velamo"_s));
    QFile conf(home.filePath(u"config/Velamo/velamo.conf"_s));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write("[velamo]\nserver_address=127.0.0.1\nserver_port=" +
               QByteArray::number(messageServer.localPort()) +
               "\nportal_url=http://127.0.0.1:1\nshop_url=http://127.0.0.1:1\n");
    conf.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"HOME"_s, home.path());
    env.insert(u"XDG_DATA_HOME"_s, home.filePath(u"data"_s));
    env.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
    env.insert(u"QT_PLUGIN_PATH"_s, QStringLiteral(VELAMO_PROBE_PLUGINS));
    env.insert(u"QT_QPA_GENERIC_PLUGINS"_s, u"velamoprobe"_s);

    QProcess velamo;
    velamo.setProcessEnvironment(env);
    velamo.setWorkingDirectory(home.path());
    velamo.setProcessChannelMode(QProcess::MergedChannels);
    QString output;
    connect(&velamo, &QProcess::readyRead, [&] { output += QString::fromUtf8(velamo.readAll()); });
    velamo.start(prefixPath(u"bin/velamo"_s), {});
    QVERIFY(velamo.waitForStarted());

    const QRegularExpression login(u"shown: 用户登录 pictures: (\\d+)"_s);
    QTRY_VERIFY2_WITH_TIMEOUT(
        (login.match(output).hasMatch() && messageServer.hasPendingDatagrams()) ||
            velamo.state() == QProcess::NotRunning,
        qPrintable(output), 120000);
    const QRegularExpressionMatch shown = login.match(output);
    velamo.kill();
    velamo.waitForFinished();
    QVERIFY2(shown.hasMatch(), qPrintable(u"no login window; the program said:\n"_s + output));
    QVERIFY2(shown.captured(1).toInt() > 0, "the login window shows no picture");
    QVERIFY2(messageServer.hasPendingDatagrams(), "the program did not read ~/.config/Velamo");
    // The installed program keeps its account files in the per-user folder, not in bin/.
    QCOMPARE(filesUnder(prefixPath(u"bin"_s)), QStringList({u"velamo"_s, u"velamo-server"_s}));
}

// The package holds the install tree under /usr and depends on Debian's runtime packages.
void TestInstall::debianPackage()
{
    QTemporaryDir out;
    // gzip instead of the release's xz keeps the test quick; the contents are the same.
    const Run cpack = run(QStringLiteral(VELAMO_CPACK),
                          {u"--config"_s, QStringLiteral(VELAMO_BUILD_DIR "/CPackConfig.cmake"),
                           u"-B"_s, out.path(), u"-D"_s, u"CPACK_DEBIAN_COMPRESSION_TYPE=gzip"_s},
                          300000);
    QVERIFY2(cpack.exitCode == 0, qPrintable(cpack.output));
    const QStringList debs = QDir(out.path()).entryList({u"*.deb"_s}, QDir::Files);
    QCOMPARE(debs.size(), 1);
    const QString deb = out.filePath(debs.first());

    const Run contents = run(u"dpkg-deb"_s, {u"--contents"_s, deb});
    QCOMPARE(contents.exitCode, 0);
    for (const QString& path : expectedFiles())
        QVERIFY2(contents.output.contains(u" ./usr/"_s + path + u'\n'), qPrintable(path));
    QVERIFY(!contents.output.contains(u"/usr/bin/marry.ini"_s));

    const Run depends = run(u"dpkg-deb"_s, {u"--field"_s, deb, u"Depends"_s});
    QCOMPARE(depends.exitCode, 0);
    for (const char* package : {"libc6", "libqt6core6", "libqt6widgets6", "libqt6sql6-sqlite",
                                "libqt6webenginewidgets6", "libqt6multimedia6", "zlib1g"})
        QVERIFY2(depends.output.contains(QLatin1String(package)),
                 qPrintable(depends.output + u" lacks "_s + QLatin1String(package)));
    const Run name = run(u"dpkg-deb"_s, {u"--field"_s, deb, u"Package"_s});
    QCOMPARE(name.output.trimmed(), u"velamo"_s);
}

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
