#include "Shop.h"

#include "Variable.h"

#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

TFormShop::TFormShop(QWidget* parent) : QDialog(parent), m_browser(new QWebEngineView(this))
{
    setObjectName(u"FormShop"_s);
    setWindowTitle(u"商家查询"_s);
    setWindowFlags(Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint);
    setAttribute(Qt::WA_QuitOnClose, false);
    m_browser->setObjectName(u"WebShop"_s);
    m_browser->setAccessibleName(u"商家查询"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    resize(900, 620);
}

void TFormShop::Prepare()
{
    m_browser->load(QUrl(PortalUrl(u"/soft/shoplist.php"_s)));
}
