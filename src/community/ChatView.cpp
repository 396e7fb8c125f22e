/*
 * Shows the conversation as a read-only QTextBrowser document. AddMessage writes a heading with
 * the two parties, then one indented paragraph per content line, with faces as image resources.
 * loadResource later resolves those resources to pictures at the screen's density. Each non-self
 * party becomes a numbered link kept in m_links, and OnAnchor turns a click on it back into
 * memberClicked.
 */
#include "community/ChatView.h"

#include "base/TextHelpers.h"
#include "community/ChatPictures.h"
#include "community/ChatText.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>

using namespace Qt::StringLiterals;

namespace {

constexpr qreal LineSpacing = 150; // per cent
constexpr qreal ContentIndent = 15;

QTextCharFormat JumpFormat(int link)
{
    QTextCharFormat format = ChatView::NormalFormat();
    format.setForeground(Qt::blue);
    format.setFontUnderline(true);
    format.setAnchor(true);
    // The href is "#member" plus the link's index in m_links, for example "#member2" for the third
    // link; OnAnchor parses that number back.
    format.setAnchorHref(u"#member"_s + QString::number(link));
    return format;
}

} // namespace

ChatView::ChatView(QWidget* parent) : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
    setUndoRedoEnabled(false);
    connect(this, &QTextBrowser::anchorClicked, this, &ChatView::OnAnchor);
}

QVariant ChatView::loadResource(int type, const QUrl& name)
{
    // Any name that is not a face resource gives -1 and goes to the base class. A face gets a
    // pixmap drawn at this widget's pixel ratio.
    const int face = ChatPictures::FaceOfResource(name.toString());
    if (type == QTextDocument::ImageResource && face >= 0)
        return ChatPictures::FacePixmap(face, devicePixelRatioF());
    return QTextBrowser::loadResource(type, name);
}

QTextCharFormat ChatView::NormalFormat()
{
    QTextCharFormat format;
    format.setFontFamilies({ChatText::DefaultFontName});
    format.setFontPointSize(ChatText::DefaultFontSize);
    format.setForeground(Qt::black);
    return format;
}

void ChatView::StartParagraph(QTextCursor& cursor, bool content)
{
    QTextBlockFormat block;
    block.setLineHeight(LineSpacing, QTextBlockFormat::ProportionalHeight);
    if (content)
        block.setLeftMargin(ContentIndent);
    // An empty document already has one block, so that block is formatted instead of inserting a
    // new one; otherwise the first message would follow a blank line.
    if (document()->isEmpty())
        cursor.setBlockFormat(block);
    else
        cursor.insertBlock(block);
}

void ChatView::AddParty(QTextCursor& cursor, const ChatParty& party)
{
    if (party.self) {
        cursor.insertText(party.display, NormalFormat());
    } else {
        // Every message from another member adds a new entry, so m_links only grows, and a link's
        // number is its position.
        m_links.append({party.userName, party.display});
        cursor.insertText(party.display, JumpFormat(int(m_links.size() - 1)));
    }
    cursor.insertText(u" ("_s + party.userName + u") "_s, NormalFormat());
}

void ChatView::AddMessage(const QString& content, const QTextCharFormat& style,
                          const ChatParty& from, const ChatParty& to)
{
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    // The heading and all content lines form one edit block, applied as a single change.
    cursor.beginEditBlock();
    StartParagraph(cursor, false);
    AddParty(cursor, from);
    cursor.insertText(u"对 "_s, NormalFormat());
    AddParty(cursor, to);
    cursor.insertText(u"说: "_s + NowTimeText(), NormalFormat());
    for (const QString& line : ChatText::MessageLines(content)) {
        StartParagraph(cursor, true);
        AddContentLine(cursor, line, style);
    }
    cursor.endEditBlock();
    ScrollToEnd();
}

void ChatView::AddContentLine(QTextCursor& cursor, const QString& line,
                              const QTextCharFormat& style)
{
    for (const ChatText::Piece& piece : ChatText::ContentPieces(line)) {
        if (piece.face < 0) {
            cursor.insertText(piece.text, style);
            continue;
        }
        QTextImageFormat face;
        face.setName(ChatPictures::FaceResource(piece.face));
        // The document size stays 24 x 24 even when the pixmap from loadResource is larger on a
        // high-density screen.
        face.setWidth(24);
        face.setHeight(24);
        face.setVerticalAlignment(QTextCharFormat::AlignMiddle);
        cursor.insertImage(face);
    }
}

void ChatView::AddNotice(const QString& text)
{
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    StartParagraph(cursor, false);
    QTextCharFormat notice = NormalFormat();
    notice.setForeground(QColor(0x80, 0x00, 0x00));
    cursor.insertText(text + u"  "_s + NowTimeText(), notice);
    ScrollToEnd();
}

void ChatView::ScrollToEnd()
{
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    setTextCursor(end);
    ensureCursorVisible();
    // Moving the cursor alone may leave the last line partly hidden, so the scroll bar is also
    // pushed to its maximum.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void ChatView::OnAnchor(const QUrl& url)
{
    const QString fragment = url.fragment();
    if (!fragment.startsWith(u"member"_s))
        return;
    bool ok = false;
    // Six characters skip "member". An index that is not numeric or is outside m_links is ignored.
    const int link = fragment.mid(6).toInt(&ok);
    if (ok && link >= 0 && link < m_links.size())
        emit memberClicked(m_links[link].first, m_links[link].second);
}
