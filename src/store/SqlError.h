#pragma once

#include <QString>

#include <stdexcept>

// A failure of the local store, carrying the engine's own message (for instance
// "CHECK constraint failed: TASK.NAME longer than 50 characters"). Windows that do not catch it
// let it reach the user as that message.
class SqlError : public std::runtime_error
{
public:
    explicit SqlError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }

    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// An update that found no row: another window deleted it meanwhile. The message says so and
// shows what the person typed, so it is not lost.
class RowGoneError : public SqlError
{
public:
    explicit RowGoneError(const QString& typed)
        : SqlError(QStringLiteral("这条记录已被其他窗口删除，您的修改没有保存。\n您输入的内容：") +
                   typed)
    {
    }
};
