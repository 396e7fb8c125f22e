#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// The chat's pictures from beside the program: faces 0..17 (24 x 24) and avatars 0..19 plus
// the conversation tab's icon, picture 20 (30 x 30). The @2x twins keep them sharp on
// high-density screens.
namespace ChatPictures {

inline constexpr int TabIcon = 20;

QIcon FaceIcon(int face);
// A face for a text document, drawn at devicePixelRatio: its size in the document stays
// 24 x 24 whatever the screen.
QPixmap FacePixmap(int face, qreal devicePixelRatio);
// The resource name under which a document holds face n ("face:n"), and back (-1 otherwise).
QString FaceResource(int face);
int FaceOfResource(const QString& name);

QIcon AvatarIcon(int number);

} // namespace ChatPictures
