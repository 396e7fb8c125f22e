/*
 * Lays out one flat tool button per face in a grid six columns wide. Each button takes its icon
 * from ChatPictures, and its tooltip and accessible name from the face's code. A click is
 * forwarded as faceChosen with that face's number.
 */
#include "community/FacePalette.h"

#include "community/ChatPictures.h"
#include "community/ChatText.h"
#include "widgets/NamedControls.h"
#include "widgets/Pictures.h"

#include <QGridLayout>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {
constexpr int Columns = 6;
}

FacePalette::FacePalette(QWidget* parent) : QFrame(parent)
{
    setObjectName(u"RichViewFace"_s);
    setAccessibleName(u"表情"_s);
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(3, 3, 3, 3);
    grid->setSpacing(1);
    for (int face = 0; face < ChatText::FaceCount; ++face) {
        const QString code = ChatText::FaceCode(face);
        auto* button = NamedButton(ChatPictures::FaceIcon(face), u"表情 "_s + code, this);
        button->setObjectName(u"Face"_s + QString::number(face));
        button->setToolTip(code);
        button->setIconSize(Pictures::FaceSize);
        button->setAutoRaise(true);
        // The buttons never take focus, so choosing a face leaves keyboard focus where it was.
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QToolButton::clicked, this, [this, face] { emit faceChosen(face); });
        // Faces fill rows left to right: face 7 lands at row 1, column 1 (7 / 6 and 7 % 6).
        grid->addWidget(button, face / Columns, face % Columns);
    }
    // Gives the frame its layout's size as soon as it is built.
    adjustSize();
}
