#pragma once

#include "guests/SignInDesk.h"
#include "guests/SignInMatch.h"

#include <QDialog>
#include <QSqlDatabase>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

// "婚礼签到": the sign-in desk at the door, in large type and for the keyboard alone. The search
// field holds the focus whenever the desk waits; typing lists the matching parties, Enter (or a
// scanned invitation link, which ends in Enter) shows the chosen party's table, companions and
// dietary needs and moves to how many came and the envelope; Enter again signs the party in and
// books the envelope in one step, and the desk is back at the search. F2 takes in a guest who
// is not on the list, F4 corrects an envelope's amount (the old amount stays on record), Esc goes
// back to the search. Every sign-in is in the file the moment it is made; no network is needed.
class TFormSignIn : public QDialog
{
    Q_OBJECT

public:
    explicit TFormSignIn(QSqlDatabase db, QWidget* parent = nullptr);
    ~TFormSignIn() override;

    // Reads the list again and waits at an empty search.
    void Prepare();
    // The clock sign-ins are stamped with (tests).
    void setNow(SignInDesk::Now now);

    // Handlers.
    void EditSearchChanged();
    void EditSearchReturn();
    void ButtonSignInClick();
    void ButtonWalkInClick();
    void ButtonCorrectClick();
    void ButtonTakeBackClick();
    void ButtonPrintClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildLayout();
    QWidget* buildCounters();
    QWidget* buildPartyPanel();
    void reload();
    void rebuildIndex();
    void showParty(int position);
    void showWalkIn();
    void clearParty();
    void showCounts();
    void fillExpected();
    void fillEnvelopes();
    void backToSearch(const QString& status);
    bool amountTyped(std::optional<Envelope>& envelope);
    const SignInParty* shownParty() const;
    void moveSelection(int step);

    QSqlDatabase m_db;
    SignInDesk m_desk;
    QList<SignInParty> m_parties;
    std::unique_ptr<SignInIndex> m_index;
    QList<int> m_matches;
    int m_shown = -1; // position in m_parties of the party in the panel
    bool m_walkIn = false;
    int m_lastSide = 0; // the side the last walk-in took: a desk mostly takes in one side

    QLabel* LabelArrived = nullptr;
    QLabel* LabelSides = nullptr;
    QLabel* LabelEnvelopes = nullptr;
    QLineEdit* EditSearch = nullptr;
    QListWidget* ListMatches = nullptr;
    QListWidget* ListExpected = nullptr;
    QLabel* LabelExpected = nullptr;
    QLabel* LabelParty = nullptr;
    QLabel* LabelTable = nullptr;
    QLabel* LabelCompanions = nullptr;
    QLabel* LabelDietary = nullptr;
    QLabel* LabelArrival = nullptr;
    QWidget* PanelWalkIn = nullptr;
    QLineEdit* EditWalkInName = nullptr;
    QComboBox* ComboSide = nullptr;
    QSpinBox* SpinPeople = nullptr;
    QLineEdit* EditAmount = nullptr;
    QLineEdit* EditGiver = nullptr;
    QListWidget* ListEnvelopes = nullptr;
    QPushButton* ButtonSignIn = nullptr;
    QPushButton* ButtonWalkIn = nullptr;
    QPushButton* ButtonCorrect = nullptr;
    QPushButton* ButtonTakeBack = nullptr;
    QPushButton* ButtonPrint = nullptr;
    QPushButton* ButtonClose = nullptr;
    QLabel* LabelStatus = nullptr;
};
