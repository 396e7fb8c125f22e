#include "widgets/Skin.h"
#include "widgets/Pictures.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPalette>
#include <QStyle>
#include <QWidget>

// The resources of a static library are registered by hand; outside any namespace.
static void InitSkinResources()
{
    Q_INIT_RESOURCE(skins);
}

namespace Skin {
namespace {

int current = Red;

int Normalised(int skin)
{
    return skin == Red ? Red : Blue;
}

// Base colours of a skin. A control that set a colour role of its own keeps it: Qt resolves
// explicitly set roles before the application palette.
QPalette SkinPalette(int skin)
{
    struct Colours
    {
        QColor window, text, button, alternate, accent, accentDeep, tip;
    };
    const Colours red{QColor(0xFB, 0xF3, 0xEA), QColor(0x3B, 0x1F, 0x1A), QColor(0xF6, 0xE8, 0xD6),
                      QColor(0xFD, 0xF6, 0xEE), QColor(0xB8, 0x2B, 0x2B), QColor(0x84, 0x17, 0x1B),
                      QColor(0xFF, 0xF8, 0xEC)};
    const Colours blue{QColor(0xF1, 0xF5, 0xFB), QColor(0x18, 0x26, 0x3A), QColor(0xE3, 0xEC, 0xF7),
                       QColor(0xF4, 0xF8, 0xFD), QColor(0x2F, 0x62, 0xA8), QColor(0x1A, 0x3B, 0x6E),
                       QColor(0xF7, 0xFA, 0xFF)};
    const Colours& c = skin == Red ? red : blue;
    QPalette palette(c.button, c.window);
    palette.setColor(QPalette::WindowText, c.text);
    palette.setColor(QPalette::Text, c.text);
    palette.setColor(QPalette::ButtonText, c.text);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, c.alternate);
    palette.setColor(QPalette::Highlight, c.accent);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, c.accent);
    palette.setColor(QPalette::LinkVisited, c.accentDeep);
    palette.setColor(QPalette::ToolTipBase, c.tip);
    palette.setColor(QPalette::ToolTipText, c.text);
    return palette;
}

} // namespace

QString StyleSheet(int skin)
{
    static const bool registered = [] {
        InitSkinResources();
        return true;
    }();
    Q_UNUSED(registered);
    QFile sheet(Normalised(skin) == Red ? QStringLiteral(":/skins/red.qss")
                                        : QStringLiteral(":/skins/blue.qss"));
    if (!sheet.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(sheet.readAll());
}

void ApplySkin(int skin)
{
    current = Normalised(skin);
    QApplication::setPalette(SkinPalette(current));
    qApp->setStyleSheet(StyleSheet(current));
}

int CurrentSkin()
{
    return current;
}

QString BackgroundPicture(int skin)
{
    return Normalised(skin) == Red ? Pictures::BackgroundRed : Pictures::BackgroundBlue;
}

void KeepOwnColours(QWidget* widget)
{
    widget->setProperty("tag", KeepOwnColoursTag);
    // Labels and panels take their colours from the palette, and a role the widget set itself
    // outlives every skin's palette. Buttons and edits get their look from the sheets, so a
    // sheet of their own pins the colours their palette holds now.
    const bool edit =
        qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractScrollArea*>(widget);
    const bool button = qobject_cast<QAbstractButton*>(widget);
    if (edit || button) {
        const QPalette& own = widget->palette();
        const QColor text = own.color(edit ? QPalette::Text : QPalette::ButtonText);
        const QColor back = own.color(edit ? QPalette::Base : QPalette::Button);
        widget->setStyleSheet(QStringLiteral("color: %1; background: %2;")
                                  .arg(text.name(QColor::HexArgb), back.name(QColor::HexArgb)));
    }
    RefreshSkin(widget);
}

void RefreshSkin(QWidget* widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

} // namespace Skin
