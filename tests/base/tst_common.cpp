/*
 * Checks the shared helpers: the URL, MD5 and line-ending text helpers from one data table, the
 * GBK codec and hex dump, the debug-log sink, the choice of a local IPv4 address, the date and
 * time texts, and how Settings finds its configuration, read-only files and account folder.
 * Settings::load returns a value, while InitSettings and SetAppSettings replace the process-wide
 * settings that AppSettings, ProgramFile and AccountFile read. Each test that uses those functions
 * installs its own settings before asserting. QStandardPaths test mode is switched on and then off
 * inside the one test that needs a per-user folder.
 */
#include "base/DebugLog.h"
#include "base/Gbk.h"
#include "base/LocalAddress.h"
#include "base/Settings.h"
#include "base/TextHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

class TestCommon : public QObject
{
    Q_OBJECT

private slots:
    void helpers_data();
    void helpers();
    void gbkRoundTrip();
    void debugLogSink();
    void localIpOfAddresses_data();
    void localIpOfAddresses();
    void localIpIsOwnAddress();
    void todayAndNowTexts();
    void settingsDefaults();
    void settingsOverride();
    void settingsDataFolder_data();
    void settingsDataFolder();
    void settingsInstalledConf();
    void settingsCopyWithAnotherProgramDir();
};

// One table for the text helpers: which helper, its input and the expected output.
void TestCommon::helpers_data()
{
    // The helper column holds the short name that helpers() dispatches on; url+ and url differ
    // only in how a blank is written.
    QTest::addColumn<QString>("helper");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    // With the flag set a blank becomes +, and without it %20. The tilde is escaped as %7E in both
    // rows, so it is not one of the kept characters in the third row.
    QTest::newRow("url, blank as plus") << "url+"
                                        << "a b~c"
                                        << "a+b%7Ec";
    QTest::newRow("url, blank as %20") << "url"
                                       << "a b~c"
                                       << "a%20b%7Ec";
    QTest::newRow("url, kept characters") << "url+"
                                          << "Az09-._"
                                          << "Az09-._";
    // Text is encoded to GBK before escaping: one Chinese character becomes two escaped bytes,
    // while the euro sign in the next row becomes a single byte.
    QTest::newRow("url, two-byte GBK") << "url+" << QString::fromUtf8("中") << "%D6%D0";
    QTest::newRow("url, euro is one byte") << "url+" << QString::fromUtf8("€") << "%80";
    // The digest is written as uppercase hex; the empty input gives the well-known MD5 of zero
    // bytes.
    QTest::newRow("md5 of empty") << "md5"
                                  << ""
                                  << "D41D8CD98F00B204E9800998ECF8427E";
    QTest::newRow("md5 of GBK text")
        << "md5" << QString::fromUtf8("中") << "5301DA37E5FFCA1823A5CEF67488D4BF";
    // ReplaceAll keeps replacing until no match is left. Removing the \r\n at index 1 of \r\r\n\n
    // leaves \r\n again, and that is removed in turn, so the result is empty; a single pass would
    // leave \r\n.
    QTest::newRow("replace CR CR LF LF") << "crlf"
                                         << "\r\r\n\n"
                                         << "";
    // Only the pair is removed; a carriage return not followed by a line feed stays.
    QTest::newRow("replace keeps lone CR") << "crlf"
                                           << "a\rb\r\nc"
                                           << "a\rbc";
}

void TestCommon::helpers()
{
    QFETCH(QString, helper);
    QFETCH(QString, input);
    QFETCH(QString, expected);

    QString actual;
    // url+ and url map onto the second argument of UrlEncode, true and false.
    if (helper == QLatin1String("url+"))
        actual = UrlEncode(input, true);
    else if (helper == QLatin1String("url"))
        actual = UrlEncode(input, false);
    else if (helper == QLatin1String("md5"))
        actual = Md5Text(input);
    else if (helper == QLatin1String("crlf"))
        actual = ReplaceAll(input, QStringLiteral("\r\n"), QString());
    QCOMPARE(actual, expected);
}

void TestCommon::gbkRoundTrip()
{
    const QString text = QString::fromUtf8("婚礼€ Velamo 上海");
    const QByteArray bytes = Gbk::encode(text);
    // The two Chinese characters take the first four bytes, so the euro sign sits alone at index 4
    // as one byte. Decoding the whole buffer must give back the exact text, Latin letters and
    // blanks included.
    QCOMPARE(bytes.left(4), QByteArray("\xBB\xE9\xC0\xF1"));
    QCOMPARE(bytes.at(4), '\x80');
    QCOMPARE(Gbk::decode(bytes), text);
    // HexOf writes two uppercase digits per byte and keeps the leading zero of 0x00. The explicit
    // length 3 makes the embedded zero byte part of the array.
    QCOMPARE(HexOf(QByteArray("\x00\xAB\x7F", 3)), QStringLiteral("00AB7F"));
}

void TestCommon::debugLogSink()
{
    // With no sink set, logging must simply return.
    DebugLog(QStringLiteral("nobody listens")); // no sink: nothing happens
    QStringList seen;
    SetDebugSink([&seen](const QString& text) { seen << text; });
    DebugLog(QStringLiteral(">>>>>>>>>>x"));
    // An empty function clears the sink, so the later message must not reach the list; only the
    // line logged while the sink was set is seen.
    SetDebugSink({});
    DebugLog(QStringLiteral("after"));
    QCOMPARE(seen, QStringList{QStringLiteral(">>>>>>>>>>x")});
}

void TestCommon::localIpOfAddresses_data()
{
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QString>("expected");

    QTest::newRow("first non-loopback IPv4")
        << QStringList{u"127.0.0.1"_s, u"fe80::1"_s, u"192.168.1.20"_s, u"10.0.0.5"_s}
        << u"192.168.1.20"_s;
    // Loopback is the answer only when it is the sole IPv4 address; the IPv6 loopback ::1 is
    // ignored.
    QTest::newRow("only loopback") << QStringList{u"::1"_s, u"127.0.0.1"_s} << u"127.0.0.1"_s;
    // With no IPv4 address at all the result is this fixed text, not an empty string.
    QTest::newRow("only IPv6") << QStringList{u"fe80::1"_s} << u"getHostName failed"_s;
    QTest::newRow("none") << QStringList{} << u"getHostName failed"_s;
}

// The choice is made from the interfaces' addresses; no name lookup is involved.
void TestCommon::localIpOfAddresses()
{
    QFETCH(QStringList, addresses);
    QList<QHostAddress> list;
    for (const QString& address : addresses)
        list << QHostAddress(address);
    QTEST(LocalIpOf(list), "expected");
}

// The program's own answer is an IPv4 address of one of this machine's interfaces, loopback
// only when no other interface has one.
void TestCommon::localIpIsOwnAddress()
{
    // The expectations depend on the machine, so they are derived from the same interface list the
    // program reads.
    const QList<QHostAddress> own = QNetworkInterface::allAddresses();
    const auto ipv4 = [](const QHostAddress& a) {
        return a.protocol() == QAbstractSocket::IPv4Protocol;
    };
    // A host without any IPv4 address must get the failure text.
    if (std::none_of(own.cbegin(), own.cend(), ipv4)) {
        QCOMPARE(GetLocalIp(), u"getHostName failed"_s);
        return;
    }
    const QHostAddress ip(GetLocalIp());
    QVERIFY2(ipv4(ip), qPrintable(GetLocalIp()));
    QVERIFY2(own.contains(ip), qPrintable(GetLocalIp()));
    const bool otherThanLoopback =
        std::any_of(own.cbegin(), own.cend(),
                    [&](const QHostAddress& a) { return ipv4(a) && !a.isLoopback(); });
    // Loopback is returned exactly when no non-loopback IPv4 address exists.
    QCOMPARE(ip.isLoopback(), !otherThanLoopback);
}

void TestCommon::todayAndNowTexts()
{
    // Only the shape is checked, zero-padded four-two-two digits and three two-digit time fields,
    // because the values change with the clock.
    QVERIFY(
        QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$")).match(TodayText()).hasMatch());
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{2}:\\d{2}:\\d{2}$"))
                .match(NowTimeText())
                .hasMatch());
}

void TestCommon::settingsDefaults()
{
    // An empty folder has no velamo.conf, so every field keeps its built-in default and the
    // account folder falls back to the folder given.
    QTemporaryDir dir;
    const Settings s = Settings::load(dir.path());
    QCOMPARE(s.serverAddress, QStringLiteral("127.0.0.1"));
    QCOMPARE(s.serverPort, quint16(9081));
    QCOMPARE(s.portalBaseUrl, QStringLiteral("http://127.0.0.1:9080"));
    QCOMPARE(s.shopBaseUrl, QStringLiteral("http://127.0.0.1:9082"));
    QCOMPARE(s.codecKey, QStringLiteral("hT3p+Wedding"));
    QCOMPARE(s.requestStamp, QStringLiteral("1200000000"));
    QCOMPARE(s.accountDir, dir.path());
}

void TestCommon::settingsOverride()
{
    QTemporaryDir dir;
    // The file uses a [velamo] section. shop_url is left out, so its default must survive, and the
    // portal URL ends in a slash that loading drops.
    QFile conf(dir.filePath(QStringLiteral("velamo.conf")));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write("[velamo]\nserver_address=192.168.1.20\nserver_port=19081\n"
               "portal_url=http://wedding.lan:8080/\ncodec_key=abcdefghijkl\n");
    conf.close();

    // InitSettings replaces the process-wide settings that AppSettings and ProgramFile read.
    InitSettings(dir.path());
    const Settings& s = AppSettings();
    QCOMPARE(s.serverAddress, QStringLiteral("192.168.1.20"));
    QCOMPARE(s.serverPort, quint16(19081));
    QCOMPARE(s.portalBaseUrl, QStringLiteral("http://wedding.lan:8080"));
    QCOMPARE(s.codecKey, QStringLiteral("abcdefghijkl"));
    QCOMPARE(s.shopBaseUrl, QStringLiteral("http://127.0.0.1:9082")); // not overridden
    // No marry.ini exists anywhere here, so read-only files resolve to the program folder itself.
    QCOMPARE(ProgramFile(QStringLiteral("marry.ini")), dir.filePath(QStringLiteral("marry.ini")));
}

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Parent folders are made first, so callers can place files deep inside share/velamo.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// Where the read-only files and the account files are found for each layout: the build folder
// (files beside the program), an installed tree (bin/ and share/velamo/), and a bare folder.
void TestCommon::settingsDataFolder_data()
{
    // expectedData is relative to the same root. accountsBesideProgram tells whether account files
    // land inside bin/.
    QTest::addColumn<QString>("templateAt"); // relative to the tree's root; empty: none
    QTest::addColumn<QString>("expectedData");
    QTest::addColumn<bool>("accountsBesideProgram");
    QTest::newRow("beside the program") << "bin/marry.ini"
                                        << "bin" << true;
    // When marry.ini is found only under share/velamo, the tree counts as installed and account
    // files move out of bin/.
    QTest::newRow("installed tree") << "share/velamo/marry.ini"
                                    << "share/velamo" << false;
    // Same template place as the first row; for this tag only, the test also writes the installed
    // copy, to show that the copy beside the program takes precedence.
    QTest::newRow("both: beside wins") << "bin/marry.ini"
                                       << "bin" << true;
    // With no template anywhere, bin/ is used for data and accounts stay beside the program, as in
    // a build folder.
    QTest::newRow("nothing found") << ""
                                   << "bin" << true;
}

void TestCommon::settingsDataFolder()
{
    QFETCH(QString, templateAt);
    QFETCH(QString, expectedData);
    QFETCH(bool, accountsBesideProgram);
    QTemporaryDir root;
    const QDir tree(root.path());
    QVERIFY(tree.mkpath(QStringLiteral("bin")));
    // The table has a single template column, so the extra installed copy for this one row is
    // keyed on its tag.
    if (QByteArray(QTest::currentDataTag()) == "both: beside wins")
        writeFile(tree.filePath(QStringLiteral("share/velamo/marry.ini")), "installed");
    if (!templateAt.isEmpty())
        writeFile(tree.filePath(templateAt), "template");

    InitSettings(tree.filePath(QStringLiteral("bin")));
    const QString dataDir = tree.filePath(expectedData);
    QCOMPARE(ProgramFile(QStringLiteral("marry.ini")),
             QDir(dataDir).filePath(QStringLiteral("marry.ini")));
    // r.png is never written, yet it resolves to the same folder. The folder is chosen from where
    // marry.ini was found, and other read-only files are looked up there too.
    QCOMPARE(ProgramFile(QStringLiteral("r.png")), QDir(dataDir).filePath(QStringLiteral("r.png")));
    // An installed program never writes account files into its own folder, even when it could.
    const QString programDir = tree.filePath(QStringLiteral("bin"));
    // The trailing slash stops a sibling folder whose name merely starts with bin from matching
    // the prefix.
    QCOMPARE(AccountFile(QStringLiteral("user.ini")).startsWith(programDir + QLatin1Char('/')),
             accountsBesideProgram);
}

// An installed program reads velamo.conf beside it when there is one, else the per-user file.
void TestCommon::settingsInstalledConf()
{
    // Test mode redirects AppConfigLocation to a test-only folder, so the per-user file written
    // below cannot touch the real one.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir root;
    const QDir tree(root.path());
    QVERIFY(tree.mkpath(QStringLiteral("bin")));
    writeFile(tree.filePath(QStringLiteral("share/velamo/marry.ini")), "template");
    const QString userConf =
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
            .filePath(QStringLiteral("velamo.conf"));
    writeFile(userConf, "[velamo]\nserver_address=10.0.0.7\n");

    // With no velamo.conf beside bin/, the per-user file supplies the address.
    QCOMPARE(Settings::load(tree.filePath(QStringLiteral("bin"))).serverAddress,
             QStringLiteral("10.0.0.7"));
    // Writing bin/velamo.conf after the first load shows that each load looks again. The per-user
    // file still exists, but its address no longer applies.
    writeFile(tree.filePath(QStringLiteral("bin/velamo.conf")),
              "[velamo]\nserver_address=10.0.0.8\n");
    QCOMPARE(Settings::load(tree.filePath(QStringLiteral("bin"))).serverAddress,
             QStringLiteral("10.0.0.8"));
    // The per-user file and test mode are undone so that later tests see the default locations.
    QFile::remove(userConf);
    QStandardPaths::setTestModeEnabled(false);
}

// Tests and tools copy the settings and point them at another program folder: the read-only
// files then come from that folder, not from where the first settings found them.
void TestCommon::settingsCopyWithAnotherProgramDir()
{
    QTemporaryDir first, second;
    writeFile(first.filePath(QStringLiteral("marry.ini")), "template");
    writeFile(second.filePath(QStringLiteral("marry.ini")), "template");
    // Both folders hold marry.ini, so only programDir decides which one ProgramFile returns. The
    // changed copy must be installed with SetAppSettings before asking.
    Settings settings = Settings::load(first.path());
    settings.programDir = second.path();
    SetAppSettings(settings);
    QCOMPARE(ProgramFile(QStringLiteral("marry.ini")),
             second.filePath(QStringLiteral("marry.ini")));
}

QTEST_GUILESS_MAIN(TestCommon)
#include "tst_common.moc"
