/*
 * Drives the registration dialog. Prepare loads the portal's registration page. Every load start
 * bumps a counter and hides the success panel. Every finished load asks the page for its HTML, and
 * shows the panel over the whole dialog only when that HTML has the success marker and no newer
 * load has begun. resizeEvent keeps the panel the dialog's size, and "返回" hides it and closes the
 * window.
 */
#include "community/Reg.h"

#include "net/PortalUrls.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

TFormReg::TFormReg(QWidget* parent)
    : QDialog(parent), WebView(new QWebEngineView(this)), PanelSuccess(new QWidget(this)),
      LabelSuccess(new QLabel(u"恭喜您！您已注册成功，请返回登录！"_s, PanelSuccess)),
      ButtonBack(new QPushButton(u"返回"_s, PanelSuccess))
{
    setObjectName(u"FormReg"_s);
    setWindowTitle(u"用户注册"_s);
    resize(640, 520);

    WebView->setObjectName(u"WebView"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(WebView);

    PanelSuccess->setObjectName(u"PanelSuccess"_s);
    PanelSuccess->setAutoFillBackground(true);
    LabelSuccess->setObjectName(u"LabelSuccess"_s);
    LabelSuccess->setAlignment(Qt::AlignCenter);
    ButtonBack->setObjectName(u"ButtonBack"_s);
    auto* panelLayout = new QVBoxLayout(PanelSuccess);
    panelLayout->addStretch();
    panelLayout->addWidget(LabelSuccess);
    panelLayout->addWidget(ButtonBack, 0, Qt::AlignHCenter);
    panelLayout->addStretch();
    // The panel starts hidden, and only the toHtml callback shows it.
    PanelSuccess->hide();

    connect(WebView, &QWebEngineView::loadStarted, this, &TFormReg::WebViewDownloadBegin);
    connect(WebView, &QWebEngineView::loadFinished, this, &TFormReg::WebViewDocumentComplete);
    connect(ButtonBack, &QPushButton::clicked, this, &TFormReg::ButtonBackClick);
}

void TFormReg::Prepare()
{
    PanelSuccess->hide();
    // Setting the address starts a load, which fires loadStarted and bumps the count.
    WebView->setUrl(QUrl(PortalUrl(u"/softreg.php?version=2.00"_s)));
}

bool TFormReg::IsSuccessPage(const QString& html)
{
    return html.contains(u"<!--SUCCESS-->"_s);
}

void TFormReg::WebViewDownloadBegin()
{
    // Each start bumps the count, so a callback holding an older count is ignored.
    ++m_load;
    PanelSuccess->hide();
}

void TFormReg::WebViewDocumentComplete()
{
    // A load that failed still shows a page; only its text decides.
    PanelSuccess->hide();
    // toHtml answers later. The load number and a QPointer are captured, so the callback does
    // nothing if the dialog is gone or another load started meanwhile.
    const int load = m_load;
    QPointer<TFormReg> self(this);
    WebView->page()->toHtml([self, load](const QString& html) {
        if (self && self->m_load == load && IsSuccessPage(html)) {
            self->placeSuccessPanel();
            self->PanelSuccess->show();
            // Raising puts the panel above the browser, its sibling, so it covers the page.
            self->PanelSuccess->raise();
        }
    });
}

void TFormReg::ButtonBackClick()
{
    PanelSuccess->hide();
    close();
}

void TFormReg::placeSuccessPanel()
{
    // The panel covers the whole client area. This is called on every resize, so the panel is
    // already the right size whenever it is shown.
    PanelSuccess->setGeometry(rect());
}

void TFormReg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    placeSuccessPanel();
}
