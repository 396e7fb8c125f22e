#pragma once

#include <QSize>
#include <QString>

// File names and sizes of every picture (and the one sound) that ships beside the program.
// The build draws them all with velamo-paint into the program folder; windows load them with
// ProgramFile(name). Most pictures also come as "name@2x.png" at twice the size: loaded
// through QIcon(ProgramFile(name)).pixmap(size), Qt picks the @2x file by itself on a screen of
// density 2 (a plain QPixmap(path) always reads the 1x file).
//
// Header only: velamo-paint (a build tool without the widget library) includes it too, so the
// writer and the readers of the files share one list of names.
namespace Pictures {

// Feature pages of the main window: the background of skin 0 and of skin 1, stretched over
// the page.
inline const QString BackgroundRed = QStringLiteral("r.png");
inline const QString BackgroundBlue = QStringLiteral("b.png");
inline constexpr QSize BackgroundSize{600, 420};

// The sixteen feature buttons, "1.png" to "16.png". The glyph sits in the upper 64 pixels;
// the band y 64..80 is kept quiet for the caption label drawn over it.
inline constexpr int FeatureCount = 16;
inline constexpr QSize FeatureSize{82, 80};
inline QString Feature(int number)
{
    return QString::number(number) + QStringLiteral(".png");
}

// Ear handle of the task pane, frames 1..3: "ear_r" points outwards (compact layout, click to
// widen the task pane), "ear_l" inwards (full layout).
inline constexpr int EarFrameCount = 3;
inline constexpr QSize EarSize{9, 51};
inline QString EarOut(int frame)
{
    return QStringLiteral("ear_r%1.png").arg(frame);
}
inline QString EarIn(int frame)
{
    return QStringLiteral("ear_l%1.png").arg(frame);
}

// The skin switcher's two small pictures (0 = warm red, 1 = blue).
inline constexpr QSize SkinThumbSize{18, 18};
inline QString SkinThumb(int skin)
{
    return skin == 0 ? QStringLiteral("skin_r.png") : QStringLiteral("skin_b.png");
}

// Application icon in several sizes (no @2x: QIcon picks the nearest size).
inline constexpr int AppIconSizes[] = {16, 24, 32, 48, 64, 128, 256};
inline QString AppIcon(int size)
{
    return QStringLiteral("velamo_%1.png").arg(size);
}

// "办理" column of the task grid: GO_IMAGE 1 (a window of the program does the task) and
// GO_IMAGE 2 (a portal page does it); any other value shows no picture.
inline constexpr QSize ActionSize{20, 20};
inline const QString ActionWindow = QStringLiteral("go1.png");
inline const QString ActionPortal = QStringLiteral("go2.png");
inline QString Action(int goImage)
{
    return goImage == 1 ? ActionWindow : goImage == 2 ? ActionPortal : QString();
}

// Hint bubbles beside the ear handle. The tail's tip is at BubbleExpandTip / BubbleCollapseTip
// so that a bubble placed at (handle.left - 42, handle.top - 60), resp. (handle.left - 135,
// handle.top - 60), points at the handle. The text goes into BubbleTextRect; the close
// picture sits in the body's top-right corner. Transparent outside the bubble.
inline constexpr QSize BubbleSize{190, 72};
inline const QString BubbleExpand = QStringLiteral("bubble_expand.png");
inline const QString BubbleCollapse = QStringLiteral("bubble_collapse.png");
inline constexpr int BubbleExpandTipX = 46;
inline constexpr int BubbleCollapseTipX = 139;
inline constexpr int BubbleTipY = 70;
inline constexpr int BubbleTextLeft = 12, BubbleTextTop = 8, BubbleTextWidth = 150,
                     BubbleTextHeight = 40;
inline constexpr QSize BubbleCloseSize{12, 12};
inline const QString BubbleClose = QStringLiteral("bubble_close.png");

// Login window: the waiting strip's four frames, shown in turn every 200 ms.
inline constexpr int WaitFrameCount = 4;
inline constexpr QSize WaitSize{120, 12};
inline QString WaitFrame(int frame)
{
    return QStringLiteral("wait%1.png").arg(frame);
}

// Planning wizard (host client area 628 x 399): the left step list's picture, the page banner,
// the step buttons (active / inactive) and the style buttons (active: white caption,
// inactive: black caption).
inline const QString GuideSide = QStringLiteral("guide_side.png");
inline constexpr QSize GuideSideSize{150, 399};
inline const QString GuideBanner = QStringLiteral("guide_banner.png");
inline constexpr QSize GuideBannerSize{478, 56};
inline const QString GuideStepOn = QStringLiteral("guide_step_on.png");
inline const QString GuideStepOff = QStringLiteral("guide_step_off.png");
inline constexpr QSize GuideStepSize{24, 24};
inline const QString GuideButtonOn = QStringLiteral("guide_button_on.png");
inline const QString GuideButtonOff = QStringLiteral("guide_button_off.png");
inline constexpr QSize GuideButtonSize{100, 30};

// Banners of the about window and of the editing windows (budget, preparers, ...), stretched
// horizontally; text is drawn over the left part.
inline const QString AboutBanner = QStringLiteral("about_banner.png");
inline constexpr QSize AboutBannerSize{400, 90};
inline const QString WindowBanner = QStringLiteral("banner.png");
inline constexpr QSize WindowBannerSize{560, 60};

// Chat: faces 0..17 in the order of the face codes (":~" is face 0, ":)" face 10, ":;" 17).
inline constexpr int FaceCount = 18;
inline constexpr QSize FaceSize{24, 24};
inline QString Face(int number)
{
    return QStringLiteral("face%1.png").arg(number);
}

// Avatars 0..19, and picture 20, the icon of the conversation tab "所有消息".
inline constexpr int AvatarCount = 21;
inline constexpr QSize AvatarSize{30, 30};
inline QString Avatar(int number)
{
    return QStringLiteral("avatar%1.png").arg(number);
}

// Seating canvas: the banquet table and the stage by its angle, all transparent around.
inline constexpr QSize DeskSize{100, 100};
inline const QString Desk = QStringLiteral("desk.png");
inline const QString StageUpright = QStringLiteral("stage_0.png");        // 0 and 180
inline const QString StageDiagonal = QStringLiteral("stage_45.png");      // 45 and 225
inline const QString StageCrosswise = QStringLiteral("stage_90.png");     // 90 and 270
inline const QString StageAntiDiagonal = QStringLiteral("stage_135.png"); // 135 and 315
inline QString Stage(int angle)
{
    switch (((angle % 180) + 180) % 180) {
    case 45:
        return StageDiagonal;
    case 90:
        return StageCrosswise;
    case 135:
        return StageAntiDiagonal;
    default:
        return StageUpright;
    }
}

// Arrival sound of the chat.
inline const QString MessageSound = QStringLiteral("msg.wav");

// The @2x name of a picture: "1.png" -> "1@2x.png".
inline QString HiDpi(const QString& name)
{
    QString doubled = name;
    return doubled.insert(doubled.lastIndexOf(QLatin1Char('.')), QStringLiteral("@2x"));
}

} // namespace Pictures
