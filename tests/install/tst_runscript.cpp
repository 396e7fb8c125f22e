// scripts/run as a person uses it on a built tree: it builds the program, the server and their
// data, nothing else, does not configure a configured tree again, and does not even ask the
// build when nothing changed since its last build. CMake, dpkg-query and the programs are
// stand-ins that record what they are asked.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

bool WriteScript(const QString& path, const QByteArray& body)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("#!/bin/sh\n" + body);
    file.close();
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QStringList Lines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class TestRunScript : public QObject
{
    Q_OBJECT

private slots:
    void buildsOnlyWhatItRuns_data();
    void buildsOnlyWhatItRuns();
};

void TestRunScript::buildsOnlyWhatItRuns_data()
{
    QTest::addColumn<bool>("configured");
    QTest::addColumn<bool>("builtBefore"); // the last build is older than the sources
    QTest::addColumn<int>("configureCalls");
    QTest::addColumn<int>("buildCalls");
    QTest::newRow("built tree, nothing changed") << true << false << 0 << 0;
    QTest::newRow("built tree, a source changed") << true << true << 0 << 1;
    QTest::newRow("fresh checkout") << false << false << 1 << 1;
}

void TestRunScript::buildsOnlyWhatItRuns()
{
    QFETCH(bool, configured);
    QFETCH(bool, builtBefore);
    QFETCH(int, configureCalls);
    QFETCH(int, buildCalls);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString tools = dir.filePath(u"tools"_s);
    const QString build = dir.filePath(u"build"_s);
    const QString log = dir.filePath(u"cmake.log"_s);
    QVERIFY(QDir().mkpath(tools) && QDir().mkpath(build + u"/bin"_s));
    if (configured) {
        QFile cache(build + u"/CMakeCache.txt"_s);
        QVERIFY(cache.open(QIODevice::WriteOnly));
        QFile stamp(build + u"/programs.built"_s);
        QVERIFY(stamp.open(QIODevice::WriteOnly));
        if (builtBefore)
            QVERIFY(stamp.setFileTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)),
                                      QFileDevice::FileModificationTime));
    }
    QVERIFY(WriteScript(tools + u"/cmake"_s, "echo \"$*\" >> '" + log.toUtf8() + "'\n"));
    QVERIFY(WriteScript(tools + u"/dpkg-query"_s,
                        "sed 's/$/ install ok installed/' '" +
                            qEnvironmentVariable("VELAMO_SOURCE_DIR").toUtf8() +
                            "/scripts/packages.txt'\n"));
    // The server cannot prepare its data: the script stops before starting anything.
    QVERIFY(WriteScript(build + u"/bin/velamo-server"_s, "exit 1\n"));
    QVERIFY(WriteScript(build + u"/bin/velamo"_s, "exit 0\n"));

    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"PATH"_s, tools + u":"_s + env.value(u"PATH"_s));
    env.insert(u"VELAMO_BUILD_DIR"_s, build);
    env.insert(u"VELAMO_SERVER_DATA"_s, dir.filePath(u"server"_s));
    env.insert(u"DISPLAY"_s, u":99"_s);
    run.setProcessEnvironment(env);
    run.start(u"bash"_s, {qEnvironmentVariable("VELAMO_SOURCE_DIR") + u"/scripts/run"_s});
    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(run.exitCode(), 1);

    const QStringList calls = Lines(log);
    QStringList builds;
    int configures = 0;
    for (const QString& call : calls) {
        if (call.startsWith(u"--build"_s))
            builds.append(call);
        else if (call.startsWith(u"-S"_s))
            ++configures;
    }
    QCOMPARE(configures, configureCalls);
    QCOMPARE(builds.size(), buildCalls);
    if (buildCalls == 0)
        return;
    const QStringList words = builds.first().split(u' ');
    const qsizetype target = words.indexOf(u"--target"_s);
    QVERIFY2(target > 0, qPrintable(builds.first()));
    QCOMPARE(words.mid(target + 1), (QStringList{u"velamo"_s, u"velamo-server"_s}));
}

QTEST_GUILESS_MAIN(TestRunScript)
#include "tst_runscript.moc"
