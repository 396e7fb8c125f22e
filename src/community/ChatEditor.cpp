/*
 * A text editor where faces are image fragments named by ChatPictures resource names and
 * everything else is plain text in m_textFormat. loadResource serves those names from
 * ChatPictures, InsertFace places them, and EditorText turns the document back into message text
 * with faces as ChatText codes. keyPressEvent catches Ctrl+Enter for sendRequested, and turns ":"
 * plus a face character into a face and a backspace after a face back into its code. Only keys it
 * does not consume reach QTextEdit.
 */
#include "community/ChatEditor.h"

#include "community/ChatPictures.h"
#include "community/ChatText.h"
#include "community/ChatView.h"
#include "widgets/Pictures.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextImageFormat>

using namespace Qt::StringLiterals;

ChatEditor::ChatEditor(QWidget* parent) : QTextEdit(parent), m_textFormat(ChatView::NormalFormat())
{
    // Rich text is refused; insertFromMimeData also takes only plain text.
    setAcceptRichText(false);
    setCurrentCharFormat(m_textFormat);
}

QVariant ChatEditor::loadResource(int type, const QUrl& name)
{
    // A negative result is not a face, and the request goes to QTextEdit.
    const int face = ChatPictures::FaceOfResource(name.toString());
    if (type == QTextDocument::ImageResource && face >= 0)
        return ChatPictures::FacePixmap(face, devicePixelRatioF());
    return QTextEdit::loadResource(type, name);
}

void ChatEditor::SetTextFormat(const QTextCharFormat& format)
{
    m_textFormat = format;
    // Faces keep their picture; only the text takes the new font.
    QTextCursor cursor(document());
    // Each non-image fragment is selected whole and given the format, which replaces its previous
    // format entirely.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isImageFormat())
                continue;
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(m_textFormat);
        }
    }
    // Text typed next uses the new format as well.
    setCurrentCharFormat(m_textFormat);
}

void ChatEditor::InsertFace(int face)
{
    QTextImageFormat image;
    image.setName(ChatPictures::FaceResource(face));
    // A fixed size in layout units, so a pixmap rendered at a higher pixel ratio does not show
    // larger.
    image.setWidth(Pictures::FaceSize.width());
    image.setHeight(Pictures::FaceSize.height());
    image.setVerticalAlignment(QTextCharFormat::AlignMiddle);
    QTextCursor cursor = textCursor();
    cursor.insertImage(image);
    // Moves the caret past the inserted picture.
    setTextCursor(cursor);
    // Text typed after the picture is text again, not another picture's format.
    setCurrentCharFormat(m_textFormat);
}

QString ChatEditor::EditorText() const
{
    QStringList lines;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        QString line;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat()) {
                // Adjacent identical pictures can merge into one fragment, one character each.
                // Example: the same face inserted twice gives a fragment of length 2 and two
                // codes.
                const int face = ChatPictures::FaceOfResource(format.toImageFormat().name());
                for (int i = 0; i < fragment.length(); ++i)
                    line += ChatText::FaceCode(face);
            } else {
                // U+FFFC marks an embedded object; outside face fragments it carries no message
                // text.
                line += fragment.text().remove(QChar::ObjectReplacementCharacter);
            }
        }
        // A soft line break (Shift+Enter) is a new line of the message as well.
        line.replace(QChar::LineSeparator, ChatText::LineSeparator);
        lines.append(line);
    }
    return lines.join(ChatText::LineSeparator);
}

bool ChatEditor::TypeFaceCode(QChar typed)
{
    QTextCursor cursor = textCursor();
    // At a block's start, no ":" exists to the left in this paragraph.
    if (!ChatText::IsFaceChar(typed) || cursor.hasSelection() || cursor.positionInBlock() == 0)
        return false;
    if (document()->characterAt(cursor.position() - 1) != u':')
        return false;
    // The ":" is deleted and the typed character is never inserted, because returning true ends
    // keyPressEvent.
    cursor.deletePreviousChar();
    setTextCursor(cursor);
    InsertFace(ChatText::FaceIndex(typed));
    return true;
}

bool ChatEditor::BackspaceFace()
{
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection() || cursor.positionInBlock() == 0)
        return false;
    // U+FFFC is QTextDocument's placeholder character for an inline image.
    if (document()->characterAt(cursor.position() - 1) != QChar::ObjectReplacementCharacter)
        return false;
    // A fresh cursor reads the character left of the caret, not the format set for typing.
    QTextCursor probe(document());
    probe.setPosition(cursor.position());
    const QTextCharFormat before = probe.charFormat();
    if (!before.isImageFormat())
        return false;
    const int face = ChatPictures::FaceOfResource(before.toImageFormat().name());
    cursor.deletePreviousChar();
    // Inserted in the text format, so the code shows as characters; a further backspace deletes
    // them one by one.
    cursor.insertText(ChatText::FaceCode(face), m_textFormat);
    setTextCursor(cursor);
    return true;
}

void ChatEditor::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Consumed so no line break is added; plain Enter still starts a new paragraph.
    if (enter && (event->modifiers() & Qt::ControlModifier)) {
        emit sendRequested();
        return;
    }
    // Only a bare Backspace converts a face; with modifiers the default editing applies.
    if (event->key() == Qt::Key_Backspace && event->modifiers() == Qt::NoModifier &&
        BackspaceFace())
        return;
    if (event->text().size() == 1 && TypeFaceCode(event->text().at(0)))
        return;
    // A caret right after a picture inherits its image format; without this reset, typed text
    // would be an image.
    if (currentCharFormat().isImageFormat())
        setCurrentCharFormat(m_textFormat);
    QTextEdit::keyPressEvent(event);
}

void ChatEditor::focusInEvent(QFocusEvent* event)
{
    QTextEdit::focusInEvent(event);
    emit entered();
}

bool ChatEditor::canInsertFromMimeData(const QMimeData* source) const
{
    // Only data carrying text is accepted; image-only data is refused.
    return source->hasText();
}

void ChatEditor::insertFromMimeData(const QMimeData* source)
{
    // Pasted text takes the editor's font; markup and pictures from elsewhere are not taken.
    textCursor().insertText(source->text(), m_textFormat);
}
