#pragma once

#include <QList>
#include <QPair>
#include <QTextBrowser>
#include <QTextCharFormat>

// One side of a shown message: the name shown and the member's user name. A member other than
// the user is shown as a link that chooses them as the recipient.
struct ChatParty
{
    QString display;
    QString userName;
    bool self = false;
};

// The conversation (read-only). Every text is inserted as plain text, never read as markup,
// so whatever a member types shows as typed; faces are pictures held by the document.
class ChatView : public QTextBrowser
{
    Q_OBJECT

public:
    explicit ChatView(QWidget* parent = nullptr);

    // The font every shown text starts from ("宋体" 9 pt, black).
    static QTextCharFormat NormalFormat();

    // The heading line "from (user) 对 to (user) 说: time", then every line of content (split
    // at "/enter") indented, in style, with its faces; the newest message is scrolled into view.
    void AddMessage(const QString& content, const QTextCharFormat& style, const ChatParty& from,
                    const ChatParty& to);
    // A line of the program's own (a message that could not be delivered).
    void AddNotice(const QString& text);

protected:
    // Faces ("face:n") come from beside the program, also after the document was cleared.
    QVariant loadResource(int type, const QUrl& name) override;

signals:
    // A member's name was clicked: their user name and the name shown.
    void memberClicked(const QString& userName, const QString& display);

private:
    void StartParagraph(QTextCursor& cursor, bool content);
    void AddParty(QTextCursor& cursor, const ChatParty& party);
    void AddContentLine(QTextCursor& cursor, const QString& line, const QTextCharFormat& style);
    void ScrollToEnd();
    void OnAnchor(const QUrl& url);

    QList<QPair<QString, QString>> m_links; // user name and display of each link, by number
};
