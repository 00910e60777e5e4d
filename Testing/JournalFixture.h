/*
 * Builds export-format text from the entries, saves it beside the target with `.export` added,
 * where it stays, and has the external tool convert that into the journal.
 */
#pragma once
// Journal files for tests, made from journal export text by systemd-journal-remote.
#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QString>

#include <initializer_list>
#include <utility>
#include <vector>

namespace tovrani::testing {

struct JournalEntry {
    QString identifier;
    QString subsystem; // empty: none
    QString message;
    qint64 secondsAgo = 0;
};

inline QString journalRemoteProgram()
{
    return QStringLiteral("/lib/systemd/systemd-journal-remote");
}

// Writes the entries (in order) into `path`; false when the tool is missing or fails.
inline bool writeJournal(const QString& path, const std::vector<JournalEntry>& entries)
{
    // Microseconds, as the export format's timestamps are: an entry with secondsAgo 2 is stamped
    // now - 2000000.
    const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1000;
    QByteArray text;
    // Goes up by one per entry, so entries with equal secondsAgo still get different times.
    qint64 monotonic = 1000;
    for (const JournalEntry& entry : entries) {
        text += "__REALTIME_TIMESTAMP=" + QByteArray::number(now - entry.secondsAgo * 1000000) + "\n";
        text += "__MONOTONIC_TIMESTAMP=" + QByteArray::number(monotonic++) + "\n";
        text += "_BOOT_ID=0123456789abcdef0123456789abcdef\n_HOSTNAME=testhost\n_PID=42\nPRIORITY=6\n";
        text += "SYSLOG_IDENTIFIER=" + entry.identifier.toUtf8() + "\n";
        if (!entry.subsystem.isEmpty())
            text += "SUBSYSTEM=" + entry.subsystem.toUtf8() + "\n";
        // The blank line ends the entry, so a message must be a single line.
        text += "MESSAGE=" + entry.message.toUtf8() + "\n\n";
    }
    const QString exportPath = path + QStringLiteral(".export");
    QFile file(exportPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return false;
    // Flushes the buffered text before the tool reads it.
    file.close();
    // With an old journal gone, the exists() check below can't pass on a leftover.
    QFile::remove(path);
    QProcess tool;
    tool.start(journalRemoteProgram(), {QStringLiteral("--output=") + path, exportPath});
    return tool.waitForFinished(60000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0 && QFile::exists(path);
}

} // namespace tovrani::testing
