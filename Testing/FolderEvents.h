#pragma once

// Records what happens to the entries of one folder (inotify), so a test can tell that a file was made
// and then removed, or that a file was never deleted before its replacement was moved in. The kernel
// queues the events, so nothing is missed however late the test reads them.

#include <QFile>
#include <QString>

#include <sys/inotify.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace tovrani::testing {

class FolderEvents {
public:
    struct Event {
        QString name;
        std::uint32_t mask = 0;
    };

    explicit FolderEvents(const QString& folder, std::uint32_t mask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0 && inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), mask) < 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~FolderEvents()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderEvents(const FolderEvents&) = delete;
    FolderEvents& operator=(const FolderEvents&) = delete;

    bool isWatching() const { return m_fd >= 0; }

    // Every event queued since the last call, oldest first.
    std::vector<Event> take()
    {
        std::vector<Event> events;
        if (m_fd < 0)
            return events;
        alignas(inotify_event) char buffer[16 * 1024];
        for (ssize_t length; (length = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                events.push_back({event->len > 0 ? QString::fromUtf8(event->name) : QString(), event->mask});
                at += sizeof(inotify_event) + event->len;
            }
        }
        return events;
    }

    // Names of the entries that got any of `mask` among `events`.
    static std::vector<QString> names(const std::vector<Event>& events, std::uint32_t mask)
    {
        std::vector<QString> result;
        for (const Event& event : events)
            if (event.mask & mask)
                result.push_back(event.name);
        return result;
    }

private:
    int m_fd = -1;
};

} // namespace tovrani::testing
