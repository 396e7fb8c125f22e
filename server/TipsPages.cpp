/*
 * Serves the advice page families over HTTP. For each entry of kFamilies, AddTopicPages loads its
 * page book and the shared style sheet once, wraps them in a const FamilyPages and registers a GET
 * handler holding it. answer chooses the index, a page or a 404 from the query parameter. frame
 * wraps every body in the same HTML page, with the style inlined and links back to the family
 * index and the site root.
 */
#include "TipsPages.h"

#include "TipsContent.h"

#include <QFile>
#include <QUrl>

#include "HttpListener.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const char* const kHtml = "text/html; charset=utf-8";

// The task browser pane hides itself for a page carrying this marker: the page has nothing
// of its own to show there.
const QString kEmptyMarker = u"<!--EMPTY-->"_s;

// One family of pages: where it is served, the query key that names a page, its data file.
struct Family
{
    const char* path;
    const char* queryKey;
    const char* dataFile;
    const char* indexTitle;
};

const Family kFamilies[] = {
    {"/soft/tips.php", "t", ":/pages/tips.txt", "结婚小贴士"},
    {"/merchant/", "c", ":/pages/merchant.txt", "婚礼商家指南"},
    {"/shop/", "c", ":/pages/shop.txt", "婚礼购物指南"},
};

// A missing style sheet gives an empty string, so the pages are served unstyled rather than
// failing.
QString styleSheet()
{
    QFile file(u":/pages/style.css"_s);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Everything one family's handler needs, read once when the routes are registered and only
// read afterwards, so the HTTP worker threads share it safely.
struct FamilyPages
{
    Family family;
    TopicBook book;
    QString css;

    QString indexUrl() const { return QString::fromUtf8(family.path); }

    // %1 appears twice, so the escaped title fills both the <title> and the heading. css and body
    // go in unescaped, since body is already HTML. The multi-argument arg replaces all markers in
    // one pass, so a % inside css or body is never taken as a marker.
    QString frame(const QString& title, const QString& body) const
    {
        return u"<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
               u"<meta name=\"viewport\" content=\"width=device-width\">"
               u"<title>%1</title><style>%2</style></head><body>"
               u"<header>Velamo 婚礼助手</header><main><h2>%1</h2>%3"
               u"<p class=\"more\"><a href=\"%4\">%5</a> · <a href=\"/\">返回首页</a></p>"
               u"</main></body></html>"_s.arg(title.toHtmlEscaped(), css, body, indexUrl(),
                                              QString::fromUtf8(family.indexTitle));
    }

    QString pageUrl(const QString& key) const
    {
        // The key is percent-encoded, so a key "a b" gives "/merchant/?c=a%20b"; indexBody then
        // escapes the whole URL for the href attribute.
        return indexUrl() + u'?' + QLatin1String(family.queryKey) + u'=' +
               QString::fromLatin1(QUrl::toPercentEncoding(key));
    }

    QString indexBody() const
    {
        QString links;
        for (const QString& key : book.keys)
            links += u"<li><a href=\"%1\">%2</a></li>"_s.arg(
                pageUrl(key).toHtmlEscaped(), book.pages.value(key).title.toHtmlEscaped());
        return u"<ul class=\"index\">"_s + links + u"</ul>"_s;
    }

    void answer(const http::Request& request, http::Response& response) const
    {
        // Only a request with no such parameter at all gets the index. An empty value looks up the
        // empty key, which parsing never stores, so it answers 404.
        if (!request.hasParam(family.queryKey))
            return send(response, 200, QString::fromUtf8(family.indexTitle), indexBody());
        const QString key = QString::fromStdString(request.param(family.queryKey));
        const auto page = book.pages.constFind(key);
        // An unknown key still lists the index below the marker, so the reader can pick another
        // page.
        if (page == book.pages.constEnd())
            return send(response, 404, u"没有找到这个页面"_s,
                        kEmptyMarker +
                            u"<p>您要找的内容不存在，或者已经搬到别处了。"
                            u"请从下面的目录里找找看。</p>"_s +
                            indexBody());
        if (page->bodyHtml.isEmpty())
            return send(response, 200, page->title,
                        kEmptyMarker + u"<p>这个话题的内容正在整理中，敬请期待。</p>"_s);
        send(response, 200, page->title, page->bodyHtml);
    }

    void send(http::Response& response, int status, const QString& title, const QString& body) const
    {
        response.status = status;
        response.setContent(frame(title, body).toStdString(), kHtml);
    }
};

} // namespace

void AddTopicPages(HttpListener& server)
{
    // Read once for all families, so every page inlines the same sheet.
    const QString css = styleSheet();
    for (const Family& family : kFamilies) {
        auto pages = std::make_shared<const FamilyPages>(
            FamilyPages{family, LoadTopicBook(QString::fromUtf8(family.dataFile)), css});
        // The handler keeps the const pages alive through its copy of the shared pointer, and each
        // call only reads them.
        server.get(family.path, [pages](const http::Request& request, http::Response& response) {
            pages->answer(request, response);
        });
    }
}
