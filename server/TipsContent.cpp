/*
 * Turns the text of a page data file into a TopicBook. ParseTopicBook splits the text into lines,
 * and readHead picks out each page head. A fresh BodyWriter per page turns that page's body lines
 * into escaped HTML until the next head or the end of the text. Lines before the first head are
 * dropped, whatever they hold.
 */
#include "TipsContent.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

// Turns the body lines of one page into HTML, one block at a time.
class BodyWriter
{
public:
    void add(const QString& line)
    {
        const QString text = line.trimmed();
        // A blank line, or one of spaces only, closes the open paragraph and list; a second blank
        // line in a row adds nothing.
        if (text.isEmpty())
            return closeBlocks();
        if (text.startsWith(u"## "_s)) {
            closeBlocks();
            m_html += u"<h3>"_s + text.mid(3).trimmed().toHtmlEscaped() + u"</h3>"_s;
        } else if (text.startsWith(u"- "_s)) {
            closeParagraph();
            if (!m_inList)
                m_html += u"<ul>"_s;
            m_inList = true;
            m_html += u"<li>"_s + text.mid(2).trimmed().toHtmlEscaped() + u"</li>"_s;
        } else {
            // A text line ends an open list at once, so a bullet followed directly by text gives
            // the closing </ul> and then a new paragraph.
            closeList();
            // Lines of one paragraph join without a space, as Chinese text does.
            m_paragraph += text;
        }
    }

    QString finish()
    {
        closeBlocks();
        return m_html;
    }

private:
    void closeParagraph()
    {
        if (!m_paragraph.isEmpty())
            m_html += u"<p>"_s + m_paragraph.toHtmlEscaped() + u"</p>"_s;
        m_paragraph.clear();
    }
    void closeList()
    {
        if (m_inList)
            m_html += u"</ul>"_s;
        m_inList = false;
    }
    void closeBlocks()
    {
        closeParagraph();
        closeList();
    }

    QString m_html;
    QString m_paragraph;
    bool m_inList = false;
};

struct PageHead
{
    QString key;
    QString title;
};

// "== key | heading"; an empty key means the line is not a page head.
PageHead readHead(const QString& line)
{
    // The prefix must start the line exactly, so leading spaces or a missing space after == make
    // it a body line. For example, "== ring | Rings" gives key "ring" and title "Rings", while "==
    // | Rings" has an empty key and stays body text.
    if (!line.startsWith(u"== "_s))
        return {};
    const QString rest = line.mid(3);
    const qsizetype bar = rest.indexOf(u'|');
    if (bar < 0)
        return {};
    return {rest.left(bar).trimmed(), rest.mid(bar + 1).trimmed()};
}

} // namespace

TopicBook ParseTopicBook(const QString& text)
{
    TopicBook book;
    PageHead current;
    BodyWriter body;
    const auto keep = [&] {
        if (current.key.isEmpty())
            return;
        // A repeated key keeps its first place in keys, while its later page replaces the earlier
        // one in pages.
        if (!book.pages.contains(current.key))
            book.keys.append(current.key);
        book.pages.insert(current.key, {current.title, body.finish()});
    };
    for (const QString& line : text.split(u'\n')) {
        const PageHead head = readHead(line);
        if (!head.key.isEmpty()) {
            keep();
            current = head;
            // The old writer's finish() has already run inside keep(), so each page starts from an
            // empty writer.
            body = BodyWriter();
        } else if (!current.key.isEmpty()) {
            body.add(line);
        }
    }
    keep();
    return book;
}

TopicBook LoadTopicBook(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return ParseTopicBook(QString::fromUtf8(file.readAll()));
}
