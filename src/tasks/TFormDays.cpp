/*
 * Drives the auspicious-day dialog. A change of calendar selection reads the almanac rows of the
 * range starting on the picked day. The first day fills the nine read-only boxes on the left, and
 * every row in the range becomes a card in a two-column grid on the right. Prepare picks the start
 * day from the stored wedding date. ButtonSetDateClick stores the shown day, and done drops the
 * rows read.
 */
#include "tasks/TFormDays.h"

#include "tasks/TaskStore.h"
#include "widgets/ActionGuard.h"
#include "widgets/NamedControls.h"

#include <QCalendarWidget>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Captions of the nine boxes, in the order of AlmanacDay's columns after GONGLI.
const QString kBoxCaptions[9] = {u"农历："_s,     u"节气："_s,   u"    宜："_s,
                                 u"    忌："_s,   u"    成："_s, u"    冲："_s,
                                 u"胎神占方："_s, u"正冲："_s,   u"    煞："_s};
// Rows of a day card.
const QString kCardCaptions[10] = {u"公历"_s, u"农历"_s, u"节气"_s,         u"宜"_s,   u"忌"_s,
                                   u"成"_s,   u"冲"_s,   u"每日胎神占方"_s, u"正冲"_s, u"煞"_s};
// Cards have a fixed width, two to a row. The card height follows from this width once the text
// wraps.
constexpr int kCardWidth = 250;
constexpr int kCardColumns = 2;

// The order here is the order of kCardCaptions. Dropping the first entry (gongli) leaves the nine
// values, in the order of the boxes.
QStringList columnsOf(const AlmanacDay& day)
{
    return {day.gongli, day.nongli, day.jieqi, day.yi,    day.ji,
            day.cheng,  day.chong,  day.tai,   day.zheng, day.sha};
}

// The calendar builds its month arrows, year box and day table itself, without names a screen
// reader could speak; they get them here by the names Qt gives them.
void nameCalendarParts(QCalendarWidget* calendar)
{
    const QList<QPair<const char*, QString>> parts = {
        {"qt_calendar_prevmonth", u"上个月"_s},
        {"qt_calendar_nextmonth", u"下个月"_s},
        {"qt_calendar_yearedit", u"年份"_s},
        {"qt_calendar_calendarview", u"日期"_s},
    };
    for (const auto& [name, caption] : parts) {
        // A part that is not found under the name Qt gives it is skipped and keeps no accessible
        // name.
        if (auto* part = calendar->findChild<QWidget*>(QLatin1StringView(name)))
            part->setAccessibleName(caption);
    }
}

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    return new QLabel(text, parent);
}

} // namespace

TFormDays::TFormDays(QSqlDatabase db, QWidget* parent) : QDialog(parent), m_db(db)
{
    setObjectName(u"FormDays"_s);
    setWindowTitle(u"选择吉日"_s);
    // Only the context help button is removed, and the dialog keeps its other default flags.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    row->addWidget(buildLeftPane());
    row->addWidget(buildRightPane(), 1);
    resize(900, 640);
}

QWidget* TFormDays::buildLeftPane()
{
    auto* pane = new QWidget(this);
    pane->setObjectName(u"PanelLeft"_s);
    pane->setFixedWidth(320);
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(plainLabel(u"请选择日期："_s, pane));

    Calendar = new QCalendarWidget(pane);
    Calendar->setObjectName(u"Calendar"_s);
    Calendar->setAccessibleName(u"日历"_s);
    // The calendar never offers a day before the first day the almanac knows.
    Calendar->setMinimumDate(Almanac::kFirstDay);
    Calendar->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    Calendar->setFirstDayOfWeek(Qt::Sunday);
    Calendar->setGridVisible(true);
    Calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    nameCalendarParts(Calendar);
    connect(Calendar, &QCalendarWidget::selectionChanged, this, &TFormDays::CalendarChange);
    column->addWidget(Calendar);

    column->addWidget(plainLabel(u"您当前选择的日期是："_s, pane));
    LabelSelect = new QLabel(pane);
    LabelSelect->setObjectName(u"LabelSelect"_s);
    QFont big = LabelSelect->font();
    big.setPointSize(16);
    big.setBold(true);
    LabelSelect->setFont(big);
    column->addWidget(LabelSelect);

    ButtonSetDate = NamedButton(u"就定这个日期"_s, u"就定这个日期"_s, pane);
    ButtonSetDate->setObjectName(u"ButtonSetDate"_s);
    connect(ButtonSetDate, &QPushButton::clicked, this, &TFormDays::ButtonSetDateClick);
    column->addWidget(ButtonSetDate, 0, Qt::AlignLeft);

    column->addWidget(plainLabel(u"该日期的情况如下："_s, pane));
    auto* boxes = new QFormLayout;
    boxes->setLabelAlignment(Qt::AlignRight);
    for (int i = 0; i < 9; ++i) {
        m_dayBoxes[i] = new QLineEdit(pane);
        m_dayBoxes[i]->setObjectName(u"Edit"_s + QString::number(i + 1));
        // The spoken name drops the padding and the full-width colon, so "    宜：" becomes "宜".
        m_dayBoxes[i]->setAccessibleName(kBoxCaptions[i].trimmed().chopped(1));
        m_dayBoxes[i]->setReadOnly(true);
        m_dayBoxes[i]->setFrame(false);
        m_dayBoxes[i]->setStyleSheet(u"QLineEdit { border: none; background: transparent; }"_s);
        boxes->addRow(plainLabel(kBoxCaptions[i], pane), m_dayBoxes[i]);
    }
    column->addLayout(boxes);
    column->addStretch(1);
    return pane;
}

QWidget* TFormDays::buildRightPane()
{
    auto* pane = new QWidget(this);
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    pnUsersCaption = new QLabel(u"黄道吉日"_s, pane);
    pnUsersCaption->setObjectName(u"pnUsersCaption"_s);
    pnUsersCaption->setProperty("skinRole", u"banner"_s);
    pnUsersCaption->setContentsMargins(8, 6, 8, 6);
    QFont bold = pnUsersCaption->font();
    bold.setBold(true);
    pnUsersCaption->setFont(bold);
    column->addWidget(pnUsersCaption);

    m_cardArea = new QScrollArea(pane);
    m_cardArea->setObjectName(u"AreaDayCards"_s);
    m_cardArea->setAccessibleName(u"黄道吉日"_s);
    m_cardArea->setWidgetResizable(true);
    m_cards = new QWidget(m_cardArea);
    m_cardGrid = new QGridLayout(m_cards);
    m_cardGrid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_cardGrid->setSpacing(8);
    m_cardArea->setWidget(m_cards);
    column->addWidget(m_cardArea, 1);
    return pane;
}

void TFormDays::Prepare()
{
    QString stored;
    RunGuarded([&] { stored = ReadMarryDate(m_db); });
    const QDate today = m_today.isValid() ? m_today : QDate::currentDate();
    {
        // The blocker stops setSelectedDate from calling CalendarChange itself. Without it, a real
        // date change would run CalendarChange twice.
        const QSignalBlocker quiet(Calendar);
        Calendar->setSelectedDate(Almanac::StartDay(stored, today));
    }
    // The change runs once here even when the calendar already showed that day.
    CalendarChange();
}

void TFormDays::CalendarChange()
{
    const Almanac::Range range = Almanac::RangeOf(Calendar->selectedDate());
    m_days.clear();
    // The rows are cleared before the guarded read, so a failed read shows no cards instead of the
    // previous range.
    RunGuarded([&] { m_days = Almanac::ReadDays(m_db, range); });
    LabelSelect->setText(range.from);
    pnUsersCaption->setText(Almanac::Caption(range));
    // DayOf may find no row for the picked day, and showDay then blanks the boxes.
    showDay(Almanac::DayOf(m_days, range.from));
    showCards();
}

void TFormDays::showDay(const AlmanacDay* day)
{
    // With no day, nine empty strings clear every box. Otherwise mid(1) drops the solar date,
    // which LabelSelect already shows.
    const QStringList values = day ? columnsOf(*day).mid(1) : QStringList(9, QString());
    for (int i = 0; i < 9; ++i) {
        m_dayBoxes[i]->setText(values.at(i));
        m_dayBoxes[i]->setToolTip(values.at(i));
        // Moving the cursor to 0 shows the start of long values. The tooltip carries the whole
        // text.
        m_dayBoxes[i]->setCursorPosition(0);
    }
}

void TFormDays::showCards()
{
    // takeAt(0) is repeated until the layout is empty, and each card label is deleted along with
    // its layout item.
    while (QLayoutItem* item = m_cardGrid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Cards fill the grid row by row. For example, the fourth day (i = 3) goes to row 3 / 2 = 1,
    // column 3 % 2 = 1.
    for (int i = 0; i < m_days.size(); ++i)
        m_cardGrid->addWidget(card(m_days.at(i)), i / kCardColumns, i % kCardColumns);
}

QWidget* TFormDays::card(const AlmanacDay& day)
{
    // One label per card, its rows a table, so long lists of 宜 and 忌 wrap and the card grows.
    QString rows;
    const QStringList values = columnsOf(day);
    for (int i = 0; i < 10; ++i) {
        // Values are HTML-escaped because the card is rich text, and a stray '<' would otherwise
        // be read as markup.
        const QString value = values.at(i).toHtmlEscaped();
        rows += u"<tr><td style='color:#808080' nowrap>"_s + kCardCaptions[i] + u"：</td><td>"_s +
                (i == 0 ? u"<b>"_s + value + u"</b>"_s : value) + u"</td></tr>"_s;
    }
    auto* card = new QLabel(u"<table cellspacing='2'>"_s + rows + u"</table>"_s, m_cards);
    card->setObjectName(u"Card"_s + day.gongli);
    card->setTextFormat(Qt::RichText);
    card->setWordWrap(true);
    card->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    card->setFrameShape(QFrame::StyledPanel);
    card->setMargin(4);
    card->setAutoFillBackground(true);
    card->setBackgroundRole(QPalette::Base);
    card->setFixedWidth(kCardWidth);
    // The minimum height is the wrapped text's height at the fixed width, so a card with long
    // lists grows instead of cutting them off.
    card->setMinimumHeight(card->heightForWidth(kCardWidth));
    return card;
}

void TFormDays::ButtonSetDateClick()
{
    // The label holds range.from, the day picked on the calendar, as set by CalendarChange.
    const QString date = LabelSelect->text();
    // Nothing is emitted and the dialog stays open unless RunGuarded reports that the date was
    // stored.
    if (!RunGuarded([&] { Almanac::StoreMarryDate(m_db, date); }))
        return;
    emit marryDateStored(date);
    accept();
}

void TFormDays::done(int result)
{
    // The rows are dropped on every close, so shownDays is empty until the next Prepare.
    m_days.clear();
    QDialog::done(result);
}
