#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTabBar>
#include <QTextEdit>

// The controls of a window a screen reader could not name: buttons, boxes, lists and editors
// without an accessible name (a button's caption counts). Controls that Qt builds inside others
// (a combo box's drop-down list, the scroll arrows of a tab bar) are left out.
inline QStringList UnnamedControls(const QWidget* window)
{
    QStringList unnamed;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        const QWidget* parent = widget->parentWidget();
        if (widget->window() != window || qobject_cast<const QComboBox*>(parent) ||
            qobject_cast<const QTabBar*>(parent) || qobject_cast<const QAbstractItemView*>(parent))
            continue;
        const bool control =
            qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
            qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractItemView*>(widget) ||
            qobject_cast<QTextEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget);
        if (!control || !widget->accessibleName().isEmpty())
            continue;
        auto* button = qobject_cast<QAbstractButton*>(widget);
        if (button && !button->text().isEmpty())
            continue;
        unnamed.append(QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') +
                       widget->objectName());
    }
    return unnamed;
}
