#pragma once

#include <QFrame>

// The face palette: the 18 faces in code order, each a button; choosing one reports its number.
class FacePalette : public QFrame
{
    Q_OBJECT

public:
    explicit FacePalette(QWidget* parent = nullptr);

signals:
    void faceChosen(int face);
};
