#pragma once

#include <QString>

class QWidget;

// The program's two skins, Qt style sheets applied to the whole application and switched at
// run time: skin 0 warm red (feature pages drawn on r.png), skin 1 blue (on b.png).
//
// Widgets can ask for a skin look by the dynamic property "skinRole":
//   "tab"      a caption panel over the feature pages; with property "current" true it is
//              drawn plain, otherwise with the skin's gradient
//   "status"   a status line of a feature page
//   "footer"   the footer line of the main window
//   "banner"   a window's title band
//   "feature"  a caption label over a feature picture
// After changing "current" on a widget call RefreshSkin(widget) so the sheet is re-read.
namespace Skin {

inline constexpr int Red = 0;
inline constexpr int Blue = 1;

// The tag of controls that keep their own colours under both skins.
inline constexpr int KeepOwnColoursTag = 99;

// Applies skin 0 or skin 1 to the application (any other number counts as 1, as a stored
// IS_MAN other than 0 does). Safe to call again at any time; windows already open restyle.
void ApplySkin(int skin);

// The skin applied last (Red before the first ApplySkin).
int CurrentSkin();

// The background picture of a skin's feature pages: "r.png" or "b.png".
QString BackgroundPicture(int skin);

// The style sheet text of a skin (empty if the resource is missing).
QString StyleSheet(int skin);

// Marks a control (tag 99) so the skins leave its colours, font colour and background alone:
// it keeps whatever its palette says. Call it after giving the control its palette.
void KeepOwnColours(QWidget* widget);

// Re-reads the sheet for a widget after one of its skin properties changed.
void RefreshSkin(QWidget* widget);

} // namespace Skin
