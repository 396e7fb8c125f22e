#pragma once

#include <QWidget>

class QLineEdit;

// The preparer's three edits with their captions: EditName ("姓名"), EditMobile ("手机号") and
// EditEmail ("Email"), each as long as its PERSON column allows. The preparer window shows the
// captions over the edits in one row (Across), the wizard's preparer dialogs beside them, one
// preparer field a row (Down).
class PreparerFields : public QWidget
{
    Q_OBJECT

public:
    enum class Arrangement
    {
        Across,
        Down
    };

    PreparerFields(Arrangement arrangement, QWidget* parent);

    QLineEdit* name() const { return m_name; }
    QLineEdit* mobile() const { return m_mobile; }
    QLineEdit* email() const { return m_email; }

private:
    QLineEdit* m_name;
    QLineEdit* m_mobile;
    QLineEdit* m_email;
};
