#include "community/About.h"

#include "base/Settings.h"
#include "net/PortalUrls.h"
#include "widgets/Pictures.h"
#include "widgets/Shell.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TFormAbout::TFormAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"FormAbout"_s);
    setWindowTitle(u"关于..."_s);
    // Removes the title bar's context-help button.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* banner = new QLabel(this);
    banner->setObjectName(u"ImageBanner"_s);
    banner->setPixmap(QPixmap(ProgramFile(Pictures::AboutBanner)));
    banner->setFixedSize(Pictures::AboutBannerSize);
    // With a fixed size and scaled contents, the picture is stretched to AboutBannerSize whatever
    // its own pixel size.
    banner->setScaledContents(true);

    auto* version = new QLabel(u"版本：2.0"_s, this);
    version->setObjectName(u"LabelVersion"_s);
    auto* maker = new QLabel(u"Velamo 婚礼筹备助手"_s, this);
    auto* years = new QLabel(u"版权所有 © 2007–2008 Velamo 工作室"_s, this);
    // Both the button's text and LinkPortalClick call PortalUrl with an empty argument, so the
    // shown text and the opened address match.
    auto* link = new QPushButton(PortalUrl(QString()), this);
    link->setObjectName(u"LinkPortal"_s);
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    // A dynamic property that a style sheet can match with a [link="true"] selector.
    link->setProperty("link", true);
    connect(link, &QPushButton::clicked, this, &TFormAbout::LinkPortalClick);
    auto* email = new QLabel(u"客服Email："_s + SupportEmail(), this);
    email->setObjectName(u"LabelEmail"_s);
    // The address can be selected with the mouse and copied, but not edited.
    email->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* ok = new QPushButton(u"确定(&O)"_s, this);
    ok->setObjectName(u"ButtonOk"_s);
    // Enter presses OK.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* text = new QVBoxLayout;
    text->setContentsMargins(20, 10, 20, 0);
    for (QWidget* line : {static_cast<QWidget*>(version), static_cast<QWidget*>(maker),
                          static_cast<QWidget*>(years)})
        text->addWidget(line);
    auto* linkRow = new QHBoxLayout;
    linkRow->addWidget(link);
    linkRow->addStretch(1);
    text->addLayout(linkRow);
    text->addWidget(email);
    // The button lines up with the text's right margin, not with the window's edge.
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(20, 8, 20, 0);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    // Zero left, top and right margins let the banner reach the window's edges; the text and
    // button rows carry their own 20-pixel side margins.
    layout->setContentsMargins(0, 0, 0, 12);
    layout->addWidget(banner);
    layout->addLayout(text);
    layout->addLayout(buttons);
    // The dialog takes its layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString TFormAbout::SupportEmail()
{
    return u"support@velamo.example"_s;
}

void TFormAbout::LinkPortalClick()
{
    OpenPortalLink(PortalUrl(QString()));
}
