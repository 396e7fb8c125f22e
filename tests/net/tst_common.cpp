/*
 * Tests the shared helpers: URL encoding of GBK bytes, MD5 text, repeated CR LF removal, GBK
 * conversion, hex output, the debug log sink, local address and date/time texts, and the settings
 * loaded from a folder. helpers_data feeds one table to helpers, which picks the function by the
 * helper column. settingsOverride is the only test here that installs settings for the process
 * through InitSettings.
 */
#include "Common.h"
#include "Gbk.h"
#include "Settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>

class TestCommon : public QObject
{
    Q_OBJECT

private slots:
    void helpers_data();
    void helpers();
    void gbkRoundTrip();
    void debugLogSink();
    void localIpIsDotted();
    void settingsDefaults();
    void settingsOverride();
};

// One table for the text helpers: which helper, its input and the expected output.
void TestCommon::helpers_data()
{
    QTest::addColumn<QString>("helper");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    // With true a blank becomes "+", with false "%20"; "~" is escaped in both forms.
    QTest::newRow("url, blank as plus") << "url+" << "a b~c" << "a+b%7Ec";
    QTest::newRow("url, blank as %20") << "url" << "a b~c" << "a%20b%7Ec";
    // Letters, digits, "-", "." and "_" pass through unchanged.
    QTest::newRow("url, kept characters") << "url+" << "Az09-._" << "Az09-._";
    // Non-ASCII text is escaped byte by byte from its GBK form, so one Chinese character gives two
    // escapes and the euro sign gives one.
    QTest::newRow("url, two-byte GBK") << "url+" << QString::fromUtf8("中") << "%D6%D0";
    QTest::newRow("url, euro is one byte") << "url+" << QString::fromUtf8("€") << "%80";
    // Md5Text gives upper-case hex, and for non-ASCII input it hashes the GBK bytes.
    QTest::newRow("md5 of empty") << "md5" << "" << "D41D8CD98F00B204E9800998ECF8427E";
    QTest::newRow("md5 of GBK text") << "md5" << QString::fromUtf8("中") << "5301DA37E5FFCA1823A5CEF67488D4BF";
    // Removal repeats until no CR LF is left: dropping the inner pair of "\r\r\n\n" joins a new
    // "\r\n", which also goes, leaving "".
    QTest::newRow("replace CR CR LF LF") << "crlf" << "\r\r\n\n" << "";
    // A CR or LF on its own stays; only the CR LF pair goes.
    QTest::newRow("replace keeps lone CR") << "crlf" << "a\rb\r\nc" << "a\rbc";
}

void TestCommon::helpers()
{
    QFETCH(QString, helper);
    QFETCH(QString, input);
    QFETCH(QString, expected);

    QString actual;
    // An unknown helper name leaves actual empty, so a mistyped row fails the comparison instead
    // of passing silently.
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
    // The text must survive encode and decode unchanged, and the euro sign must take exactly one
    // byte, at index 4.
    QCOMPARE(bytes.left(4), QByteArray("\xBB\xE9\xC0\xF1"));
    QCOMPARE(bytes.at(4), '\x80');
    QCOMPARE(Gbk::decode(bytes), text);
    // HexOf writes two upper-case digits per byte, keeping the leading zero of 0x00.
    QCOMPARE(HexOf(QByteArray("\x00\xAB\x7F", 3)), QStringLiteral("00AB7F"));
}

void TestCommon::debugLogSink()
{
    DebugLog(QStringLiteral("nobody listens")); // no sink: nothing happens
    QStringList seen;
    SetDebugSink([&seen](const QString& text) { seen << text; });
    DebugLog(QStringLiteral(">>>>>>>>>>x"));
    // Clearing the sink drops later messages; nothing is buffered, so neither the first nor the
    // last text shows up in seen.
    SetDebugSink({});
    DebugLog(QStringLiteral("after"));
    QCOMPARE(seen, QStringList{QStringLiteral(">>>>>>>>>>x")});
}

void TestCommon::localIpIsDotted()
{
    const QString ip = GetLocalIp();
    // Either an address or one of the documented error texts; never empty.
    QVERIFY(!ip.isEmpty());
    // Error texts contain "failed"; any other result must be a dotted address with three dots.
    if (!ip.contains(QLatin1String("failed")))
        QCOMPARE(ip.count(QLatin1Char('.')), 3);
    // The date must read as four digits, two and two joined by dashes, and the time as three pairs
    // joined by colons.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$")).match(TodayText()).hasMatch());
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{2}:\\d{2}:\\d{2}$")).match(NowTimeText()).hasMatch());
}

void TestCommon::settingsDefaults()
{
    QTemporaryDir dir;
    // A folder with no config file gives all defaults, and accountDir is the folder itself.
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
    QFile conf(dir.filePath(QStringLiteral("velamo.conf")));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    // The settings sit in a [velamo] group; shop_url is left out on purpose so its default can be
    // checked.
    conf.write("[velamo]\nserver_address=192.168.1.20\nserver_port=19081\n"
               "portal_url=http://wedding.lan:8080/\ncodec_key=abcdefghijkl\n");
    conf.close();

    InitSettings(dir.path());
    const Settings& s = AppSettings();
    QCOMPARE(s.serverAddress, QStringLiteral("192.168.1.20"));
    QCOMPARE(s.serverPort, quint16(19081));
    // The trailing slash of portal_url is dropped.
    QCOMPARE(s.portalBaseUrl, QStringLiteral("http://wedding.lan:8080"));
    QCOMPARE(s.codecKey, QStringLiteral("abcdefghijkl"));
    QCOMPARE(s.shopBaseUrl, QStringLiteral("http://127.0.0.1:9082")); // not overridden
    // ProgramFile joins a file name onto the folder passed to InitSettings.
    QCOMPARE(ProgramFile(QStringLiteral("marry.ini")), dir.filePath(QStringLiteral("marry.ini")));
}

QTEST_GUILESS_MAIN(TestCommon)
#include "tst_common.moc"
