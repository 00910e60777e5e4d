#pragma once

// Frame timing for the scrolling benchmarks: a recorder of the intervals between a window's drawn frames
// (one step of the scroll per frame), percentiles, the live children of a flickable's content and the
// process's resident memory and its threads' CPU time. Run the window with QSG_RENDER_LOOP=basic so frames are timed where they
// are made.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace benchframes {

// Spins the event loop until `condition` holds; false after `timeoutMs`. Objects let go of meanwhile
// are deleted, as the application's event loop does (processEvents alone never runs deferred deletes, so
// the delegates a view dropped, and their images, would pile up in the memory figures).
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// The value below which a share `p` (0…1) of `values` lies; 0 for none.
inline double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

// A "Vm…:" field of this process's status in KiB (0 when unknown).
inline long statusKiB(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').first().toLong();
    }
    return 0;
}
// VmRSS of this process in KiB (0 when unknown).
inline long residentKiB()
{
    return statusKiB("VmRSS:");
}
// VmHWM, the peak resident memory of this process, in KiB (0 when unknown).
inline long peakResidentKiB()
{
    return statusKiB("VmHWM:");
}
// User and system CPU seconds of this process so far.
inline double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of each of the process's threads, summed by thread name.
inline std::map<QString, double> threadSeconds()
{
    std::map<QString, double> seconds;
    const long tick = sysconf(_SC_CLK_TCK);
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const qsizetype open = text.indexOf('('), close = text.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (fields.size() < 13)
            continue;
        seconds[QString::fromUtf8(text.mid(open + 1, close - open - 1))] += double(fields[11].toLong() + fields[12].toLong()) / double(tick);
    }
    return seconds;
}

// Children of `content` that are visible (and, with `withSize`, not empty): the live delegates.
inline int liveChildren(const QQuickItem* content, bool withSize = false)
{
    int live = 0;
    for (const QQuickItem* child : content->childItems())
        live += child->isVisible() && (!withSize || (child->width() > 0 && child->height() > 0)) ? 1 : 0;
    return live;
}

// Records the interval between consecutive drawn frames of `window` while it lives.
class FrameRecorder {
public:
    explicit FrameRecorder(QQuickWindow& window) : m_window(window)
    {
        m_clock.start();
        m_connection = QObject::connect(&window, &QQuickWindow::frameSwapped, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            if (m_last >= 0)
                m_intervalsMs.push_back(double(now - m_last) / 1e6);
            m_last = now;
            m_swapped = true;
        });
    }
    ~FrameRecorder() { QObject::disconnect(m_connection); }
    FrameRecorder(const FrameRecorder&) = delete;
    FrameRecorder& operator=(const FrameRecorder&) = delete;

    // Asks for a frame and waits until one is drawn (at most `timeoutMs`); false when none came.
    bool waitForFrame(int timeoutMs = 5000)
    {
        m_swapped = false;
        m_window.update();
        return waitUntil([this] { return m_swapped; }, timeoutMs);
    }

    const std::vector<double>& intervalsMs() const { return m_intervalsMs; }
    int frames() const { return int(m_intervalsMs.size()); }
    double percentileMs(double p) const { return percentile(m_intervalsMs, p); }

private:
    QQuickWindow& m_window;
    QElapsedTimer m_clock;
    QMetaObject::Connection m_connection;
    std::vector<double> m_intervalsMs;
    qint64 m_last = -1;
    bool m_swapped = false;
};

} // namespace benchframes
