#pragma once

#include "wizard/WizardPlan.h"

#include <QDialog>
#include <QSqlDatabase>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class TFormGuideBudget;
class TFormGuideComplete;
class TFormGuideDispatch;
class TFormGuideHint;
class TFormGuidePerson;
class TFormGuideSelectTask;
class TFormSelectTask;

// "结婚向导": the planning wizard. Five pages (introduction, style and tasks, budget, preparers,
// assignments) behind the step list on the left; the tasks, budgets and assignments it makes
// are held back in its plan until "完成(&F)" writes them in one transaction. "取消" and the
// close box ask before they drop them. Preparers, style changes and the "以后不再出现此向导"
// choice are written at once.
class TFormGuide : public QDialog
{
    Q_OBJECT

public:
    explicit TFormGuide(QSqlDatabase db, QWidget* parent = nullptr);

    // Prepares and shows the wizard modally.
    void StartWizard();
    // Shows page 0..4; any other number does nothing.
    void ShowPage(int page);

    int currentPage() const { return m_page; }
    bool isCompleted() const { return m_completed; }
    int chosenStyle() const { return m_style; }
    void setChosenStyle(int style) { m_style = style; }
    bool displayFlag() const { return m_displayFlag; }

    QSqlDatabase database() const { return m_db; }
    WizardPlan& plan() { return m_plan; }
    // Sets "以后不再出现此向导" from the display flag.
    void PrepareCheckBox();
    // Shows the page's help beside the wizard and brings the wizard back to the front.
    void ShowHelp(const QStringList& parts);
    // The task selection window of the program ("高级..." in the style customisation).
    void setSelectionWindow(TFormSelectTask* window) { m_selection = window; }
    TFormSelectTask* selectionWindow() const { return m_selection; }

    TFormGuideComplete* completeWindow();
    TFormGuideSelectTask* stylePage() const { return m_stylePage; }
    TFormGuideBudget* budgetPage() const { return m_budgetPage; }
    TFormGuidePerson* personPage() const { return m_personPage; }
    TFormGuideDispatch* dispatchPage() const { return m_dispatchPage; }

signals:
    // The wizard wrote its plan; the task list is to be reloaded.
    void planWritten();
    // The wizard closed (every way).
    void wizardClosed();

public slots:
    void ButtonCancelClick(); // "取消"
    void ButtonBackClick();   // "上一步(&B)"
    void ButtonNextClick();   // "下一步(&N)"
    void ButtonFinishClick(); // "完成(&F)"
    void CheckBoxNoGuideChange(bool checked);

protected:
    void done(int result) override;
    void moveEvent(QMoveEvent* event) override;

private:
    QWidget* buildStepList();
    QWidget* buildButtons();
    void markStep(int page);
    bool askCancel();
    // Before "完成" writes: tasks leaving the plan that carry work are deleted only after a Yes
    // (a No keeps them); false when they could not be read.
    bool confirmDeletes();
    // A backup before the plan is written; false (after saying why) when it failed.
    bool backUpBeforeWriting();

    QSqlDatabase m_db;
    WizardPlan m_plan;
    int m_page = 0;
    int m_style = 2; // "时尚婚礼" until the couple chooses another
    bool m_displayFlag = true;
    bool m_completed = false;
    bool m_dropConfirmed = false;
    TFormSelectTask* m_selection = nullptr;

    QStackedWidget* m_pages;
    QLabel* LabelTitle;
    QCheckBox* CheckBoxNoGuide;
    QPushButton* ButtonCancel;
    QPushButton* ButtonBack;
    QPushButton* ButtonNext;
    QPushButton* ButtonFinish;
    QList<QToolButton*> m_stepButtons;
    QList<QLabel*> m_stepLabels;

    TFormGuideHint* m_hintPage;
    TFormGuideSelectTask* m_stylePage;
    TFormGuideBudget* m_budgetPage;
    TFormGuidePerson* m_personPage;
    TFormGuideDispatch* m_dispatchPage;
    TFormGuideComplete* m_complete = nullptr;
};
