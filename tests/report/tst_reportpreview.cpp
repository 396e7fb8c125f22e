// The print preview: opened maximised at 100 %, showing every page, and saving a PDF from its
// tool bar.
#include "PdfText.h"
#include "ScriptedDialogs.h"
#include "Unnamed.h"
#include "report/ReportData.h"
#include "report/ReportLayout.h"
#include "tasks/TaskScheduleReport.h"
#include "widgets/ReportPreview.h"

#include <QAction>
#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// What the test saw of the open preview; the preview is always closed after looking.
struct PreviewSeen
{
    // Stays false until the preview dialog is the active modal widget.
    bool found = false;
    bool maximised = false;
    // The defaults differ from what the preview must show, so the checks fail if the dialog is
    // never inspected.
    QPrintPreviewWidget::ZoomMode zoomMode = QPrintPreviewWidget::FitToWidth;
    double zoomFactor = 0;
    int pageCount = 0;
    bool exportTriggered = false;
    // Whatever UnnamedControls reports for the dialog; the test expects an empty list.
    QStringList unnamed;
};

// Schedule rows for the given number of tasks, with budgets of i yuan in ten-thousandths and
// STATUS alternating 1 and 0; 50 tasks give more than one page.
RenderedReport scheduleOf(int tasks)
{
    TableDataSource rows({u"NAME"_s, u"BUDGET"_s, u"STATUS"_s});
    for (int i = 1; i <= tasks; ++i)
        rows.appendRow({u"事项%1"_s.arg(i), qint64(i * 10000), i % 2});
    return LayoutReport(TaskScheduleReport::definition(), rows);
}

// Looks at the preview as soon as it is open, presses its export action, then closes it.
void inspectPreviewWhenOpen(PreviewSeen& seen)
{
    // The zero-delay timer fires once the modal preview's event loop runs; seen is captured by
    // reference and read only after ShowReportPreview returns.
    QTimer::singleShot(0, qApp, [&seen] {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        // No modal preview yet: re-arm for the next turn of the event loop and keep waiting.
        if (!dialog) {
            inspectPreviewWhenOpen(seen);
            return;
        }
        seen.found = true;
        seen.maximised = dialog->windowState().testFlag(Qt::WindowMaximized);
        seen.unnamed = UnnamedControls(dialog);
        if (auto* preview = dialog->findChild<QPrintPreviewWidget*>()) {
            seen.zoomMode = preview->zoomMode();
            seen.zoomFactor = preview->zoomFactor();
            seen.pageCount = preview->pageCount();
        }
        // The export action is found by its object name; triggering it before reject runs the
        // export while the preview is still open.
        if (auto* action = dialog->findChild<QAction*>(QLatin1String(kExportPdfActionName))) {
            seen.exportTriggered = true;
            action->trigger();
        }
        // Closing the dialog lets ShowReportPreview return to the test.
        dialog->reject();
    });
}

} // namespace

class TestReportPreview : public QObject
{
    Q_OBJECT

private slots:
    // Resets the PDF path asker after each test so no lambda holding a finished test's locals is
    // called later.
    void cleanup() { SetPdfPathAsker({}); }
    void opensMaximisedAtActualSizeAndExportsPdf();
    void failedExportIsReported();
};

void TestReportPreview::opensMaximisedAtActualSizeAndExportsPdf()
{
    const RenderedReport rendered = scheduleOf(50);
    QVERIFY(rendered.pages.size() > 1);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"日程.pdf"_s);
    QString suggested;
    // Records the file name the preview suggests and answers with a path in the temporary folder.
    SetPdfPathAsker([&](QWidget*, const QString& name) {
        suggested = name;
        return pdf;
    });

    PreviewSeen seen;
    inspectPreviewWhenOpen(seen);
    ShowReportPreview(rendered);

    QVERIFY(seen.found);
    QVERIFY(seen.maximised);
    QCOMPARE(seen.unnamed.join(u", "_s), QString());
    QCOMPARE(seen.zoomMode, QPrintPreviewWidget::CustomZoom);
    QCOMPARE(seen.zoomFactor, 1.0);
    QCOMPARE(seen.pageCount, rendered.pages.size());
    QVERIFY(seen.exportTriggered);
    QCOMPARE(suggested, u"结婚事项进度安排表"_s);
    QVERIFY(QFileInfo::exists(pdf));
    if (!HavePdfTools())
        QSKIP("pdftotext is not installed; the PDF's content is not checked");
    const QString text = PdfText(pdf);
    // pdftotext ends each page with a form feed, so counting them counts the PDF's pages.
    QCOMPARE(text.count(u'\f'), rendered.pages.size());
    QVERIFY(text.contains(u"结婚事项进度安排表"_s));
    QVERIFY(text.contains(u"事项50"_s));
}

void TestReportPreview::failedExportIsReported()
{
    QTemporaryDir dir;
    // The folder does not exist, so saving must fail, show a warning and leave no file.
    const QString unwritable = dir.filePath(u"no-such-folder/日程.pdf"_s);
    SetPdfPathAsker([&](QWidget*, const QString&) { return unwritable; });
    ScriptedDialogs dialogs;
    dialogs.expect(DialogService::Kind::Warning);

    PreviewSeen seen;
    inspectPreviewWhenOpen(seen);
    ShowReportPreview(scheduleOf(3));

    QVERIFY(seen.exportTriggered);
    QVERIFY(dialogs.allShown());
    QVERIFY(dialogs.lastText().startsWith(u"无法保存PDF文件："_s));
    QVERIFY(!QFileInfo::exists(unwritable));
}

QTEST_MAIN(TestReportPreview)
#include "tst_reportpreview.moc"
