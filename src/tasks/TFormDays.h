#pragma once

#include "tasks/Almanac.h"

#include <QDialog>
#include <QSqlDatabase>

class QCalendarWidget;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

// "选择吉日": the almanac of the picked day and the five after it, and the button that makes
// the picked day the wedding date. Created once and kept; Prepare runs before every showing.
class TFormDays : public QDialog
{
    Q_OBJECT

public:
    explicit TFormDays(QSqlDatabase db, QWidget* parent = nullptr);

    // Opens the calendar on the stored wedding date (today when there is none it can show).
    void Prepare();
    // The day the calendar takes for "today"; the real date unless a test fixes it.
    void setToday(const QDate& today) { m_today = today; }

    QCalendarWidget* calendar() const { return Calendar; }
    // The almanac rows the cards show, in date order.
    const QList<AlmanacDay>& shownDays() const { return m_days; }

signals:
    // The wedding date was stored (the countdown follows it).
    void marryDateStored(const QString& date);

public slots:
    void CalendarChange();
    void ButtonSetDateClick();

protected:
    void done(int result) override;

private:
    QWidget* buildLeftPane();
    QWidget* buildRightPane();
    void showDay(const AlmanacDay* day);
    void showCards();
    QWidget* card(const AlmanacDay& day);

    QSqlDatabase m_db;
    QDate m_today;
    QList<AlmanacDay> m_days;

    QCalendarWidget* Calendar = nullptr;
    QLabel* LabelSelect = nullptr;
    QPushButton* ButtonSetDate = nullptr;
    QLineEdit* m_dayBoxes[9] = {};
    QLabel* pnUsersCaption = nullptr;
    QScrollArea* m_cardArea = nullptr;
    QWidget* m_cards = nullptr;
    QGridLayout* m_cardGrid = nullptr;
};
