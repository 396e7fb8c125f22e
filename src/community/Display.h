#pragma once

#include <QDialog>
#include <QSqlDatabase>

class QCheckBox;

// The bubble dialog: "关闭" turns the bubbles off for this run (hintsTurnedOff) and, with the
// box ticked, for every later run of this account (a DISPLAY_HINT row); it then ends with OK.
// Closing it with its close box changes nothing.
class TFormDisplay : public QDialog
{
    Q_OBJECT

public:
    explicit TFormDisplay(QSqlDatabase db, QWidget* parent = nullptr);

signals:
    void hintsTurnedOff();

private slots:
    void ButtonCloseClick();

private:
    QSqlDatabase m_db;
    QCheckBox* m_never;
};
