#pragma once

#include "Canvas.h"

// Each function paints one family of pictures into the writer's folder.
namespace Paint {

void DrawBackgrounds(Writer& out); // r.png, b.png, the skin switcher's thumbnails
void DrawFeatures(Writer& out);    // 1.png .. 15.png
void DrawEars(Writer& out);        // ear_r1..3, ear_l1..3
void DrawAppIcons(Writer& out);    // velamo_N.png
// The application icon as an icon theme tree: NxN/apps/NAME.png and scalable/apps/NAME.svg.
void DrawIconTheme(Writer& out, const QString& iconName);
void DrawSmallPictures(Writer& out); // action column, bubbles, login waiting strip
void DrawWizard(Writer& out);        // wizard side, banner, step and style buttons, banners
void DrawFaces(Writer& out);         // face0 .. face17
void DrawAvatars(Writer& out);       // avatar0 .. avatar20
void DrawSeating(Writer& out);       // desk, four stage pictures

// The arrival sound: a two-note chime as a 16-bit PCM WAV file.
QByteArray ChimeWav();

} // namespace Paint
