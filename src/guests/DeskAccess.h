#pragma once

#include <QList>
#include <QString>

class DeskLinkItem;
class DeskPieceItem;
class QGraphicsScene;
class QGraphicsView;

// The seating plan on the accessibility bus. The view's viewport is a canvas whose children are
// the stage and the tables; each piece is named by what it shows, takes the keyboard focus and
// offers its links ("设置本桌客人", "主席台横着摆", ...) as actions named by their texts.

// The pieces of the plan in the order the keyboard visits them: the stage, then the tables by id.
QList<DeskPieceItem*> DeskPiecesInOrder(const QGraphicsScene* scene);

// What a screen reader says for a piece: "主席台" and the way it stands, or a table's name and its
// guests
// ("父母桌：张伟、李芳"), the guests of a seating proposal after "建议：".
QString DeskPieceName(const DeskPieceItem* piece);

// The link of piece whose text is text, or nullptr.
DeskLinkItem* DeskLinkByText(const DeskPieceItem* piece, const QString& text);

// Makes the plan shown in view readable: its viewport becomes the canvas of the pieces.
void MakeDeskCanvasAccessible(QGraphicsView* view);
