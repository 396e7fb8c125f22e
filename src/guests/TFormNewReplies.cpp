/*
 * Lists the guests' new online replies and fetches them. FetchAndShow runs
 * ReplyFetch::FetchAndApply with HttpGetPacked as its transport. Any std::exception becomes a
 * debug log line and a fixed status text. When replies arrive and a parent is given, the parent's
 * single TFormNewReplies child is reused or created, the lines are appended to it, and it is shown
 * and raised.
 */
#include "guests/TFormNewReplies.h"

#include "base/DebugLog.h"
#include "guests/ReplyFetch.h"
#include "net/Http.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

using namespace Qt::StringLiterals;

TFormNewReplies::TFormNewReplies(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"FormNewReplies"_s);
    setWindowTitle(u"新回复"_s);
    resize(420, 360);
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(u"ListReplies"_s);
    m_list->setAccessibleName(u"新回复"_s);
    layout->addWidget(m_list);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(u"关闭"_s, QDialogButtonBox::RejectRole);
    close->setAccessibleName(close->text());
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void TFormNewReplies::Append(const ReplyApply::Outcome& outcome)
{
    // Each reply becomes one line, added after those already listed.
    for (const ReplyApply::NewReply& reply : outcome.replies)
        m_list->addItem(reply.text);
}

QStringList TFormNewReplies::lines() const
{
    QStringList lines;
    for (int i = 0; i < m_list->count(); ++i)
        lines.append(m_list->item(i)->text());
    return lines;
}

namespace ReplyWindows {

QString FetchAndShow(const QSqlDatabase& db, const QString& cid, QWidget* parent)
{
    ReplyApply::Outcome outcome;
    try {
        outcome = ReplyFetch::FetchAndApply(db, cid,
                                            [](const QString& url) { return HttpGetPacked(url); });
    } catch (const std::exception& error) {
        // Offline, or a portal without replies: the next fetch brings them.
        DebugLog(u"no replies: "_s + QString::fromUtf8(error.what()));
        return u"暂时无法收取回复"_s;
    }
    if (parent && !outcome.replies.isEmpty()) {
        // findChild reuses a window already open under the parent, so repeated fetches add to the
        // same list instead of opening new windows.
        auto* window = parent->findChild<TFormNewReplies*>();
        if (!window)
            window = new TFormNewReplies(parent);
        window->Append(outcome);
        window->show();
        window->raise();
    }
    // The status text comes from the outcome, including when there was nothing new.
    return ReplyApply::StatusText(outcome);
}

} // namespace ReplyWindows
