/*
 * Shows a rendered report in Qt's print preview dialog and adds a PDF export action to the
 * dialog's tool bar. The dialog asks for pages through paintRequested, and PaintReport draws them
 * onto whatever printer it is given. The export action asks for a path through a replaceable asker
 * kept in a function-local static; when no asker is set, it falls back to a save dialog in the
 * home folder. Both the paint handler and the export handler capture the report by reference, so
 * the report must outlive exec, which blocks until the dialog closes.
 */
#include "widgets/ReportPreview.h"

#include "report/ReportPainter.h"
#include "widgets/Dialogs.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

PdfPathAsker& pdfPathAsker()
{
    // Created on the first call, so SetPdfPathAsker can replace it before any preview has been
    // shown.
    static PdfPathAsker asker;
    return asker;
}

QString askPdfPath(QWidget* parent, const QString& suggested)
{
    // An empty std::function tests false here, which makes the file dialog the fallback.
    if (pdfPathAsker())
        return pdfPathAsker()(parent, suggested);
    // The suggestion becomes a file in the home folder: a report named "Plan" is offered as
    // <home>/Plan.pdf.
    return QFileDialog::getSaveFileName(
        parent, u"导出PDF"_s, QDir::home().filePath(suggested + u".pdf"_s), u"PDF 文件 (*.pdf)"_s);
}

void exportPdf(const RenderedReport& report, QWidget* parent)
{
    const QString path = askPdfPath(parent, report.documentName);
    // An empty path means the user cancelled, so nothing is written and no warning is shown.
    if (path.isEmpty())
        return;
    // The warning shows the path with the platform's own separators.
    if (!WriteReportPdf(report, path))
        ShowWarning(u"无法保存PDF文件："_s + QDir::toNativeSeparators(path));
}

// The export action sits in the preview's own tool bar, after its print action.
void addExportAction(QPrintPreviewDialog& dialog, const RenderedReport& report)
{
    // Parented to the dialog, so the action is deleted with it.
    auto* action = new QAction(u"导出PDF"_s, &dialog);
    action->setObjectName(QLatin1String(kExportPdfActionName));
    action->setToolTip(u"保存为PDF文件"_s);
    QObject::connect(action, &QAction::triggered, &dialog,
                     [&dialog, &report] { exportPdf(report, &dialog); });
    // If the dialog has no tool bar, the action still becomes a child of the dialog, so a lookup
    // by kExportPdfActionName still finds it.
    if (auto* toolBar = dialog.findChild<QToolBar*>())
        toolBar->addAction(action);
    else
        dialog.addAction(action);
}

// Qt's preview leaves its zoom box, page number box and the tool bar's overflow button
// without names a screen reader could say.
void nameToolBarControls(QPrintPreviewDialog& dialog)
{
    auto* toolBar = dialog.findChild<QToolBar*>();
    if (!toolBar)
        return;
    for (auto* zoom : toolBar->findChildren<QComboBox*>())
        zoom->setAccessibleName(u"缩放比例"_s);
    for (auto* page : toolBar->findChildren<QLineEdit*>())
        page->setAccessibleName(u"页码"_s);
    for (auto* button : toolBar->findChildren<QToolButton*>()) {
        // QToolBarExtension is Qt's class for the overflow button and is not public, so it is
        // matched by class name.
        if (button->inherits("QToolBarExtension"))
            button->setAccessibleName(u"更多工具"_s);
    }
}

void showAtActualSize(QPrintPreviewDialog& dialog)
{
    if (auto* preview = dialog.findChild<QPrintPreviewWidget*>()) {
        // Leaves the fit modes first, so the factor of 1.0 is the one the preview shows.
        preview->setZoomMode(QPrintPreviewWidget::CustomZoom);
        preview->setZoomFactor(1.0);
    }
}

} // namespace

void SetPdfPathAsker(PdfPathAsker asker)
{
    pdfPathAsker() = std::move(asker);
}

void ShowReportPreview(const RenderedReport& report, QWidget* parent)
{
    // High resolution, so pages printed from the preview use the printer's full resolution.
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(report.documentName);
    ApplyPageLayout(report, printer);

    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(report.documentName);
    // Runs each time the preview draws its pages, painting onto the printer the preview passes in.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&report](QPrinter* target) { PaintReport(report, *target); });
    addExportAction(dialog, report);
    nameToolBarControls(dialog);
    showAtActualSize(dialog);
    // Without a window manager "maximised" is only a wish; start at the screen's usable size so
    // the preview is never a thin strip.
    if (const QScreen* screen = dialog.screen())
        dialog.resize(screen->availableGeometry().size());
    // The resize above gives a usable size even where the maximised flag has no effect.
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    dialog.exec();
}
