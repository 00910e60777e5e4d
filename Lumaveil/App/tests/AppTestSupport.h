#pragma once
// Helpers shared by the application library's tests.
#include "Platform/Log/LogSink.h"

#include <QFont>
#include <QFontMetricsF>
#include <QQuickItem>
#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <functional>
#include <unistd.h>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace lumaveil::apptest {

// Whether a control draws `words` as its label: its style's label takes "&" as a shortcut mark and
// drops it from what it draws, so the drawn line is as wide as `words` (give or take the rounding of
// its width to whole pixels) only when every "&" shows.
inline bool drawsLabel(QQuickItem* control, const QString& words)
{
    for (QQuickItem* child : control->childItems()) {
        if (child->inherits("QQuickText") && child->isVisible()) {
            const QFontMetricsF metrics(child->property("font").value<QFont>());
            return std::abs(child->property("contentWidth").toDouble() - metrics.horizontalAdvance(words)) < 2;
        }
        if (drawsLabel(child, words))
            return true;
    }
    return false;
}

// The messages of captured log lines that contain `text`.
inline QStringList messagesContaining(const platform::ScopedLogCapture& capture, const QString& text)
{
    QStringList found;
    for (const auto& record : capture.records()) {
        if (record.message.contains(text))
            found << record.message;
    }
    return found;
}

// What `body` writes to standard output.
inline QString captureStdout(const std::function<void()>& body)
{
    std::fflush(stdout);
    char path[] = "/tmp/lumaveil-stdout-XXXXXX";
    const int fd = mkstemp(path);
    const int saved = dup(STDOUT_FILENO);
    dup2(fd, STDOUT_FILENO);
    body();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    QString text;
    if (FILE* file = std::fopen(path, "rb")) {
        QByteArray bytes;
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.append(buffer, qsizetype(n));
        std::fclose(file);
        text = QString::fromUtf8(bytes);
    }
    close(fd);
    unlink(path);
    return text;
}

} // namespace lumaveil::apptest
