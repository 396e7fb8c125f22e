#include "ChatPictures.h"

#include "Pictures.h"
#include "Settings.h"

using namespace Qt::StringLiterals;

namespace ChatPictures {

QIcon FaceIcon(int face)
{
    return QIcon(ProgramFile(Pictures::Face(face)));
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
    return QIcon(ProgramFile(Pictures::Avatar(number)));
}

} // namespace ChatPictures
