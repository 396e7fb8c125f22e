/*
 * Tests the LoginNames helpers that keep the list of remembered login names in a text file. Read
 * turns file bytes into names, WithFirst reorders a list so the chosen name leads, and Write
 * stores a list back as GBK lines ended by CR LF. Read and the Write tests each work in their own
 * QTemporaryDir, so no run sees another's files. Write reports success with an empty QString and
 * failure with a non-empty reason.
 */
#include "app/login/LoginNames.h"
#include "base/Gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestLoginNames : public QObject
{
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void withFirst_data();
    void withFirst();
    void writeIsGbkWithCrLf();
    void writeFailureIsReported();
};

void TestLoginNames::read_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("names");
    // Both CR LF and plain LF end a line, so each row checks only how the lines are split, not
    // which ending is kept.
    QTest::newRow("CR LF lines") << QByteArray("b\r\na\r\nc\r\n")
                                 << QStringList{u"b"_s, u"a"_s, u"c"_s};
    // A last line with no ending still counts as a name, so the file need not end in a line break.
    QTest::newRow("last line unended") << QByteArray("b\r\na") << QStringList{u"b"_s, u"a"_s};
    QTest::newRow("LF only") << QByteArray("b\na\n") << QStringList{u"b"_s, u"a"_s};
    // Blank lines stay as empty names, but a final ending opens no extra entry: "\r\nb\r\n\r\n"
    // gives the three names "", "b" and "".
    QTest::newRow("blank lines kept")
        << QByteArray("\r\nb\r\n\r\n") << QStringList{u""_s, u"b"_s, u""_s};
    // Bytes are decoded as GBK, so the fixture builds its content with the same Gbk::encode that
    // Write uses.
    QTest::newRow("GBK name") << Gbk::encode(u"小明\r\n"_s) << QStringList{u"小明"_s};
    // An empty file gives an empty list, the same as the missing file checked in read().
    QTest::newRow("empty file") << QByteArray() << QStringList{};
}

void TestLoginNames::read()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, names);
    QTemporaryDir dir;
    QFile file(dir.filePath(u"user.ini"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    QCOMPARE(LoginNames::Read(file.fileName()), names);
    // A file that does not exist is not an error: Read gives an empty list rather than failing.
    QCOMPARE(LoginNames::Read(dir.filePath(u"missing.ini"_s)), QStringList{});
}

void TestLoginNames::withFirst_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("ordered");
    // The chosen name goes to the front and the others keep their order behind it: b, a, c becomes
    // a, b, c.
    QTest::newRow("moves to the top")
        << QStringList{u"b"_s, u"a"_s, u"c"_s} << u"a"_s << QStringList{u"a"_s, u"b"_s, u"c"_s};
    QTest::newRow("new name") << QStringList{u"b"_s} << u"a"_s << QStringList{u"a"_s, u"b"_s};
    // The comparison is case-sensitive, so "A" stays in the list as a separate name behind the new
    // "a".
    QTest::newRow("letter case makes another name")
        << QStringList{u"A"_s, u"a"_s} << u"a"_s << QStringList{u"a"_s, u"A"_s};
    // Each copy of the name is removed before one is put at the front, so the result holds it
    // exactly once.
    QTest::newRow("duplicates of the name go")
        << QStringList{u"a"_s, u"b"_s, u"a"_s} << u"a"_s << QStringList{u"a"_s, u"b"_s};
}

void TestLoginNames::withFirst()
{
    QFETCH(QStringList, names);
    QFETCH(QString, name);
    QFETCH(QStringList, ordered);
    QCOMPARE(LoginNames::WithFirst(names, name), ordered);
}

void TestLoginNames::writeIsGbkWithCrLf()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"user.ini"_s);
    // The empty QString is what Write returns on success.
    QCOMPARE(LoginNames::Write(path, {u"小明"_s, u"b"_s}), QString());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Every line ends in CR LF, the last one too, and the name is stored as GBK bytes, not UTF-8.
    QCOMPARE(file.readAll(), Gbk::encode(u"小明"_s) + "\r\nb\r\n");
}

// A place where the file cannot be written (here a folder of that name) gives the reason and
// leaves what stands there alone.
void TestLoginNames::writeFailureIsReported()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"user.ini"_s);
    QVERIFY(QDir().mkdir(path));
    QVERIFY(!LoginNames::Write(path, {u"小明"_s}).isEmpty());
    // The existing folder must still stand after the failed write.
    QVERIFY(QFileInfo(path).isDir());
}

QTEST_GUILESS_MAIN(TestLoginNames)
#include "tst_loginnames.moc"
