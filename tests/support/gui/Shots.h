#pragma once

#include "widgets/Skin.h"

#include <QPixmap>
#include <QString>
#include <QTest>

#include <functional>

class QWidget;

// Pictures of windows in both skins, for looking at them under a real X server (Xvfb at
// 1366x768, or with QT_SCALE_FACTOR=2 on a screen twice as large). They are taken only when
// VELAMO_SHOTS_DIR names the folder they go to; a test taking them starts with
// SKIP_WITHOUT_SHOTS_DIR(). Each is saved as "<prefix>_<name>_skin<N>.png" (without a prefix,
// "<name>_skin<N>.png").
class Shots
{
public:
    // Puts the application in one skin. Skin::ApplySkin restyles what is open; a window that
    // draws its own pictures for the skin, or reads the skin only as it opens, needs its own.
    using SkinSwitch = std::function<void(int skin)>;

    // The folder VELAMO_SHOTS_DIR names, empty when no pictures are asked for.
    static QString Folder();

    // Makes the folder if it is not there yet.
    explicit Shots(QString prefix = QString());

    // Where a picture the test takes its own way goes (a printed chart, one window drawn for
    // the screen's density), by its file name.
    QString path(const QString& fileName) const;

    // In each skin: switches to it, lets the window system draw, and saves the whole screen
    // (windows beside each other, their frames). False when a picture could not be saved.
    bool screenInBothSkins(const QString& name,
                           const SkinSwitch& switchSkin = Skin::ApplySkin) const;

    // The same with one window as it draws itself, at the size it has.
    bool windowInBothSkins(QWidget* window, const QString& name,
                           const SkinSwitch& switchSkin = Skin::ApplySkin) const;

private:
    bool inBothSkins(const QString& name, const SkinSwitch& switchSkin,
                     const std::function<QPixmap()>& take) const;

    QString m_folder;
    QString m_prefix;
};

// Skips the calling test function when VELAMO_SHOTS_DIR is not set.
#define SKIP_WITHOUT_SHOTS_DIR()                                                                   \
    do {                                                                                           \
        if (Shots::Folder().isEmpty())                                                             \
            QSKIP("VELAMO_SHOTS_DIR is not set");                                                  \
    } while (false)
