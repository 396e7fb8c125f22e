// Every picture and the arrival sound lie beside the program, at the sizes the windows rely on.
#include "widgets/Pictures.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QSet>
#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;

// QTest runs initTestCase first, then each slot in declaration order; data slots feed their rows
// into the slot of the same name without the suffix.
class TestPictures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pictureFiles_data();
    void pictureFiles();
    void hiDpiVariantIsPickedUp();
    void familiesAreDistinct_data();
    void familiesAreDistinct();
    void featureCaptionBandStaysClear();
    void bubbleTailPointsAtTheHandle_data();
    void bubbleTailPointsAtTheHandle();
    void backgroundsAreOpaque_data();
    void backgroundsAreOpaque();
    void arrivalSoundIsAShortChime();

private:
    // Static, so it cannot reach bin_ and reads VELAMO_BIN_DIR again; a missing or unreadable file
    // gives a null QImage rather than an error.
    static QImage load(const QString& name);
    QDir bin_;
};

void TestPictures::initTestCase()
{
    // VELAMO_BIN_DIR names the directory holding the pictures and the sound; an empty value stops
    // the run here, before any slot reads a file.
    const QString dir = qEnvironmentVariable("VELAMO_BIN_DIR");
    QVERIFY2(!dir.isEmpty(), "VELAMO_BIN_DIR is not set");
    bin_ = QDir(dir);
}

QImage TestPictures::load(const QString& name)
{
    return QImage(QDir(qEnvironmentVariable("VELAMO_BIN_DIR")).filePath(name));
}

// Each row is a file name, its plain size, and whether a doubled @2x twin must also exist; the app
// icons are the only rows where it need not.
void TestPictures::pictureFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("hiDpi");
    // The sizes the windows were laid out for are written out here on purpose, so a changed
    // constant in Pictures.h shows up.
    for (int n = 1; n <= 16; ++n)
        QTest::addRow("feature %d", n) << Pictures::Feature(n) << QSize(82, 80) << true;
    // Ear frames come in two directions, out and in, three frames each, all 9 by 51.
    for (int frame = 1; frame <= 3; ++frame) {
        QTest::addRow("ear out %d", frame) << Pictures::EarOut(frame) << QSize(9, 51) << true;
        QTest::addRow("ear in %d", frame) << Pictures::EarIn(frame) << QSize(9, 51) << true;
    }
    QTest::newRow("background red") << u"r.png"_s << Pictures::BackgroundSize << true;
    QTest::newRow("background blue") << u"b.png"_s << Pictures::BackgroundSize << true;
    QTest::newRow("skin thumb red") << Pictures::SkinThumb(0) << Pictures::SkinThumbSize << true;
    QTest::newRow("skin thumb blue") << Pictures::SkinThumb(1) << Pictures::SkinThumbSize << true;
    // One row per listed icon size, each its own square file with no @2x twin required.
    for (int size : Pictures::AppIconSizes)
        QTest::addRow("app icon %d", size) << Pictures::AppIcon(size) << QSize(size, size) << false;
    QTest::newRow("action window") << Pictures::Action(1) << Pictures::ActionSize << true;
    QTest::newRow("action portal") << Pictures::Action(2) << Pictures::ActionSize << true;
    QTest::newRow("bubble expand") << Pictures::BubbleExpand << Pictures::BubbleSize << true;
    QTest::newRow("bubble collapse") << Pictures::BubbleCollapse << Pictures::BubbleSize << true;
    QTest::newRow("bubble close") << Pictures::BubbleClose << Pictures::BubbleCloseSize << true;
    for (int frame = 1; frame <= Pictures::WaitFrameCount; ++frame)
        QTest::addRow("wait %d", frame) << Pictures::WaitFrame(frame) << Pictures::WaitSize << true;
    QTest::newRow("guide side") << Pictures::GuideSide << Pictures::GuideSideSize << true;
    QTest::newRow("guide banner") << Pictures::GuideBanner << Pictures::GuideBannerSize << true;
    QTest::newRow("guide step on") << Pictures::GuideStepOn << Pictures::GuideStepSize << true;
    QTest::newRow("guide step off") << Pictures::GuideStepOff << Pictures::GuideStepSize << true;
    QTest::newRow("guide button on")
        << Pictures::GuideButtonOn << Pictures::GuideButtonSize << true;
    QTest::newRow("guide button off")
        << Pictures::GuideButtonOff << Pictures::GuideButtonSize << true;
    QTest::newRow("about banner") << Pictures::AboutBanner << Pictures::AboutBannerSize << true;
    QTest::newRow("window banner") << Pictures::WindowBanner << Pictures::WindowBannerSize << true;
    // Faces and avatars are numbered from zero, unlike features and ear frames, which start at
    // one.
    for (int n = 0; n < 18; ++n)
        QTest::addRow("face %d", n) << Pictures::Face(n) << QSize(24, 24) << true;
    for (int n = 0; n < 21; ++n)
        QTest::addRow("avatar %d", n) << Pictures::Avatar(n) << QSize(30, 30) << true;
    QTest::newRow("desk") << Pictures::Desk << QSize(100, 100) << true;
    // Stage pictures are named by angle, in 45-degree steps from 0 to 135.
    for (int angle : {0, 45, 90, 135})
        QTest::addRow("stage %d", angle) << Pictures::Stage(angle) << QSize(100, 100) << true;
}

// Checks the plain file's size, then for hiDpi rows the twin from Pictures::HiDpi must be exactly
// twice it, e.g. a feature of 82 by 80 needs 164 by 160.
void TestPictures::pictureFiles()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(bool, hiDpi);
    const QImage image = load(name);
    QVERIFY2(!image.isNull(), qPrintable(u"missing or unreadable: "_s + name));
    QCOMPARE(image.size(), size);
    if (hiDpi) {
        const QImage doubled = load(Pictures::HiDpi(name));
        QVERIFY2(!doubled.isNull(), qPrintable(u"missing: "_s + Pictures::HiDpi(name)));
        QCOMPARE(doubled.size(), size * 2);
    }
    // Something is drawn: not one flat colour.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QSet<QRgb> colours;
    // Scanning stops after the first row that brings the count to four, since the inner loop
    // finishes its row; a picture of three colours or fewer fails.
    for (int y = 0; y < argb.height() && colours.size() < 4; ++y) {
        for (int x = 0; x < argb.width(); ++x)
            colours.insert(argb.pixel(x, y));
    }
    QVERIFY2(colours.size() >= 4, "picture is (nearly) one flat colour");
}

// Relies on main setting QT_SCALE_FACTOR to 2 before the application is built.
void TestPictures::hiDpiVariantIsPickedUp()
{
    // The windows load pictures by their plain name; this test runs on a screen of density 2
    // (see main), where Qt must find the @2x file by itself.
    QCOMPARE(qApp->devicePixelRatio(), 2.0);
    // QIcon is given the plain path only; finding the @2x file beside it is left to Qt.
    const QIcon icon(bin_.filePath(Pictures::Feature(1)));
    const QPixmap sharp = icon.pixmap(Pictures::FeatureSize);
    // The pixmap is measured in device pixels, so at density 2 it must be twice FeatureSize.
    QCOMPARE(sharp.size(), Pictures::FeatureSize * 2);
    // The file is converted to the pixmap's format so the comparison is about pixels, not how they
    // are stored.
    QCOMPARE(sharp.toImage(),
             load(Pictures::HiDpi(Pictures::Feature(1))).convertToFormat(sharp.toImage().format()));
}

// Each row is one family whose pictures must all differ from one another.
void TestPictures::familiesAreDistinct_data()
{
    QTest::addColumn<QStringList>("names");
    QStringList features, ears, faces, avatars, stages, waits;
    for (int n = 1; n <= 16; ++n)
        features << Pictures::Feature(n);
    for (int frame = 1; frame <= 3; ++frame)
        ears << Pictures::EarOut(frame) << Pictures::EarIn(frame);
    for (int n = 0; n < 18; ++n)
        faces << Pictures::Face(n);
    for (int n = 0; n < 21; ++n)
        avatars << Pictures::Avatar(n);
    for (int angle : {0, 45, 90, 135})
        stages << Pictures::Stage(angle);
    for (int frame = 1; frame <= 4; ++frame)
        waits << Pictures::WaitFrame(frame);
    QTest::newRow("features") << features;
    QTest::newRow("ear frames") << ears; // an animation of equal frames would stand still
    QTest::newRow("faces") << faces;
    QTest::newRow("avatars") << avatars;
    QTest::newRow("stages") << stages;
    QTest::newRow("waiting strip") << waits;
    QTest::newRow("backgrounds") << QStringList{u"r.png"_s, u"b.png"_s};
    QTest::newRow("actions") << QStringList{Pictures::Action(1), Pictures::Action(2)};
}

// Compares each unordered pair once, j starting past i, so n names give n(n-1)/2 comparisons, e.g.
// 21 avatars give 210, each loading both files again.
void TestPictures::familiesAreDistinct()
{
    QFETCH(QStringList, names);
    for (int i = 0; i < names.size(); ++i) {
        for (int j = i + 1; j < names.size(); ++j) {
            QVERIFY2(load(names.at(i)) != load(names.at(j)),
                     qPrintable(names.at(i) + u" equals "_s + names.at(j)));
        }
    }
}

// Only the plain files are checked, not the @2x twins.
void TestPictures::featureCaptionBandStaysClear()
{
    // The caption label is drawn over the bottom of the hit area; the glyph must leave it clear.
    for (int n = 1; n <= 16; ++n) {
        const QImage image = load(Pictures::Feature(n)).convertToFormat(QImage::Format_ARGB32);
        // On an 82 by 80 feature this covers the bottom ten rows, 820 pixels, each needing alpha
        // under 24.
        for (int y = 70; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                QVERIFY2(qAlpha(image.pixel(x, y)) < 24, qPrintable(Pictures::Feature(n)));
        }
    }
}

void TestPictures::bubbleTailPointsAtTheHandle_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("tipX");
    QTest::newRow("expand") << Pictures::BubbleExpand << Pictures::BubbleExpandTipX;
    QTest::newRow("collapse") << Pictures::BubbleCollapse << Pictures::BubbleCollapseTipX;
}

void TestPictures::bubbleTailPointsAtTheHandle()
{
    QFETCH(QString, name);
    QFETCH(int, tipX);
    // Placed at (handle.left - 42, handle.top - 60) resp. (handle.left - 135, ...), the tail
    // must end over the handle's column, and the bubble must be see-through around it.
    QCOMPARE(tipX, name == Pictures::BubbleExpand ? 42 + 4 : 135 + 4);
    const QImage image = load(name).convertToFormat(QImage::Format_ARGB32);
    // Four pixels above the tip's lowest row the tail must be mostly opaque, alpha above 128.
    QVERIFY(qAlpha(image.pixel(tipX, Pictures::BubbleTipY - 4)) > 128);
    // Twenty pixels to the side of the tail there must be nothing drawn at all.
    QCOMPARE(qAlpha(image.pixel(tipX + 20, Pictures::BubbleTipY - 2)), 0);
    QCOMPARE(qAlpha(image.pixel(image.width() - 1, image.height() - 1)), 0);
    // Inside the text area the bubble is fully opaque, so text is drawn on a solid fill.
    QVERIFY(qAlpha(image.pixel(Pictures::BubbleTextLeft + 5, Pictures::BubbleTextTop + 5)) == 255);
}

void TestPictures::backgroundsAreOpaque_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("reddish");
    QTest::newRow("red") << u"r.png"_s << true;
    QTest::newRow("blue") << u"b.png"_s << false;
}

void TestPictures::backgroundsAreOpaque()
{
    QFETCH(QString, name);
    QFETCH(bool, reddish);
    const QImage image = load(name).convertToFormat(QImage::Format_ARGB32);
    // Top-left, middle and bottom-right corner of a 600 by 420 picture.
    for (const QPoint at : {QPoint(0, 0), QPoint(300, 210), QPoint(599, 419)}) {
        const QColor colour = image.pixelColor(at);
        QCOMPARE(colour.alpha(), 255);
        // At every probe the red picture must be redder than blue, and the blue one must not be.
        QCOMPARE(colour.red() > colour.blue(), reddish);
    }
}

// Reads the sound as a plain 44-byte WAVE header followed by 16-bit samples; the data tag is
// expected at offset 36, which holds only when the fmt chunk is 16 bytes.
void TestPictures::arrivalSoundIsAShortChime()
{
    QFile file(bin_.filePath(Pictures::MessageSound));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray wav = file.readAll();
    // More than the 44-byte header, so at least some sample data follows.
    QVERIFY(wav.size() > 44);
    QCOMPARE(wav.left(4), "RIFF"_ba);
    QCOMPARE(wav.mid(8, 8), "WAVEfmt "_ba);
    QDataStream in(wav);
    in.setByteOrder(QDataStream::LittleEndian);
    // Skips the RIFF tag to reach the size field at offset 4.
    in.skipRawData(4);
    quint32 riffSize = 0, fmtSize = 0, rate = 0, byteRate = 0, dataSize = 0;
    quint16 format = 0, channels = 0, blockAlign = 0, bits = 0;
    in >> riffSize;
    // Skips the WAVE and fmt tags, leaving the stream at offset 16.
    in.skipRawData(8);
    in >> fmtSize >> format >> channels >> rate >> byteRate >> blockAlign >> bits;
    // The RIFF size counts everything after its own first 8 bytes.
    QCOMPARE(riffSize, quint32(wav.size() - 8));
    QCOMPARE(format, quint16(1)); // PCM
    QCOMPARE(bits, quint16(16));
    // Two bytes per 16-bit sample, e.g. 22050 Hz mono gives 44100 bytes per second.
    QCOMPARE(byteRate, rate * channels * 2);
    QCOMPARE(wav.mid(36, 4), "data"_ba);
    // Skips the data tag at 36, so dataSize is read from 40 and the stream sits on the first
    // sample at 44.
    in.skipRawData(4);
    in >> dataSize;
    QCOMPARE(dataSize, quint32(wav.size() - 44));

    // Samples of all channels are counted together, so seconds divides by channels too, e.g. 35280
    // bytes mono at 22050 Hz gives 17640 samples, 0.8 s.
    const int count = int(dataSize / 2);
    const double seconds = double(count) / channels / rate;
    QVERIFY2(seconds > 0.3 && seconds < 2.0, "a chime, not a click or a tune");
    QList<qint16> samples(count);
    for (qint16& sample : samples)
        in >> sample;
    int peak = 0;
    for (qint16 sample : samples)
        peak = std::max(peak, std::abs(int(sample)));
    // The peak must exceed 9830.1 and stay under 31128.65, i.e. from 9831 to 31128.
    QVERIFY2(peak > 32767 * 0.3, "too quiet");
    QVERIFY2(peak < 32767 * 0.95, "clips");
    // Two notes: the sound swells again when the second one strikes.
    const auto loudness = [&](double from, double to) {
        double sum = 0;
        const int first = int(from * rate), last = int(to * rate);
        for (int i = first; i < last; ++i)
            sum += double(samples.at(i)) * samples.at(i);
        return std::sqrt(sum / (last - first));
    };
    // The first 50 ms must be louder than the dip from 120 to 170 ms, where the first note decays.
    QVERIFY(loudness(0.0, 0.05) > loudness(0.12, 0.17));
    QVERIFY2(loudness(0.19, 0.24) > loudness(0.12, 0.17) * 1.2, "no second note");
    // The second note must also be over four times as loud as the last 100 ms, so the sound fades
    // out.
    QVERIFY(loudness(0.19, 0.24) > loudness(seconds - 0.1, seconds) * 4);
    // It starts and ends at silence, so the speaker does not click.
    QVERIFY(std::abs(int(samples.first())) < 200);
    QVERIFY(std::abs(int(samples.last())) < 200);
}

int main(int argc, char* argv[])
{
    // Must be set before QGuiApplication is built, or the density-2 check in
    // hiDpiVariantIsPickedUp fails.
    qputenv("QT_SCALE_FACTOR", "2");
    QGuiApplication app(argc, argv);
    TestPictures test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_pictures.moc"
