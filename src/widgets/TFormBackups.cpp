/*
 * Dialog that lists the account's backups in a four-column table and restores the chosen one.
 * refresh reads Backups::List for the database's file, fills one table row per entry and records
 * each entry's file in m_files at the same index. restoreRow looks up the row's file in m_files,
 * asks for confirmation, calls Backups::GoBackTo and then calls the reloaded callback so the
 * caller can show the restored data. The table, m_files and the restore button are only kept in
 * step by refresh, which the constructor calls once and restoreRow calls again after a restore.
 */
#include "widgets/TFormBackups.h"

#include "store/Backups.h"
#include "widgets/Dialogs.h"
#include "widgets/NamedLabel.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QString countText(qint64 count)
{
    // A negative count means the backup could not be read: -1 shows "无法读取" and 12 shows "12".
    return count < 0 ? u"无法读取"_s : QString::number(count);
}

QTableWidgetItem* cell(const QString& text, Qt::Alignment alignment = Qt::AlignLeft)
{
    auto* item = new QTableWidgetItem(text);
    // The horizontal alignment given by the caller is always combined with vertical centring.
    item->setTextAlignment(alignment | Qt::AlignVCenter);
    return item;
}

} // namespace

TFormBackups::TFormBackups(const QSqlDatabase& db, std::function<void()> reloaded, QWidget* parent)
    : QDialog(parent), m_db(db), m_reloaded(std::move(reloaded))
{
    setObjectName(u"FormBackups"_s);
    setWindowTitle(u"恢复备份"_s);
    resize(560, 380);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(NamedLabel(
        u"在导入、自动排座、合并、恢复等大批修改之前，程序会自动备份数据（保留最近%1份）。"_s.arg(
            Backups::kKept),
        this));

    // Starts with no rows; refresh sets the row count.
    m_list = new QTableWidget(0, 4, this);
    m_list->setObjectName(u"ListBackups"_s);
    m_list->setAccessibleName(u"备份列表"_s);
    m_list->setHorizontalHeaderLabels({u"时间"_s, u"之后的操作"_s, u"宾客"_s, u"任务"_s});
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    // The time column takes the spare width; the "followed" column fits its text.
    m_list->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    layout->addWidget(m_list);

    m_empty = new QLabel(u"还没有备份。"_s, this);
    m_empty->setObjectName(u"LabelNoBackups"_s);
    layout->addWidget(m_empty);

    auto* buttons = new QDialogButtonBox(this);
    // ActionRole keeps the dialog open after a restore, so the list can be seen and restored
    // again.
    m_restore = buttons->addButton(u"恢复(&R)"_s, QDialogButtonBox::ActionRole);
    m_restore->setObjectName(u"ButtonRestore"_s);
    QPushButton* close = buttons->addButton(u"关闭(&C)"_s, QDialogButtonBox::RejectRole);
    close->setObjectName(u"ButtonClose"_s);
    layout->addWidget(buttons);

    connect(m_restore, &QPushButton::clicked, this, &TFormBackups::restoreChosen);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Activating a cell also makes it current, so restoreChosen acts on the activated row.
    connect(m_list, &QTableWidget::cellActivated, this, [this] { restoreChosen(); });
    refresh();
}

void TFormBackups::refresh()
{
    // The list is looked up by the database's file name; m_files is rebuilt in the same row order
    // as the table.
    const auto entries = Backups::List(m_db.databaseName());
    m_files.clear();
    m_list->setRowCount(int(entries.size()));
    for (int row = 0; row < entries.size(); ++row) {
        const Backups::Entry& entry = entries.at(row);
        m_files << entry.file;
        m_list->setItem(row, 0, cell(entry.time.toString(u"yyyy-MM-dd hh:mm:ss"_s)));
        m_list->setItem(row, 1, cell(entry.followed));
        m_list->setItem(row, 2, cell(countText(entry.guests), Qt::AlignRight));
        m_list->setItem(row, 3, cell(countText(entry.tasks), Qt::AlignRight));
    }
    const bool any = !entries.isEmpty();
    m_empty->setVisible(!any);
    // With no backups the restore button is disabled and only the empty label tells why.
    m_restore->setEnabled(any);
    if (any)
        m_list->selectRow(0);
}

void TFormBackups::restoreChosen()
{
    const int row = m_list->currentRow();
    if (row >= 0)
        restoreRow(row);
}

bool TFormBackups::restoreRow(int row)
{
    // Checks against m_files rather than the table, because m_files is what maps a row to its
    // backup file.
    if (row < 0 || row >= m_files.size())
        return false;
    // The question quotes the time and operation exactly as the table shows them.
    const QString time = m_list->item(row, 0)->text();
    const QString followed = m_list->item(row, 1)->text();
    if (!AskYesNo(u"提示"_s, u"要把数据恢复到 %1（%2之前）的备份吗？\n现在的数据会先备份，"
                             u"可以再从本窗口恢复回来。"_s.arg(time, followed)))
        return false;
    try {
        Backups::GoBackTo(m_db, m_files.at(row));
    } catch (const Backups::BackupError& error) {
        // A BackupError carries its own message and leaves the list as it is.
        ShowWarning(Backups::FailureMessage(error));
        return false;
    } catch (const std::exception&) {
        ShowWarning(u"恢复失败"_s);
        // After any other failure the list is read again from the folder.
        refresh();
        return false;
    }
    // Reload happens before refresh, so the main window shows the restored data while the new
    // pre-restore backup appears in this list.
    if (m_reloaded)
        m_reloaded();
    refresh();
    ShowInfo(u"恢复成功"_s);
    return true;
}
