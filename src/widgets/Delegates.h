#pragma once

#include <QStyledItemDelegate>
#include <QWidget>

class QLineEdit;

// Cell delegates shared by the grids. The model supplies display texts (amounts already
// formatted) and edit values; the delegates only choose editors and draw.

// Amounts: right-aligned line editor accepting a decimal with up to four places; the edit
// value is the decimal text. Enter commits.
class AmountDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// Dates that may be empty: a date editor with a calendar whose lowest date stands for "none".
// The edit value is a QDate; an invalid QDate is an empty cell. Delete or Backspace in the
// editor empties it.
class DateDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* editor, QEvent* event) override;
};

// A check box centred in the cell over Qt::CheckStateRole; one click toggles it.
class CheckDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

// Read-only text with a small "…" button at the right edge; a click on the button emits
// buttonClicked.
class ButtonDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static QRect buttonRect(const QRect& cell);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
signals:
    void buttonClicked(const QModelIndex& index);
};

// A picture (Qt::DecorationRole) centred in the cell; a click on the cell emits clicked.
class PictureDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
signals:
    void clicked(const QModelIndex& index);
};

// Multi-line text; the editor grows with the cell and Ctrl+Enter or leaving it commits.
class MemoDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
};

// The footer under a grid: captions with read-only amount boxes ("预算总计：" …).
class SummaryRow : public QWidget
{
    Q_OBJECT
public:
    explicit SummaryRow(QWidget* parent = nullptr);
    // Adds a caption and its box (objectName boxName); returns the box's position.
    int addField(const QString& caption, const QString& boxName);
    void setValue(int field, const QString& text);
    QString value(int field) const;

private:
    QList<QLineEdit*> m_boxes;
};
