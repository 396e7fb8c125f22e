#pragma once

#include "widgets/RecordWindow.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TFormGuestSelect;

// "红包记账": the cash-gift ledger on the record-window pattern. A second gift under a name
// that already has one is only saved after a Yes; the total follows every change.
class TFormCash : public RecordWindow
{
    Q_OBJECT

public:
    explicit TFormCash(QSqlDatabase db, QWidget* parent = nullptr);

    // "从客人名单中选择".
    void LinkGuestListClick();
    // "导出".
    void ExportClick();

protected:
    bool checkBeforeSave() override;
    void stateApplied() override;
    void print() override;

private:
    void buildInputPanel();
    void buildCommandBar();
    void setupGrid();

    QLineEdit* EditName = nullptr;
    QPushButton* LinkGuestList = nullptr;
    QComboBox* ComboFlag = nullptr;
    QComboBox* ComboRelation = nullptr;
    QLineEdit* EditAmount = nullptr;
    QLabel* LabelTotal = nullptr;
    TFormGuestSelect* m_picker = nullptr;
};
