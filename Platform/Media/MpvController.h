#pragma once

#include "TovraniFoundation/Error.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <utility>

struct mpv_handle;

namespace platform {

// A failure reported by libmpv, carrying mpv's own error text.
class MpvError : public tovrani::Error {
public:
    explicit MpvError(QString description) : Error(std::move(description)) {}
    QString typeName() const override { return QStringLiteral("MpvError"); }
};

// Shared ownership of one mpv core. The last owner destroys it with mpv_terminate_destroy, which stops
// every decoder and demuxer thread. The render context keeps its own reference, because it must be freed
// before the core goes away.
using MpvHandle = std::shared_ptr<mpv_handle>;

// Drives one libmpv core from the main thread. Events are drained on the main thread after mpv's wakeup
// callback posts a queued call, so every signal arrives there.
class MpvController : public QObject {
    Q_OBJECT

public:
    using Options = QList<std::pair<QByteArray, QByteArray>>;

    // A controller without a core yet: start() makes it.
    explicit MpvController(QObject* parent = nullptr);
    // Creates and initialises the core with `options` (set before initialisation). Throws MpvError.
    explicit MpvController(const Options& options, QObject* parent = nullptr);
    ~MpvController() override;

    // Creates and initialises the core with `options`; nothing once started or terminated. Throws MpvError.
    void start(const Options& options);

    MpvHandle handle() const { return m_handle; }
    bool isStarted() const { return bool(m_handle); }
    bool isTerminated() const { return m_isTerminated; }

    // Drops this controller's reference to the core (or the core it was to make); the core stops once no
    // render context holds it.
    void terminate();

    // Return mpv's error code (0 on success); nothing happens before start() or after terminate().
    int setProperty(const char* name, const QVariant& value);
    // `result`, when given, gets what the command returns (loadfile: a map with its playlist_entry_id).
    int command(const QVariantList& arguments, QVariant* result = nullptr);
    QVariant property(const char* name) const;

    // Runs a command on the core's thread; `done` gets the error code and the result on the main thread.
    void commandAsync(const QVariantList& arguments, std::function<void(int, QVariant)> done);

    // Delivers every change of `name` through propertyChanged.
    void observeProperty(const char* name);

    static QString errorText(int code);

Q_SIGNALS:
    // entryId is the playlist entry id of the file (the one loadfile returned for it).
    void fileStarted(qint64 entryId);
    void fileLoaded(qint64 entryId);
    void seekStarted();
    void playbackRestarted();
    void videoReconfigured();
    // reason is mpv_end_file_reason; errorText is empty unless the file ended with an error.
    void fileEnded(int reason, const QString& errorText, qint64 entryId);
    void propertyChanged(const QString& name, const QVariant& value);

private:
    Q_INVOKABLE void scheduleDrainFromWakeup();
    void drainEvents();

    MpvHandle m_handle;
    bool m_isTerminated = false;
    // The entry of the last file started: mpv reports a file loaded without saying which.
    qint64 m_startedEntry = 0;
    quint64 m_nextReply = 1;
    std::map<quint64, std::function<void(int, QVariant)>> m_replies;
};

} // namespace platform
