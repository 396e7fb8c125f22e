#pragma once

#include <QPixmap>
#include <QWidget>

// The hidden picture holder: loaded once, never shown. Holds the ear handle's frames and the
// two pictures of the task grid's "办理" column for the windows that copy them.
class TFormImage : public QWidget
{
    Q_OBJECT

public:
    explicit TFormImage(QWidget* parent = nullptr);

    // Loads a picture that ships beside the program; on a high-density screen its "@2x" twin
    // when there is one, so it stays sharp at the same size on screen.
    static bool LoadPicture(QPixmap& target, const QString& name);

    // Loads every picture from the program folder; false with the missing file's name.
    bool Load(QString* missing);

    // Frame 1..3 of the ear handle, pointing outwards (compact layout) or inwards.
    QPixmap earOut(int frame) const { return m_earOut[frame - 1]; }
    QPixmap earIn(int frame) const { return m_earIn[frame - 1]; }
    QPixmap actionPicture(int goImage) const { return m_action[goImage - 1]; }

private:
    QPixmap m_earOut[3];
    QPixmap m_earIn[3];
    QPixmap m_action[2];
};
