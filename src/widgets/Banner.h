#pragma once

#include <QString>

class QWidget;

// A window's title band in the skin's banner colours: the title in large bold type over one
// line of text (a "\r" or "\n" in the text breaks it). Its labels are named LabelTitle and
// LabelHint; screen readers read them by their texts.
QWidget* MakeBanner(QWidget* parent, const QString& title, const QString& text);
