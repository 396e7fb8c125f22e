#include "community/ChatPictures.h"

#include "base/Settings.h"
#include "widgets/Pictures.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace ChatPictures {

namespace {

// The picture and its @2x twin as sizes of one icon, so a double-density screen gets the sharp
// one even when the program started on a plain screen.
QIcon TwinIcon(const QString& name)
{
    QIcon icon;
    icon.addFile(ProgramFile(name));
    const QString doubled = ProgramFile(Pictures::HiDpi(name));
    if (QFileInfo::exists(doubled))
        icon.addFile(doubled);
    return icon;
}

} // namespace

QIcon FaceIcon(int face)
{
    return TwinIcon(Pictures::Face(face));
}

QPixmap FacePixmap(int face, qreal devicePixelRatio)
{
    return FaceIcon(face).pixmap(Pictures::FaceSize, qMax<qreal>(1.0, devicePixelRatio));
}

QString FaceResource(int face)
{
    return u"face:"_s + QString::number(face);
}

int FaceOfResource(const QString& name)
{
    if (!name.startsWith(u"face:"_s))
        return -1;
    bool ok = false;
    const int face = name.mid(5).toInt(&ok);
    return ok && face >= 0 && face < Pictures::FaceCount ? face : -1;
}

QIcon AvatarIcon(int number)
{
    return TwinIcon(Pictures::Avatar(number));
}

} // namespace ChatPictures
