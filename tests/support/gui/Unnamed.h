#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSlider>
#include <QStringList>
#include <QTabBar>
#include <QTextDocument>
#include <QTextEdit>

// The text a label shows as a screen reader reads it: rich text as plain text, without the
// ampersands of mnemonics, blanks folded.
inline QString ShownText(const QLabel* label)
{
    QString text = label->text();
    if (label->textFormat() == Qt::RichText ||
        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
        QTextDocument document;
        document.setHtml(text);
        text = document.toPlainText();
    }
    return text.remove(QLatin1Char('&')).simplified();
}

// A label with a text of its own whose accessible name says something else: a screen reader
// would read the name instead of what the label shows (a total, a date range, a counter).
inline bool IsMisnamedLabel(const QWidget* widget)
{
    const auto* label = qobject_cast<const QLabel*>(widget);
    if (!label || label->accessibleName().isEmpty())
        return false;
    const QString shown = ShownText(label);
    return !shown.isEmpty() && label->accessibleName().simplified() != shown;
}

// The controls of a window a screen reader could not name: buttons, boxes, lists, editors,
// sliders and progress bars without an accessible name (a button's caption counts), and labels
// whose accessible name differs from the text they show. Controls
// that Qt builds inside others (a combo box's drop-down list, the scroll arrows of a tab bar, a
// view's headers, the corner button of a table whose row header is hidden) are left out.
inline QStringList UnnamedControls(const QWidget* window)
{
    QStringList unnamed;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        const QWidget* parent = widget->parentWidget();
        if (widget->window() != window || qobject_cast<const QComboBox*>(parent) ||
            qobject_cast<const QTabBar*>(parent) ||
            qobject_cast<const QAbstractItemView*>(parent) ||
            qobject_cast<const QAbstractSpinBox*>(parent) || qobject_cast<QHeaderView*>(widget) ||
            widget->inherits("QTableCornerButton"))
            continue;
        if (IsMisnamedLabel(widget)) {
            unnamed.append(QString::fromLatin1(widget->metaObject()->className()) +
                           QLatin1Char(' ') + widget->objectName() + QLatin1String(" reads \"") +
                           widget->accessibleName() + QLatin1String("\", shows \"") +
                           ShownText(static_cast<const QLabel*>(widget)) + QLatin1Char('"'));
            continue;
        }
        const bool control =
            qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
            qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractItemView*>(widget) ||
            qobject_cast<QTextEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget) ||
            qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QSlider*>(widget) ||
            qobject_cast<QProgressBar*>(widget);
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
