/*
 * Implements the grid delegates: editors for amounts, nullable dates and memos; custom painting
 * and click handling for check boxes, trailing buttons and pictures; and the read-only footer of
 * totals. Each editing delegate writes to the model only when the editor's value differs from the
 * cell's edit value, so leaving an editor unchanged calls no setData. The painting delegates first
 * draw the cell background through the style with their own content stripped, then draw the box,
 * button or picture over it. Clicks act on left-button release.
 */
#include "widgets/Delegates.h"

#include <QApplication>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>

using namespace Qt::StringLiterals;

namespace {
// The lowest date of the date editor stands for an empty cell.
const QDate kNoDate(1900, 1, 1);

// Callers act on the release so that one click acts once.
bool isLeftRelease(const QEvent* event)
{
    return event->type() == QEvent::MouseButtonRelease &&
           static_cast<const QMouseEvent*>(event)->button() == Qt::LeftButton;
}

// Valid only for mouse events; every caller checks the event type first.
QPoint eventPos(const QEvent* event)
{
    return static_cast<const QMouseEvent*>(event)->position().toPoint();
}
} // namespace

QWidget* AmountDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                      const QModelIndex&) const
{
    auto* edit = new QLineEdit(parent);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // An optional minus, up to twelve integer digits and up to four decimals; "-1234.5" passes,
    // and "1.23456" is refused at the fifth decimal.
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(u"^-?\\d{0,12}(\\.\\d{0,4})?$"_s), edit));
    return edit;
}

void AmountDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    static_cast<QLineEdit*>(editor)->setText(index.data(Qt::EditRole).toString());
}

void AmountDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                  const QModelIndex& index) const
{
    const QString text = static_cast<QLineEdit*>(editor)->text().trimmed();
    // An emptied box stores "0"; text equal to the edit value writes nothing.
    if (text != index.data(Qt::EditRole).toString())
        model->setData(index, text.isEmpty() ? u"0"_s : text, Qt::EditRole);
}

void AmountDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
}

QWidget* DateDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                    const QModelIndex&) const
{
    auto* edit = new QDateEdit(parent);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(u"yyyy-MM-dd"_s);
    edit->setMinimumDate(kNoDate);
    // The special value text shows in place of the minimum date, so kNoDate reads as a blank
    // editor.
    edit->setSpecialValueText(u" "_s);
    return edit;
}

void DateDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QDate date = index.data(Qt::EditRole).toDate();
    // An empty cell opens on kNoDate and so appears blank.
    static_cast<QDateEdit*>(editor)->setDate(date.isValid() ? date : kNoDate);
}

void DateDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                const QModelIndex& index) const
{
    const QDate chosen = static_cast<QDateEdit*>(editor)->date();
    // Maps the blank minimum back to an invalid QDate, which is the model's empty cell.
    const QDate value = chosen == kNoDate ? QDate() : chosen;
    if (value != index.data(Qt::EditRole).toDate())
        model->setData(index, value, Qt::EditRole);
}

bool DateDelegate::eventFilter(QObject* editor, QEvent* event)
{
    // A date editor cannot delete its way to an empty text; these keys mean "no date".
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* edit = qobject_cast<QDateEdit*>(editor);
        if (edit && (key == Qt::Key_Delete || key == Qt::Key_Backspace)) {
            edit->setDate(kNoDate);
            // Consumed so the editor does not also act on the key; every other event goes to the
            // base filter, which handles the commit and cancel keys.
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(editor, event);
}

void CheckDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // Text and check indicator are removed so the style draws only background and selection,
    // without the standard box at the left.
    background.text.clear();
    background.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    QStyleOptionButton box;
    // Only the indicator's size is used; the box is then centred in the cell.
    const QRect indicator = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, widget);
    box.rect = QRect(QPoint(), indicator.size());
    box.rect.moveCenter(option.rect.center());
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // Any state other than Checked, including partially checked, draws as off.
    box.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
}

bool CheckDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const bool toggleKey =
        event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space;
    // Cells without the user-checkable flag are left to the view.
    if (!(index.flags() & Qt::ItemIsUserCheckable))
        return false;
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
        return option.rect.contains(eventPos(event));
    if (!isLeftRelease(event) && !toggleKey)
        return false;
    // Space toggles wherever the pointer is; a release must fall inside the cell.
    if (!toggleKey && !option.rect.contains(eventPos(event)))
        return false;
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // Partially checked becomes Checked; the result is whatever the model's setData reports.
    return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

QRect ButtonDelegate::buttonRect(const QRect& cell)
{
    // Example: a 24-pixel-high cell spanning x 0..99 gives side 20 at x 78..97; an 18-pixel cell
    // gives side 14.
    const int side = qMin(cell.height() - 4, 20);
    return QRect(cell.right() - side - 1, cell.center().y() - side / 2, side, side);
}

void ButtonDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const
{
    QStyleOptionViewItem text = option;
    // The text stops two pixels left of the button so it does not run under it.
    text.rect.setRight(buttonRect(option.rect).left() - 2);
    QStyledItemDelegate::paint(painter, text, index);

    QStyleOptionButton button;
    button.rect = buttonRect(option.rect);
    button.text = u"…"_s;
    button.state = QStyle::State_Enabled | QStyle::State_Raised;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_PushButton, &button, painter, widget);
}

bool ButtonDelegate::editorEvent(QEvent* event, QAbstractItemModel*,
                                 const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // Other events, and clicks beside the button, are left unhandled for the view.
    if (!isLeftRelease(event) || !buttonRect(option.rect).contains(eventPos(event)))
        return false;
    emit buttonClicked(index);
    return true;
}

void PictureDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.icon = QIcon();
    background.features &= ~QStyleOptionViewItem::HasDecoration;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    const QPixmap picture = index.data(Qt::DecorationRole).value<QPixmap>();
    // Without a picture only the background is drawn.
    if (picture.isNull())
        return;
    // Fits within the cell less two pixels on each side, keeping the aspect ratio: a 100x50
    // picture in a 44x24 cell draws at 40x20, and a 100x100 one at 20x20.
    const QSize size = picture.deviceIndependentSize().toSize().scaled(
        option.rect.size() - QSize(4, 4), Qt::KeepAspectRatio);
    QRect target(QPoint(), size);
    target.moveCenter(option.rect.center());
    painter->drawPixmap(target, picture);
}

bool PictureDelegate::editorEvent(QEvent* event, QAbstractItemModel*,
                                  const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (!isLeftRelease(event) || !option.rect.contains(eventPos(event)))
        return false;
    emit clicked(index);
    return true;
}

QWidget* MemoDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                    const QModelIndex&) const
{
    auto* edit = new QPlainTextEdit(parent);
    // Tab moves the focus on instead of inserting a tab character.
    edit->setTabChangesFocus(true);
    edit->setFrameShape(QFrame::NoFrame);
    return edit;
}

void MemoDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* edit = static_cast<QPlainTextEdit*>(editor);
    const QString text = index.data(Qt::EditRole).toString();
    // Skipped when equal because setPlainText resets the cursor and undo history of an editor
    // already in use.
    if (edit->toPlainText() != text)
        edit->setPlainText(text);
}

void MemoDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                const QModelIndex& index) const
{
    const QString text = static_cast<QPlainTextEdit*>(editor)->toPlainText();
    if (text != index.data(Qt::EditRole).toString())
        model->setData(index, text, Qt::EditRole);
}

SummaryRow::SummaryRow(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(6);
    // The leading stretch pushes every field added later to the right edge.
    layout->addStretch(1);
}

int SummaryRow::addField(const QString& caption, const QString& boxName)
{
    // Relies on the QHBoxLayout set in the constructor.
    auto* layout = static_cast<QHBoxLayout*>(this->layout());
    auto* label = new QLabel(caption, this);
    auto* box = new QLineEdit(this);
    box->setObjectName(boxName);
    box->setReadOnly(true);
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->setMinimumWidth(90);
    box->setFocusPolicy(Qt::NoFocus);
    // Screen readers name the box by its caption ("预算总计").
    box->setAccessibleName(QString(caption).remove(u'：').trimmed());
    label->setBuddy(box);
    layout->addWidget(label);
    layout->addWidget(box);
    m_boxes.append(box);
    // This position is the index later given to setValue and value, which must be one that
    // addField returned.
    return int(m_boxes.size()) - 1;
}

void SummaryRow::setValue(int field, const QString& text)
{
    m_boxes.at(field)->setText(text);
}

QString SummaryRow::value(int field) const
{
    return m_boxes.at(field)->text();
}
