/*
 * Loads the pictures that ship with the program into a hidden holder widget. Load fills the ear
 * frames and the two action pictures through LoadPicture, stopping at the first file that cannot
 * be loaded.
 */
#include "app/TFormImage.h"

#include "base/Settings.h"
#include "widgets/Pictures.h"

#include <QGuiApplication>

using namespace Qt::StringLiterals;

TFormImage::TFormImage(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"FormImage"_s);
    hide();
}

bool TFormImage::LoadPicture(QPixmap& target, const QString& name)
{
    // On a screen with a ratio above 1, the high-density file is tried first and marked as ratio
    // 2, so it draws at the plain size. If that twin is missing, the plain file is loaded instead.
    if (qGuiApp->devicePixelRatio() > 1.0) {
        QPixmap doubled;
        if (doubled.load(ProgramFile(Pictures::HiDpi(name)))) {
            doubled.setDevicePixelRatio(2.0);
            target = doubled;
            return true;
        }
    }
    return target.load(ProgramFile(name));
}

bool TFormImage::Load(QString* missing)
{
    auto load = [missing](QPixmap& target, const QString& name) {
        if (LoadPicture(target, name))
            return true;
        if (missing)
            *missing = name;
        return false;
    };
    // Frames 1..3 go to slots 0..2, ear out before ear in for each frame. On a failure the later
    // slots stay empty and missing names the first absent file.
    for (int frame = 1; frame <= 3; ++frame) {
        if (!load(m_earOut[frame - 1], Pictures::EarOut(frame)) ||
            !load(m_earIn[frame - 1], Pictures::EarIn(frame)))
            return false;
    }
    return load(m_action[0], Pictures::ActionWindow) && load(m_action[1], Pictures::ActionPortal);
}
