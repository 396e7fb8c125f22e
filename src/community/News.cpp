/*
 * Parses the portal's news reply and hosts the window that shows the news page. ParseNewsReply
 * splits the reply on its first two tabs and reads each size through fieldNumber. It then takes
 * everything after the third field's "=" as the address. TFormNews keeps an address given to
 * SetAddress until ShowPage loads it into the browser.
 */
#include "community/News.h"

#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

namespace {
// Gives the integer after the first "=", trimmed. It gives nullopt when there is no "=", when the
// text is not an integer, or when the value lies outside 1 to 4000. For example, "width=800" gives
// 800 and "width=0" gives nullopt.
std::optional<int> fieldNumber(QStringView field)
{
    const qsizetype equals = field.indexOf(u'=');
    if (equals < 0)
        return std::nullopt;
    bool ok = false;
    const int value = field.mid(equals + 1).trimmed().toInt(&ok);
    if (!ok || value <= 0 || value > 4000)
        return std::nullopt;
    return value;
}
} // namespace

std::optional<NewsPage> ParseNewsReply(const QString& reply)
{
    const QStringView text(reply);
    const qsizetype firstTab = text.indexOf(u'\t');
    // Only the first two tabs split fields, so a tab inside the address stays part of it.
    const qsizetype secondTab = firstTab < 0 ? -1 : text.indexOf(u'\t', firstTab + 1);
    if (secondTab < 0)
        return std::nullopt;
    const std::optional<int> width = fieldNumber(text.left(firstTab));
    const std::optional<int> height = fieldNumber(text.mid(firstTab + 1, secondTab - firstTab - 1));
    const QStringView third = text.mid(secondTab + 1);
    const qsizetype equals = third.indexOf(u'=');
    if (!width || !height || equals < 0)
        return std::nullopt;
    const QString address = third.mid(equals + 1).trimmed().toString();
    if (address.isEmpty())
        return std::nullopt;
    return NewsPage{*width, *height, address};
}

TFormNews::TFormNews() : m_browser(new QWebEngineView(this))
{
    setObjectName(u"FormNews"_s);
    setWindowTitle(u"Velamo 婚庆资讯"_s);
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
    // Closing this window alone does not make the application quit when it is the last window
    // open.
    setAttribute(Qt::WA_QuitOnClose, false);
    m_browser->setObjectName(u"WebNews"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
}

void TFormNews::ShowPage()
{
    m_browser->load(QUrl(m_address));
}
