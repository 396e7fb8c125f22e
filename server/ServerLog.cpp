#include "ServerLog.h"

#include <QDateTime>
#include <QMutex>

#include <atomic>
#include <cstdio>

namespace {

std::atomic_bool quietLog{false};
QMutex logMutex;

} // namespace

QString EscapeForLog(const QString& text)
{
    QString line;
    line.reserve(text.size());
    for (const QChar c : text) {
        const bool breaks = c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
        if (c.category() != QChar::Other_Control && !breaks) {
            line += c;
        } else if (c.unicode() < 0x100) {
            line += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        } else {
            line += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        }
    }
    return line;
}

namespace {

void writeLine(const char* level, const QString& text)
{
    if (quietLog)
        return;
    const QByteArray line = QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + ' ' +
                            level + ' ' + EscapeForLog(text).toUtf8() + '\n';
    QMutexLocker lock(&logMutex);
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

} // namespace

void LogInfo(const QString& text)
{
    writeLine("info", text);
}

void LogRefused(const QString& text)
{
    writeLine("refused", text);
}

void LogError(const QString& text)
{
    writeLine("error", text);
}

void SetLogQuiet(bool quiet)
{
    quietLog = quiet;
}
