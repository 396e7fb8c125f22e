// A printout's text comes back out of its PDF exactly as it was written, also for the
// characters whose glyph the font shares with a radical (小 with ⼩, 页 with ⻚).
#include "PdfText.h"
#include "report/ReportData.h"
#include "report/ReportFonts.h"
#include "report/ReportLayout.h"
#include "report/ReportPainter.h"

#include <QRawFont>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Every character of the basic CJK block that the face draws with the glyph of a radical.
QString charactersSharingARadicalGlyph(const QFont& font)
{
    const QRawFont face = QRawFont::fromFont(font);
    QHash<quint32, char16_t> characterOfGlyph;
    for (char16_t unit = 0x4E00; unit <= 0x9FFF; ++unit) {
        const QList<quint32> glyphs = face.glyphIndexesForString(QString(QChar(unit)));
        if (glyphs.size() == 1 && glyphs.first() != 0 && !characterOfGlyph.contains(glyphs.first()))
            characterOfGlyph.insert(glyphs.first(), unit);
    }
    QString characters;
    for (char16_t radical = 0x2E80; radical <= 0x2FDF; ++radical) {
        const QList<quint32> glyphs = face.glyphIndexesForString(QString(QChar(radical)));
        if (glyphs.size() == 1 && characterOfGlyph.contains(glyphs.first()))
            characters += QChar(characterOfGlyph.value(glyphs.first()));
    }
    return characters;
}

// The detail band prints once.
const TableDataSource& oneRow()
{
    static const TableDataSource rows = [] {
        TableDataSource source(QStringList{u"NAME"_s});
        source.appendRow({QString()});
        return source;
    }();
    return rows;
}

QString withoutSpaces(QString text)
{
    text.remove(QRegularExpression(u"\\s"_s));
    return text;
}

} // namespace

class TestReportPdfText : public QObject
{
    Q_OBJECT

private slots:
    void charactersSharingARadicalGlyphExtractExactly_data();
    void charactersSharingARadicalGlyphExtractExactly();
    void copyKeepsTheFacesOwnName();
};

void TestReportPdfText::charactersSharingARadicalGlyphExtractExactly_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<bool>("serif");
    QTest::addColumn<bool>("bold");
    QTest::newRow("sans") << QString() << false << false;
    QTest::newRow("sans bold") << QString() << false << true;
    QTest::newRow("serif title") << QString() << true << true;
    QTest::newRow("kai name plate") << u"AR PL UKai CN"_s << false << false;
}

void TestReportPdfText::charactersSharingARadicalGlyphExtractExactly()
{
    ReportFont font;
    QFETCH(QString, family);
    QFETCH(bool, serif);
    QFETCH(bool, bold);
    font.family = family;
    font.serif = serif;
    font.bold = bold;
    if (!HavePdfTools())
        QSKIP("pdftotext and pdffonts (poppler-utils) are not installed");
    const QString face = family.isEmpty() ? ReportFontFamily(serif) : family;
    QFont original(face);
    original.setBold(font.bold);
    if (QRawFont::fromFont(original).familyName() != face)
        QSKIP("the face is not installed");
    const QString shared = charactersSharingARadicalGlyph(original);

    // The words a hotel searches for, and every other character the face shares with a radical.
    const QString written = u"小孩 日期 页数 金额 长辈 门口 见面 马车 鱼 鸟 黄 龙 "_s + shared;
    Report report;
    report.documentName = u"字样"_s;
    report.detail.heightMm = 10;
    ReportItem text = ReportItem::label(written, 10, 0, 180);
    text.wordWrap = true;
    text.font = font;
    report.detail.items = {text};
    QTemporaryDir dir;
    const QString path = dir.filePath(u"text.pdf"_s);
    QVERIFY(WriteReportPdf(LayoutReport(report, oneRow()), path));
    QCOMPARE(withoutSpaces(PdfText(path)), withoutSpaces(written));
}

void TestReportPdfText::copyKeepsTheFacesOwnName()
{
    if (!HavePdfTools())
        QSKIP("pdftotext and pdffonts (poppler-utils) are not installed");
    Report report;
    report.documentName = u"字样"_s;
    report.detail.heightMm = 10;
    report.detail.items = {ReportItem::label(u"小金"_s, 10, 0, 50)};
    QTemporaryDir dir;
    const QString path = dir.filePath(u"name.pdf"_s);
    QVERIFY(WriteReportPdf(LayoutReport(report, oneRow()), path));
    // The file names the face the couple's machine has, as a printer or a PDF viewer knows it.
    const QString postScriptFamily = ReportFontFamily(false).remove(u' ');
    QVERIFY2(PdfFonts(path).contains(postScriptFamily, Qt::CaseInsensitive),
             qPrintable(PdfFonts(path)));
    QVERIFY(!PdfFonts(path).contains(u"Print"_s));
}

QTEST_MAIN(TestReportPdfText)
#include "tst_reportpdftext.moc"
