/*
 * Checks each codec layer the protocol uses: the RC4 state and its key-length rule, base64 broken
 * into CR LF lines that decoding skips along with stray bytes, and packed text built from zlib,
 * RC4 and base64, including fixed outputs the server must match. Packed bodies, a 32-character
 * prefix followed by packed text, are decoded whole by UnpackBody and in pieces by
 * PackedBodyDecoder, and both paths must agree and fail alike. For limits, a DecodeText call
 * without one truncates a long text to kMessageDecodeLimit, while calls given one return the whole
 * text or throw CodecError.
 */
#include "base/Gbk.h"
#include "base/Settings.h"
#include "protocol/Codec.h"
#include "protocol/PackedStream.h"
#include "protocol/RC4.h"

#include <QRandomGenerator>
#include <QTest>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Bytes that zlib cannot shrink much, so the packed text is long and spans many lines.
QByteArray noise(qsizetype size, quint32 seed = 7)
{
    // A fixed seed makes the bytes the same on every run, so failures reproduce; bounded(256)
    // covers every byte value from 0 to 255.
    QRandomGenerator generator(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = static_cast<char>(generator.bounded(256));
    return bytes;
}

QByteArray withoutLineBreaks(QByteArray packed)
{
    // Drops only CR LF pairs, the breaks that EncodeBase64 writes after each full line.
    return packed.replace("\r\n", "");
}

// Inserts a stray byte after every third character.
QByteArray withStrayBytes(const QByteArray& packed)
{
    // Nine stray characters, cycled by position: after index 2 comes stray[2], a LF, and after
    // index 5 comes '*'. Subtracting one from sizeof skips the terminating NUL.
    static const char stray[] = " \r\n\t#*-\x01\xff";
    QByteArray out;
    for (qsizetype i = 0; i < packed.size(); ++i) {
        out += packed.at(i);
        if (i % 3 == 2)
            out += stray[i % (sizeof(stray) - 1)];
    }
    return out;
}

// The compiled-in codec key, which client and server share unless configured otherwise.
const QString kKey = Settings().codecKey;

} // namespace

class TestCodec : public QObject
{
    Q_OBJECT

private slots:

    void rc4KnownVector();
    void rc4StateLayout();
    void rc4KeyLength_data();
    void rc4KeyLength();

    void base64Lines_data();
    void base64Lines();
    void base64SkipsStrayBytes();

    void wireFormat_data();
    void wireFormat();
    void roundTrip_data();
    void roundTrip();
    void messageLimitCutsSilently();
    void documentLimitDecodesWholeOrFails();
    void failures_data();
    void failures();
    void emptyInputGivesEmptyText();
    void packedBody();
    void bodyDecodedInPieces_data();
    void bodyDecodedInPieces();
    void bodyDecodeStopsAtItsLimit();
    void bodyDecodeFailures_data();
    void bodyDecodeFailures();
};

void TestCodec::rc4KnownVector()
{
    const QByteArray key = "Key";
    const QByteArray plain = "Plaintext";
    RC4State state;
    RC4Init(state, reinterpret_cast<const quint8*>(key.constData()), int(key.size()));
    QByteArray out(plain.size(), '\0');
    RC4Crypt(state, reinterpret_cast<const quint8*>(plain.constData()),
             reinterpret_cast<quint8*>(out.data()), plain.size());
    // The widely used RC4 check: key "Key" over "Plaintext" gives these nine bytes.
    QCOMPARE(out.toHex().toUpper(), QByteArray("BBF316E8D940AF0AD3"));
}

void TestCodec::rc4StateLayout()
{
    const quint8 key[] = {1, 2, 3};
    RC4State state;
    RC4Init(state, key, 3);
    // The upper half keeps the scheduled permutation; crypting moves only the lower half.
    QVERIFY(std::equal(state.begin(), state.begin() + 256, state.begin() + 256));
    const RC4State scheduled = state;
    quint8 buffer[64] = {};
    // Encrypting 64 zero bytes in place must change the lower half and leave the upper half as
    // scheduled.
    RC4Crypt(state, buffer, buffer, sizeof buffer);
    QVERIFY(std::equal(scheduled.begin() + 256, scheduled.end(), state.begin() + 256));
    QVERIFY(!std::equal(scheduled.begin(), scheduled.begin() + 256, state.begin()));
    RC4Burn(state);
    // RC4Burn overwrites every byte with 0xFF.
    QVERIFY(std::all_of(state.begin(), state.end(), [](quint8 b) { return b == 0xFF; }));
}

void TestCodec::rc4KeyLength_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("valid");
    QTest::newRow("zero") << 0 << false;
    QTest::newRow("one") << 1 << true;
    QTest::newRow("256") << 256 << true;
    QTest::newRow("257") << 257 << false;
}

void TestCodec::rc4KeyLength()
{
    QFETCH(int, length);
    QFETCH(bool, valid);
    // The buffer is longer than any tested length, so only the length argument varies. Lengths 1
    // to 256 are accepted, and 0 or 257 throws std::invalid_argument.
    const QByteArray key(300, 'k');
    RC4State state;
    try {
        RC4Init(state, reinterpret_cast<const quint8*>(key.constData()), length);
        QVERIFY(valid);
    } catch (const std::invalid_argument& error) {
        QVERIFY(!valid);
        QCOMPARE(QByteArray(error.what()), QByteArray("RC4: Invalid key length"));
    }
}

void TestCodec::base64Lines_data()
{
    QTest::addColumn<int>("byteCount");
    QTest::addColumn<QList<int>>("lineLengths"); // lengths of the lines, CR LF excluded
    QTest::addColumn<bool>("endsWithBreak");
    QTest::newRow("nothing") << 0 << QList<int>{} << false;
    // 57 bytes give exactly 76 characters (57 × 4 / 3 = 76), and a full line ends with CR LF. 58
    // bytes leave one byte, which becomes a padded 4-character line with no trailing break.
    QTest::newRow("57 bytes fill one line") << 57 << QList<int>{76} << true;
    QTest::newRow("58 bytes start a second") << 58 << QList<int>{76, 4} << false;
    QTest::newRow("114 bytes fill two lines") << 114 << QList<int>{76, 76} << true;
}

void TestCodec::base64Lines()
{
    QFETCH(int, byteCount);
    QFETCH(QList<int>, lineLengths);
    QFETCH(bool, endsWithBreak);
    const QByteArray bytes = noise(byteCount);
    const QByteArray text = EncodeBase64(bytes);
    QCOMPARE(text.endsWith("\r\n"), endsWithBreak);
    QList<int> lengths;
    // Splitting on LF and dropping a trailing CR measures each line without its break.
    for (const QByteArray& line : text.split('\n')) {
        if (!line.isEmpty())
            lengths.append(int(line.size() - (line.endsWith('\r') ? 1 : 0)));
    }
    QCOMPARE(lengths, lineLengths);
    // Apart from the breaks, the text equals Qt's plain base64 of the same bytes.
    QCOMPARE(withoutLineBreaks(text), bytes.toBase64());
    QCOMPARE(DecodeBase64(text), bytes);
}

void TestCodec::base64SkipsStrayBytes()
{
    // Spaces, CR, LF and '#' are skipped between the characters. One '=' of padding gives two
    // bytes in the last group, and two give one byte; input with no base64 characters gives
    // nothing.
    QCOMPARE(DecodeBase64(" aG\r\nVs#bG8=\n"), QByteArray("hello"));
    QCOMPARE(DecodeBase64("aGk="), QByteArray("hi"));
    QCOMPARE(DecodeBase64("aA=="), QByteArray("h"));
    QCOMPARE(DecodeBase64("\x80\xff<>"), QByteArray());
}

// Packed texts computed by an independent zlib + RC4 + base64 with the default key: the
// server decodes exactly these bytes.
void TestCodec::wireFormat_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("packed");
    QTest::newRow("empty") << QByteArray() << QByteArray("9OBSTLoX/Sw=");
    QTest::newRow("hello") << QByteArray("hello") << QByteArray("9OCaBHfeNCrPAb75SA==");
    QTest::newRow("GBK") << Gbk::encode(u"中文"_s) << QByteArray("9ODqOlvL7C3HK5HC");
}

void TestCodec::wireFormat()
{
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, packed);
    // For a given key, encoding yields one fixed text, so it is compared byte for byte.
    QCOMPARE(EncodeText(plain, kKey), packed);
    QCOMPARE(DecodeText(packed, kKey), plain);
}

void TestCodec::roundTrip_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::newRow("ASCII") << QByteArray("<htep><cmd>LOGIN</cmd></htep>");
    QTest::newRow("GBK text") << Gbk::encode(u"婚礼筹备：王小明与李丽，酒席 12 桌"_s);
    QTest::newRow("all byte values") << noise(4000);
    // Exactly kMessageDecodeLimit bytes still decode whole.
    QTest::newRow("exactly the message limit") << noise(kMessageDecodeLimit);
}

void TestCodec::roundTrip()
{
    QFETCH(QByteArray, plain);
    const QByteArray packed = EncodeText(plain, kKey);
    // Line breaks appear only when the packed text is longer than one 76-character line.
    QVERIFY(packed.contains("\r\n") == (packed.size() > 76));
    QCOMPARE(DecodeText(packed, kKey), plain);
    QCOMPARE(DecodeText(withoutLineBreaks(packed), kKey), plain);
    // Decoding ignores both removed breaks and inserted stray bytes.
    QCOMPARE(DecodeText(withStrayBytes(packed), kKey), plain);
}

void TestCodec::messageLimitCutsSilently()
{
    // 100000 bytes exceed the message limit; the default decode returns only the first
    // kMessageDecodeLimit bytes and throws nothing.
    const QByteArray plain = noise(100000);
    const QByteArray decoded = DecodeText(EncodeText(plain, kKey), kKey);
    QCOMPARE(decoded.size(), kMessageDecodeLimit);
    QCOMPARE(decoded, plain.left(kMessageDecodeLimit));
}

void TestCodec::documentLimitDecodesWholeOrFails()
{
    // 22 bytes × 20000 = 440000 bytes of plain text.
    const QByteArray plain = QByteArray("<ROW ID=\"1\" NAME=\"x\"/>").repeated(20000); // 440 KB
    const QByteArray packed = EncodeText(plain, kKey);
    QCOMPARE(DecodeText(packed, kKey, kDocumentDecodeLimit), plain);
    QCOMPARE(DecodeText(packed, kKey, plain.size()), plain); // exactly at the cap still fits
    // A limit one byte under the size throws CodecError instead of truncating.
    QVERIFY_THROWS_EXCEPTION(CodecError, DecodeText(packed, kKey, plain.size() - 1));
}

void TestCodec::failures_data()
{
    QTest::addColumn<QByteArray>("packed");
    const QByteArray good = EncodeText(noise(3000), kKey);
    // Half of a packed text, a text with eight characters overwritten at offset 40, and one that
    // was never packed must each throw CodecError with a non-empty message.
    QTest::newRow("truncated") << good.left(good.size() / 2);
    QTest::newRow("corrupted") << QByteArray(good).replace(40, 8, "AAAAAAAA");
    QTest::newRow("HTML error page") << QByteArray("<html><body>502 Bad Gateway</body></html>");
}

void TestCodec::failures()
{
    QFETCH(QByteArray, packed);
    try {
        DecodeText(packed, kKey);
        QFAIL("decoding succeeded");
    } catch (const CodecError& error) {
        QVERIFY(qstrlen(error.what()) > 0);
    }
}

void TestCodec::emptyInputGivesEmptyText()
{
    QCOMPARE(DecodeText(QByteArray(), kKey), QByteArray());
    QCOMPARE(DecodeText("\r\n \r\n", kKey), QByteArray());
    // Even empty input yields a non-empty packed text, as the empty row of the wire table shows.
    QVERIFY(!EncodeText(QByteArray(), kKey).isEmpty());
}

void TestCodec::packedBody()
{
    const QByteArray plain = Gbk::encode(u"同步文档"_s);
    const QByteArray body = PackBody(plain, kKey);
    // PackBody puts 32 '0' characters in front of EncodeText's output.
    QCOMPARE(body.left(32), QByteArray(32, '0'));
    QCOMPARE(body.mid(32), EncodeText(plain, kKey));
    // The receiver ignores whatever stands in the first 32 characters.
    QCOMPARE(UnpackBody(QByteArray(32, 'Z') + body.mid(32), kKey), plain);

    // Text packed under another key does not decode.
    const QByteArray foreign = PackBody(plain, u"another-key!"_s);
    // Decoding under the wrong key fails with CodecError instead of returning bytes.
    QVERIFY_THROWS_EXCEPTION(CodecError, UnpackBody(foreign, kKey));
}

namespace {

// Feeds body to decoder in pieces of the given size; the last piece goes on to finish().
QByteArray decodeInPieces(const QByteArray& body, qsizetype piece, qsizetype limit)
{
    // Progress::Full means the limit stopped decoding, and this helper treats that as an error by
    // throwing.
    PackedBodyDecoder decoder(limit, kKey);
    // qMin trims the last slice to whatever remains.
    for (qsizetype at = 0; at < body.size(); at += piece) {
        if (decoder.feed(QByteArrayView(body).sliced(at, qMin(piece, body.size() - at))) ==
            PackedBodyDecoder::Progress::Full)
            throw CodecError("full");
    }
    // finish is called after the last feed and before plain() is read, as in
    // bodyDecodeStopsAtItsLimit.
    decoder.finish();
    return decoder.plain();
}

} // namespace

// Pieces of any size, cutting base64 groups, line breaks and the prefix anywhere, give what
// decoding the whole body gives.
void TestCodec::bodyDecodedInPieces_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qsizetype>("piece");
    const QByteArray noisy = PackBody(noise(200000), kKey);
    const QByteArray document =
        PackBody(QByteArray("<row><id>MQ==</id></row>").repeated(40000), kKey);
    QTest::newRow("noise, one byte at a time") << PackBody(noise(3000), kKey) << qsizetype(1);
    // A piece of 31 cuts the 32-character prefix. Pieces of 4097 cut base64 groups of four and
    // 78-byte lines at shifting points.
    QTest::newRow("noise, prefix cut") << noisy << qsizetype(31);
    QTest::newRow("noise, odd pieces") << noisy << qsizetype(4097);
    QTest::newRow("repetitive text, small pieces") << document << qsizetype(77);
    QTest::newRow("stray bytes") << QByteArray(32, '0') + withStrayBytes(document.mid(32))
                                 << qsizetype(1000);
    // 1 << 30 exceeds the body, so qMin hands it over in a single feed.
    QTest::newRow("whole body at once") << document << qsizetype(1 << 30);
    QTest::newRow("empty text") << PackBody(QByteArray(), kKey) << qsizetype(3);
    QTest::newRow("no text at all") << QByteArray(32, '0') << qsizetype(5);
}

void TestCodec::bodyDecodedInPieces()
{
    QFETCH(QByteArray, body);
    QFETCH(qsizetype, piece);
    // Pieced decoding is compared with UnpackBody on the whole body under the same limit.
    QCOMPARE(decodeInPieces(body, piece, kDocumentDecodeLimit),
             UnpackBody(body, kKey, kDocumentDecodeLimit));
}

// The text stops at the limit, keeping what is not yet inflated; a raised limit goes on.
void TestCodec::bodyDecodeStopsAtItsLimit()
{
    // An 18-byte tag plus 1 MiB of 'A' deflates small, so one feed inflates far past the 100-byte
    // limit.
    const QByteArray plain = QByteArray("<syn><cid>c1</cid>") + QByteArray(1 << 20, 'A');
    const QByteArray body = PackBody(plain, kKey);
    PackedBodyDecoder decoder(100, kKey);
    // Feeding the whole body returns Full, and plain() then holds exactly the limit.
    QCOMPARE(decoder.feed(body), PackedBodyDecoder::Progress::Full);
    QCOMPARE(decoder.plain(), plain.left(100));
    // Raising the limit and feeding nothing resumes from what the decoder holds. One byte short
    // still gives Full; the exact size gives Ended.
    decoder.setLimit(plain.size() - 1);
    QCOMPARE(decoder.feed({}), PackedBodyDecoder::Progress::Full);
    decoder.setLimit(plain.size());
    QCOMPARE(decoder.feed({}), PackedBodyDecoder::Progress::Ended);
    decoder.finish();
    QCOMPARE(decoder.plain(), plain);
}

void TestCodec::bodyDecodeFailures_data()
{
    QTest::addColumn<QByteArray>("body");
    const QByteArray good = PackBody(noise(3000), kKey);
    QTest::newRow("truncated") << good.left(good.size() / 2);
    // Offset 80 lies past the 32-character prefix, so the damage falls in the packed text.
    QTest::newRow("corrupted") << QByteArray(good).replace(80, 8, "AAAAAAAA");
    QTest::newRow("HTML error page")
        << QByteArray(32, '0') + QByteArray("<html><body>502 Bad Gateway</body></html>");
}

void TestCodec::bodyDecodeFailures()
{
    QFETCH(QByteArray, body);
    QVERIFY_THROWS_EXCEPTION(CodecError, UnpackBody(body, kKey, kDocumentDecodeLimit));
    // The streaming decoder must refuse the same bodies that UnpackBody refuses.
    QVERIFY_THROWS_EXCEPTION(CodecError, decodeInPieces(body, 100, kDocumentDecodeLimit));
}

QTEST_GUILESS_MAIN(TestCodec)
#include "tst_codec.moc"
