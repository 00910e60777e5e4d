#pragma once

#include "TovraniFoundation/Publisher.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <mutex>

class QFileSystemWatcher;
class QTimer;

namespace platform {

// A user-defaults suite: one property-list file, `<directory>/<suite name>.plist`, shared by every
// process that opens the suite, plus a registration domain of defaults that lives only in this process.
//
// Reads see the file as it is now (a write by another process is picked up at the next read). Every write
// takes an exclusive lock on a side file, reads the file afresh, changes one key and replaces the file
// atomically, so writers of different keys or of the same key never undo each other. Changes, whoever made
// them, are announced per key on the main thread; the folder is watched for other processes' writes.
//
// A file that exists but cannot be read never ends the program. One whose content is refused (damaged,
// or expanding past the reader's bounds) is copied beside it, byte for byte, as
// `<suite name>.unreadable-<UTC date>-<time>.plist`, and replaced by what memory holds (nothing at start,
// so defaults apply) plus unreadableCopyKey naming the copy, so that every program sharing the suite goes
// on with the same file and one of them can tell the user. A file that cannot be read at all (no
// permission, not a regular file), or refused but not copied and replaced (a read-only folder), is never
// overwritten: the suite logs the error and keeps working in memory until the file becomes readable again.
//
// A change the file cannot take (a read-only or full folder) stays in memory and says so
// (`hasUnsavedChanges`, `unsavedChangesChanged`); the suite tries again while the program runs, after a
// pause that doubles from one second up to a minute, and whenever its folder changes.
//
// Any thread may use the suite.
class UserDefaults : public QObject {
    Q_OBJECT

public:
    struct Change {
        QString key;
        QVariant oldValue; // invalid when the key had no value
        QVariant newValue; // invalid when the key has no value now
    };

    // `directory` defaults to defaultDirectory(); it is created when missing.
    explicit UserDefaults(const QString& suiteName, const QString& directory = {}, QObject* parent = nullptr);
    ~UserDefaults() override;

    // $XDG_CONFIG_HOME/lumaveil (~/.config/lumaveil when the variable is unset or not absolute).
    static QString defaultDirectory();

    // The entry naming the copy of a settings file that could not be read, until the user was told.
    static inline const QString unreadableCopyKey = QStringLiteral("unreadableFileCopy");

    const QString& suiteName() const { return m_suiteName; }
    const QString& filePath() const { return m_filePath; }
    // False while the suite's file exists but cannot be read; changes then stay in memory.
    bool isPersistent() const;

    // The stored value, else the registered default, else an invalid QVariant.
    QVariant value(const QString& key) const;
    // Stores `value`; an invalid QVariant removes the entry. False when the file could not be written (a
    // full disk, an unreadable file): the value is then in effect in memory only, the file keeps its
    // old content, and the next write that succeeds stores it too. False as well when the suite would
    // have no stored form with it (a value of another type, or more than PropertyList::maxValues
    // values or PropertyList::maxBytes bytes in all): the change is refused and logged, and nothing changes.
    bool setValue(const QString& key, const QVariant& value);
    bool removeValue(const QString& key);
    // True while a change is in memory only because the file could not be written.
    bool hasUnsavedChanges() const;
    // Why the last write failed, while there are unsaved changes; else empty.
    QString unsavedChangesReason() const;
    const QString& directory() const { return m_directory; }
    // Tries now to store what is in memory only; true when nothing is left unsaved.
    bool saveUnsavedChanges();

    // Atomic read-modify-write of one key: under the suite's file lock, reads the file afresh and passes
    // the key's value (stored, else registered, else invalid) to `modify`. When `modify` returns true the
    // (possibly changed) value is stored; an invalid value removes the entry. Returns the value in effect
    // afterwards. `modify` may read this suite but must not write it.
    QVariant update(const QString& key, const std::function<bool(QVariant& value)>& modify);

    // Runs `body` holding the suite's lock once: the updates it makes (through `update`, `setValue` or
    // typed keys, of any number of keys) are read against one state of the file and stored by one
    // replacement of it when `body` returns, so no other writer or reader sees some of them without the
    // others. Nested transactions join the outer one.
    void transaction(const std::function<void()>& body);

    // Adds entries to the registration domain. Nothing is written and nothing is announced.
    void registerDefaults(const QVariantMap& defaults);
    // What the file holds (or, while it is unreadable, what memory holds).
    QVariantMap persistentDomain() const;

    // Re-reads the file now when it changed, announcing what changed.
    void synchronize();

    // The path of the copy of a settings file that could not be read, while unreadableCopyKey names
    // one; else empty.
    QString unreadableCopy() const;
    // Removes unreadableCopyKey once the user was told of `copy` (a newer copy's entry stays).
    void forgetUnreadableCopy(const QString& copy);

    // One change per key whose value in effect changed, delivered on the main thread.
    tovrani::Publisher<Change> changes() const { return m_changes.publisher(); }

Q_SIGNALS:
    // Emitted on the main thread alongside `changes()`.
    void valueChanged(const QString& key);
    // Emitted on the main thread when `hasUnsavedChanges()` turns true or false.
    void unsavedChangesChanged(bool hasUnsavedChanges);

private:
    struct FileIdentity {
        bool exists = false;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
        bool operator==(const FileIdentity&) const = default;
    };

    FileIdentity statFile() const;
    // Brings the cache up to date with the file. `force` re-reads even when the file looks unchanged.
    void refreshLocked(bool force) const;
    // Takes the file's values; throws PropertyListError when they cannot be read.
    void adoptLocked(const FileIdentity& identity, const QByteArray& bytes) const;
    // Copies the refused file beside it and replaces it; false when that could not be done.
    bool setAsideLocked(const FileIdentity& seen, const QString& reason) const;
    QString unreadableCopyPath() const;
    bool writeLocked(const QVariantMap& values);
    void replaceValuesLocked(const QVariantMap& values) const;
    void announce(QList<Change> changes) const;
    void deliver(const QList<Change>& changes);
    int lockFile() const;
    // Queues the notice and the next retry when the unsaved state changed. The caller holds the lock.
    void noteUnsavedLocked() const;
    void scheduleRetry();

    QString m_suiteName;
    QString m_directory;
    QString m_filePath;
    QString m_lockPath;
    QFileSystemWatcher* m_watcher = nullptr;

    mutable std::recursive_mutex m_mutex;
    mutable QVariantMap m_values;
    QVariantMap m_registered;
    mutable FileIdentity m_identity;
    mutable QByteArray m_bytes;
    mutable bool m_isUnreadable = false;
    mutable bool m_hasUnsavedChanges = false;
    // The last write was refused for want of a stored form.
    bool m_refusedWrite = false;
    mutable FileIdentity m_reportedUnreadable;
    mutable FileIdentity m_setAsideFailed;
    // This object holds the side lock file's lock (flock is per open file: taking it twice would wait).
    mutable bool m_holdsFileLock = false;
    mutable QString m_unsavedReason;
    mutable bool m_reportedUnsaved = false;
    int m_transactionDepth = 0;
    bool m_transactionWrites = false;
    QTimer* m_retryTimer = nullptr;
    int m_retryDelayMs = 0;
    tovrani::PassthroughSubject<Change> m_changes;
};

} // namespace platform
