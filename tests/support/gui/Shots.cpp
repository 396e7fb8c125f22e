/*
 * Takes the pictures and saves them: each public method hands inBothSkins its own way to grab
 * pixels, either the primary screen or one widget. inBothSkins then runs the skin switch, the wait
 * and the file naming for both skins.
 */
#include "Shots.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Long enough for the window system to show a window just opened and the restyled windows to
// repaint before the picture is taken.
constexpr int kSettleMs = 400;

} // namespace

QString Shots::Folder()
{
    return qEnvironmentVariable("VELAMO_SHOTS_DIR");
}

Shots::Shots(QString prefix) : m_folder(Folder()), m_prefix(std::move(prefix))
{
    // mkpath also makes any missing parent folders.
    QDir().mkpath(m_folder);
}

QString Shots::path(const QString& fileName) const
{
    return QDir(m_folder).filePath(fileName);
}

bool Shots::screenInBothSkins(const QString& name, const SkinSwitch& switchSkin) const
{
    return inBothSkins(name, switchSkin,
                       [] { return QGuiApplication::primaryScreen()->grabWindow(0); });
}

bool Shots::windowInBothSkins(QWidget* window, const QString& name,
                              const SkinSwitch& switchSkin) const
{
    return inBothSkins(name, switchSkin, [window] { return window->grab(); });
}

bool Shots::inBothSkins(const QString& name, const SkinSwitch& switchSkin,
                        const std::function<QPixmap()>& take) const
{
    // With prefix "main" and name "menu" the stem is "main_menu", so the files are
    // "main_menu_skin<N>.png", where N is the integer value of the skin.
    const QString stem = m_prefix.isEmpty() ? name : m_prefix + u'_' + name;
    bool saved = true;
    for (int skin : {Skin::Red, Skin::Blue}) {
        switchSkin(skin);
        QTest::qWait(kSettleMs);
        // Keeping saved on the right of && means a failed save does not stop the next skin being
        // taken, yet one failure makes the whole result false.
        saved = take().save(path(u"%1_skin%2.png"_s.arg(stem).arg(skin))) && saved;
    }
    return saved;
}
