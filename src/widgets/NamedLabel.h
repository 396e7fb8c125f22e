#pragma once

#include <QLabel>

// A label that screen readers name by its own text (without the blanks some captions carry
// for alignment).
inline QLabel* NamedLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAccessibleName(text.trimmed());
    return label;
}
