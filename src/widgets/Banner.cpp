/*
 * Builds a title band widget: a vertical column holding a larger bold title label over a
 * word-wrapped hint label, styled through its object name and skinRole property.
 */
#include "widgets/Banner.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

using namespace Qt::StringLiterals;

QWidget* MakeBanner(QWidget* parent, const QString& title, const QString& text)
{
    auto* banner = new QWidget(parent);
    banner->setObjectName(u"PanelBanner"_s);
    banner->setProperty("skinRole", u"banner"_s);
    banner->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(banner);
    column->setContentsMargins(16, 10, 16, 10);
    auto* titleLabel = new QLabel(title, banner);
    titleLabel->setObjectName(u"LabelTitle"_s);
    QFont big = titleLabel->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    titleLabel->setFont(big);
    QString lines = text;
    // "\r\n" pairs become one break before lone returns are turned into breaks, so "a\r\nb" gives
    // "a\nb", not two breaks.
    lines.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
    auto* textLabel = new QLabel(lines, banner);
    textLabel->setObjectName(u"LabelHint"_s);
    textLabel->setWordWrap(true);
    column->addWidget(titleLabel);
    column->addWidget(textLabel);
    return banner;
}
