#pragma once

#include <QLabel>

// A caption label. Screen readers read a label by its current text, so it carries no accessible
// name of its own: a pinned name would hide the text the moment the text changes.
inline QLabel* NamedLabel(const QString& text, QWidget* parent)
{
    return new QLabel(text, parent);
}
