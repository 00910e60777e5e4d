#pragma once
// Reads recent journal entries directly (sd-journal), as `journalctl -o short-iso-precise` prints them:
// "2026-01-01T12:00:00.123456+0000 host identifier[pid]: message". Entries match when any term does;
// exact terms become journal matches, prefix terms are checked here.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace platform {

struct JournalTerm {
    enum class Field { subsystem, process };
    Field field = Field::subsystem;
    bool prefix = false;
    QString value;

    bool operator==(const JournalTerm&) const = default;
};

struct JournalQuery {
    // None: every entry.
    std::vector<JournalTerm> terms;
    int lastHours = 1;
    // The newest that many lines (all without a limit).
    std::optional<int> maxLines;
    // Journal files to read instead of the journals this user may read; for tests and benchmarks.
    QStringList files;
};

class JournalReader {
public:
    // The matching lines, oldest first, each ending in a line feed. Throws LogExportError when the
    // journal cannot be opened or read.
    static QByteArray read(const JournalQuery& query);
};

} // namespace platform
