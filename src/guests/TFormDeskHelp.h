#pragma once

#include <QWidget>

class QPushButton;
class QVBoxLayout;
class TFormDesk;

// "座席安排帮助": the narrow tool window that stays beside the seating plan with short
// instructions and the links that add tables, print the seating chart and lists and the name
// plates. Always on top; it can be minimised but not closed on its own (the plan closes it).
class TFormDeskHelp : public QWidget
{
    Q_OBJECT

public:
    explicit TFormDeskHelp(TFormDesk& desk);

    // The links, top to bottom.
    void AddTableClick();    // "添加桌子"
    void AddTablesClick();   // "一次添加多张桌子"
    void PrintChartClick();  // "打印桌子摆放": the seating chart
    void ListByTableClick(); // "打印座位安排(按桌子排)"
    void ListByGuestClick(); // "打印座位安排(按人名排)"
    void NamePlatesClick();  // "打印名牌"
    void PlanCheckClick();   // "检查座位安排": the plan check, shown and printable

private:
    QPushButton* addLink(QVBoxLayout* column, const QString& text, const QString& name);
    void addSection(QVBoxLayout* column, const QString& title);
    void addText(QVBoxLayout* column, const QString& text);

    TFormDesk& m_desk;
};
