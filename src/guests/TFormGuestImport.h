#pragma once

#include "guests/GuestSpreadsheet.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

// "导入客人": what an import will do before it does it — the rows it adds and the rows it
// skips, each with its reason. "导入" writes the added rows; "取消" writes nothing.
class TFormGuestImport : public QDialog
{
    Q_OBJECT

public:
    explicit TFormGuestImport(QWidget* parent = nullptr);

    void Prepare(const GuestImportPlan& plan);

private:
    QLabel* LabelSummary = nullptr;
    QTableWidget* GridAdd = nullptr;
    QTableWidget* GridSkip = nullptr;
    QPushButton* ButtonImport = nullptr;
    QPushButton* ButtonCancel = nullptr;
};
