#include "community/Shop.h"

#include "net/PortalUrls.h"
#include "widgets/Shell.h"

#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

namespace {

// The page a link asks to open in a new window becomes: never shown, it hands its first
// address to the person's web browser and goes away. Only web addresses are handed on.
class NewWindowPage : public QWebEnginePage
{
public:
    explicit NewWindowPage(QObject* parent) : QWebEnginePage(parent)
    {
        // Some links reach the new page as a change of address rather than a navigation.
        connect(this, &QWebEnginePage::urlChanged, this, &NewWindowPage::Open);
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        Open(url);
        return false;
    }

private:
    void Open(const QUrl& url)
    {
        if (m_done || url.isEmpty() || url == QUrl(u"about:blank"_s))
            return;
        m_done = true;
        if (url.scheme() == u"http"_s || url.scheme() == u"https"_s)
            OpenUrl(url.toString());
        deleteLater();
    }

    bool m_done = false;
};

class ShopPage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    QWebEnginePage* createWindow(WebWindowType) override { return new NewWindowPage(this); }
};

} // namespace

TFormShop::TFormShop(QWidget* parent) : QDialog(parent), m_browser(new QWebEngineView(this))
{
    setObjectName(u"FormShop"_s);
    setWindowTitle(u"商家查询"_s);
    setWindowFlags(Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint);
    setAttribute(Qt::WA_QuitOnClose, false);
    m_browser->setObjectName(u"WebShop"_s);
    m_browser->setAccessibleName(u"商家查询"_s);
    // Links that open a new window go to the person's web browser.
    m_browser->setPage(new ShopPage(m_browser));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    resize(900, 620);
}

void TFormShop::Prepare()
{
    m_browser->load(QUrl(PortalUrl(u"/soft/shoplist.php"_s)));
}
