#pragma once

#include "guests/ReplyApply.h"

#include <QDialog>
#include <QSqlDatabase>

class QListWidget;

// "新回复": the guests' answers a fetch brought, one line each ("王芳 出席 2 人，素食"); a
// party deleted meanwhile is listed too. Shown beside the window that fetched, not modal.
class TFormNewReplies : public QDialog
{
    Q_OBJECT

public:
    explicit TFormNewReplies(QWidget* parent = nullptr);

    // Adds the outcome's lines below those still listed.
    void Append(const ReplyApply::Outcome& outcome);
    QStringList lines() const;

private:
    QListWidget* m_list = nullptr;
};

namespace ReplyWindows {

// Fetches the replies for the session cid with the portal's packed GET and applies them.
// With a parent, lists anything new in its "新回复" window. Gives the status line's text
// ("收到 2 条新回复", "没有新回复"), or "暂时无法收取回复" when the portal cannot be reached
// or answers nonsense: the program goes on as before and the next fetch brings them.
QString FetchAndShow(const QSqlDatabase& db, const QString& cid, QWidget* parent);

} // namespace ReplyWindows
