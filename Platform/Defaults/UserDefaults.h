#pragma once

#include "TovraniFoundation/Publisher.h"

#include <QByteArray>
#include <QObject>
#include <QSet>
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
// or expanding past the reader's bounds) is first given time: a file changed within the last moments may
// still be being written (deleted and copied back, or saved in place), so it is left unread, memory goes
// on as it was, and it is judged again once it has been left alone for a while. Changes made meanwhile
// stay in memory and count as unsaved (`isWaitingForFile`); once the file is taken, the updates that made
// them are run again, in order, on its content (see `update`) and the result is stored. When the program
// quits (storeBeforeQuit, also at destruction) before that, the file is judged at once, as it is on disk
// then, so that those changes are stored either way. Still refused once it has settled, it is
// kept beside the suite as `<suite name>.unreadable-<UTC date>-<time>.plist` (a second name for the same
// bytes, so it costs no space; a byte-for-byte copy, within the reader's size bound, where the folder
// cannot hold one) and replaced by what memory holds (nothing at start, so defaults apply) plus
// unreadableCopyKey naming the copy, so that every program sharing the suite goes on with the same file
// and one of them can tell the user. A copy that is a second name goes on being watched: should it turn
// out whole (its writer had only paused), its content is taken after all and the entry naming it goes.
// A file that cannot be read at all (no permission, not a regular file), or refused but not set aside (a
// read-only folder, a full disk), is never overwritten: the suite logs the error, says why
// (`unreadableReason`, `unreadableChanged`) and keeps working in memory until the file becomes readable
// again; changes made meanwhile count as unsaved, and are run again on the file's content once it can be
// read. A refused file is tried once in each state (its identity, size and modification time) and tried
// again only when it or its folder changes.
//
// A change the file cannot take (a read-only or full folder, or a lock another program holds for more
// than a second) stays in memory and says so (`hasUnsavedChanges`, `unsavedChangesChanged`); the suite
// tries again while the program runs, after a pause that doubles from one second up to a minute, and
// whenever its folder changes. A change refused
// for want of a stored form is not taken into memory, and counts as unsaved until its key is stored again.
//
// Nothing this suite writes is past the bounds its reader accepts, and everything its reader accepts it
// can write again.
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
    // full disk, an unreadable file, or one another program is writing at that moment): the value is
    // then in effect in memory only, the file keeps its old content, and the next write that succeeds
    // stores it too (a file another program wrote meanwhile wins). False as well when the suite would
    // have no stored form with it (a value of another type, or more than PropertyList::maxValues
    // values or PropertyList::maxBytes bytes in all): the change is refused, logged and counted as
    // unsaved, and nothing else changes.
    bool setValue(const QString& key, const QVariant& value);
    bool removeValue(const QString& key);
    // True while a change is in memory only because the file could not be written or read or is held for
    // a file another program is writing, or while a change that had no stored form was not followed by a
    // stored value of its key.
    bool hasUnsavedChanges() const;
    // True while the unsaved change is one that had no stored form: it is not in memory either.
    bool hasRefusedChanges() const;
    // Why the last write failed, while there are unsaved changes; else empty.
    QString unsavedChangesReason() const;
    // Why the file cannot be read, while it cannot (see isPersistent); else empty.
    QString unreadableReason() const;
    const QString& directory() const { return m_directory; }
    // Tries now to store what is in memory only; true when nothing is left unsaved.
    bool saveUnsavedChanges();
    // True while the only unsaved changes are held for a file another program may still be writing: they
    // are stored once it is taken or set aside (and at quit), with nothing to tell the user.
    bool isWaitingForFile() const;
    // The last try before the program ends (at quit, and when the suite is destroyed): stores what is in
    // memory only, judging at once a file that is not yet judged, as it is on disk now (it is not waited
    // for). True when nothing is left unsaved.
    bool storeBeforeQuit();

    // How an update is run again on the file's content when the file could not be read when it was made.
    enum class Replay {
        // What `modify` changed in the value: each entry it set (in dictionaries, at any depth) is set
        // likewise, unless the file holds another value there than `modify` was given. `modify` is not
        // kept, so it may refer to the caller's state.
        changes,
        // `modify` sets the value whatever it was (as setValue does): it is copied and run again itself,
        // in place of the key's earlier held updates. It must refer to nothing that may end before the
        // suite does.
        setting,
    };

    // Atomic read-modify-write of one key: under the suite's file lock, reads the file afresh and passes
    // the key's value (stored, else registered, else invalid) to `modify`. When `modify` returns true the
    // (possibly changed) value is stored; an invalid value removes the entry. Returns the value in effect
    // afterwards. `modify` may read this suite but must not write it. While the file cannot be read yet
    // (another program is writing it, it is unreadable, or another program holds the lock), `modify`
    // runs on what memory holds, and the update is held and run again, as `replay` says and in the order
    // of the updates, on the file's content once it is read.
    QVariant update(const QString& key, const std::function<bool(QVariant& value)>& modify, Replay replay = Replay::changes);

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
    // Emitted on the main thread when `hasUnsavedChanges()` turns true or false, and with true again when
    // changes held for a file being written turn out not to be stored (`isWaitingForFile()` turns false).
    void unsavedChangesChanged(bool hasUnsavedChanges);
    // Emitted on the main thread when the file turns unreadable (`isPersistent()` false) or readable.
    void unreadableChanged(bool isUnreadable);

private:
    struct FileIdentity {
        bool exists = false;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
        bool operator==(const FileIdentity&) const = default;
        // The same file with the same content, whatever its last status change (a link made or removed).
        bool hasSameContent(const FileIdentity& other) const
        {
            return exists == other.exists && device == other.device && inode == other.inode && size == other.size && modifiedNs == other.modifiedNs;
        }
    };
    // What decides whether a refused file can be set aside in a folder: the folder itself, its owner and
    // permissions, whether its file system is read-only and whether it has room for the new file.
    struct FolderState {
        bool exists = false;
        quint64 device = 0;
        quint64 inode = 0;
        quint32 mode = 0;
        quint32 owner = 0;
        quint32 group = 0;
        bool isReadOnly = false;
        bool hasRoom = false;
        bool operator==(const FolderState&) const = default;
    };
    // The suite's folder (where the copy goes) and the folder of the file it names (where its replacement goes).
    struct SetAsideConditions {
        FolderState suiteFolder;
        FolderState fileFolder;
        bool operator==(const SetAsideConditions&) const = default;
    };
    // An update made while the file could not be read, run again on its content once read: `modify`, or
    // (when it is empty) what turned `before` into `after`.
    struct HeldChange {
        QString key;
        std::function<bool(QVariant& value)> modify;
        QVariant before;
        QVariant after;
    };
    // Holds an update of `key` in `held`: a setting replaces the key's earlier ones, and changes made one
    // after the other are held as one, so that what is held stays bounded by the number of keys.
    static void holdChange(QList<HeldChange>& held, HeldChange change);

    FileIdentity statFile() const;
    static FileIdentity statPath(const QString& path);
    // Brings the cache up to date with the file. `force` re-reads even when the file looks unchanged.
    void refreshLocked(bool force) const;
    // Takes the file's values; throws PropertyListError when they cannot be read.
    void adoptLocked(const FileIdentity& identity, const QByteArray& bytes) const;
    enum class Judged { handled, settling, failed };
    // Keeps the refused file beside it and replaces it; `settling` when it changed a moment ago (or another
    // program holds the lock), `failed` (with why in `reason`) when it could not be set aside. `seen` becomes
    // the state of the file judged.
    Judged setAsideLocked(FileIdentity& seen, QString& reason) const;
    SetAsideConditions setAsideConditionsLocked(qint64 neededBytes) const;
    // The refused file was tried in this state and could not be set aside, and nothing it depends on changed since.
    bool wasTriedLocked(const FileIdentity& identity) const;
    // Takes the copy of a refused file that turned out whole (its writer had paused), withdrawing its entry.
    void checkKeptCopy();
    // The suite's lock could not be taken in time: a change is held in memory and said so.
    static constexpr int lockBusy = -2;
    QString unreadableCopyPath() const;
    // Leaves a refused file that changed a moment ago unread, and judges it again once it has settled (or
    // after `delayMs`, when given).
    void settleLocked(const FileIdentity& identity, int delayMs = -1) const;
    void markUnreadableLocked(const FileIdentity& identity, const QByteArray& bytes, const QString& reason) const;
    void markReadableLocked() const;
    void noteUnreadableLocked() const;
    // The file was written a moment ago (and may still be being written).
    static bool isChangingNow(const FileIdentity& identity);
    enum class Written { stored, inMemory, refused };
    Written writeLocked(const QVariantMap& values);
    void replaceValuesLocked(const QVariantMap& values) const;
    void announce(QList<Change> changes) const;
    void deliver(const QList<Change>& changes);
    // Opens the side lock file and locks it, waiting a bounded time (not at all after a wait ran out, until
    // a lock is taken again): lockBusy when another program held it throughout, -1 when it cannot be
    // opened (the suite goes on without it).
    int lockFile() const;
    bool hasUnsavedLocked() const { return m_hasUnsavedChanges || !m_refusedKeys.isEmpty() || !m_held.isEmpty(); }
    bool isWaitingLocked() const { return !m_held.isEmpty() && !m_hasUnsavedChanges && m_refusedKeys.isEmpty(); }
    // Memory holds something the file does not, and the file may be written now.
    bool needsStoringLocked() const { return m_hasUnsavedChanges || (!m_held.isEmpty() && !m_isSettling); }
    // `values` (what the file holds) with the held changes run again on it; false (and the changes
    // refused) when together they would be past the reader's bounds.
    bool applyHeldChangesLocked(QVariantMap& values) const;
    // Stores the held changes put on top of the file's content from the main thread's next turn.
    void storeHeldChangesSoonLocked() const;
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
    mutable QString m_unreadableReason;
    mutable bool m_reportedUnreadableState = false;
    // The file is refused but changed a moment ago: it is judged again once it has settled.
    mutable bool m_isSettling = false;
    QTimer* m_settleTimer = nullptr;
    // Updates made while the file could not be read, in order, not stored since: run again on the file's
    // content once it is taken.
    mutable QList<HeldChange> m_held;
    // Those of the transaction under way, held with it.
    QList<HeldChange> m_transactionHeld;
    // At quit: a file not yet judged is judged as it is now.
    mutable bool m_judgesNow = false;
    mutable bool m_hasUnsavedChanges = false;
    // The last write was refused for want of a stored form.
    bool m_refusedWrite = false;
    // Keys whose last change was refused for want of a stored form, and why.
    mutable QSet<QString> m_refusedKeys;
    mutable QString m_refusedReason;
    // A copy made while the file could not also name it (this process still tells of it).
    mutable QString m_unnamedCopy;
    mutable FileIdentity m_reportedUnreadable;
    mutable QString m_reportedReason;
    // The last state of a refused file that could not be set aside, what that depended on, and the size
    // of the file that was to replace it.
    mutable FileIdentity m_setAsideFailed;
    mutable SetAsideConditions m_setAsideConditions;
    mutable qint64 m_setAsideBytes = 0;
    mutable QString m_setAsideProblem;
    // The copy of a refused file this program set aside as a second name of it (its writer may go on
    // writing it), its state when last looked at, and what the set-aside wrote in its place.
    mutable QString m_keptCopy;
    mutable FileIdentity m_keptCopyState;
    mutable QVariantMap m_keptBase;
    // This object holds the side lock file's lock (flock is per open file: taking it twice would wait).
    mutable bool m_holdsFileLock = false;
    // The operation under way has no lock: another program held it too long. Its changes are held.
    mutable bool m_lockIsBusy = false;
    // A wait for the lock ran out and no lock was taken since: later tries do not wait.
    mutable bool m_lockWaitRanOut = false;
    mutable QString m_unsavedReason;
    mutable bool m_reportedUnsaved = false;
    mutable bool m_reportedWaiting = false;
    int m_transactionDepth = 0;
    bool m_transactionWrites = false;
    QVariantMap m_transactionStart;
    QSet<QString> m_transactionKeys;
    QTimer* m_retryTimer = nullptr;
    int m_retryDelayMs = 0;
    tovrani::PassthroughSubject<Change> m_changes;
};

} // namespace platform
