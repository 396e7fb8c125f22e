#pragma once

#include <QTextCharFormat>
#include <QTextEdit>

// The input editor: plain text in the user's chosen font, with faces as pictures. Typing a
// face code's second character right after ":" turns the two into the face; backspace right
// after a face turns it back into its code.
class ChatEditor : public QTextEdit
{
    Q_OBJECT

public:
    explicit ChatEditor(QWidget* parent = nullptr);

    // The font of the text typed from now on; the text already there takes it too.
    void SetTextFormat(const QTextCharFormat& format);
    QTextCharFormat textFormat() const { return m_textFormat; }

    void InsertFace(int face);
    // The message text: faces as their codes, paragraphs joined by "/enter".
    QString EditorText() const;

signals:
    void sendRequested(); // Ctrl+Enter
    void entered();       // the editor took the focus

protected:
    // Faces ("face:n") come from beside the program, also after the editor was cleared.
    QVariant loadResource(int type, const QUrl& name) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    bool TypeFaceCode(QChar typed);
    bool BackspaceFace();

    QTextCharFormat m_textFormat;
};
