#pragma once

#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QToolButton>

// Controls whose accessible name is set where they are made. NamedLabel (NamedLabel.h) is the
// caption label beside them, read by its text.

// A button with a name of its own: one whose text says too little ("×", "…"), carries a
// mnemonic or dots the name leaves out, or is only a hint. Button is QPushButton or QToolButton.
template <typename Button = QPushButton>
Button* NamedButton(const QString& text, const QString& accessibleName, QWidget* parent)
{
    auto* button = new Button(parent);
    button->setText(text);
    button->setAccessibleName(accessibleName);
    return button;
}

// A tool button that shows only a picture.
inline QToolButton* NamedButton(const QIcon& icon, const QString& accessibleName, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setIcon(icon);
    button->setAccessibleName(accessibleName);
    return button;
}

// A line edit, named as its caption reads without the colon.
inline QLineEdit* NamedEdit(const QString& accessibleName, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setAccessibleName(accessibleName);
    return edit;
}
