#pragma once

// One main application per user. The first start holds a lock and listens on a local socket; a later
// start hands its links to it over that socket and ends. Both sides accept only a peer of the same user.
// The answer names the display the running instance shows its window on, so that a start on another
// display can say it shows no window there.

#include "TovraniFoundation/FileLock.h"

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

namespace lumaveil {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The folder holds the lock and the socket; it is made private to the user.
    explicit SingleInstance(QString folder = defaultFolder(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // "$XDG_RUNTIME_DIR/lumaveil" (Qt's private runtime folder when the variable is unset).
    static QString defaultFolder() { return tovrani::runtimeFolder(); }
    QString socketPath() const;

    // Takes the instance lock and listens. False when another instance holds the lock or the folder
    // cannot be used; then handOff() delivers to that instance or says which.
    bool becomePrimary();
    enum class HandOff { delivered, noAnswer, tooLong, unusableFolder, otherDisplay };
    // Sends the links among the arguments to the running instance and waits for its answer. noAnswer
    // when no instance of this user took them within the time-out, which leaves room for an instance
    // busy starting up (the lock is held only by a live process); tooLong, before anything is sent, when
    // they do not fit in one message; unusableFolder, at once, when the folder cannot be made or written
    // (no instance can be listening there); otherDisplay when the instance took them but shows its window
    // on another display than this one (runningDisplay() names it).
    HandOff handOff(const QStringList& arguments, int timeoutMs = 15000);
    // What a start prints when its hand-off fails; `folder` is the instance folder, `display` the running
    // instance's.
    static QString handOffFailureText(HandOff result, const QString& folder = {}, const QString& display = {});
    QString folder() const { return m_folder; }

    // The display this program's windows show on ("x11 :0", "wayland wayland-0"); tests set another.
    static QString currentDisplay();
    void setDisplay(const QString& display) { m_display = display; }
    // The running instance's display after handOff(); empty when it named none.
    QString runningDisplay() const { return m_runningDisplay; }

    // The arguments of another start that are links (an absolute URL with a scheme).
    static QStringList linkArguments(const QStringList& arguments);

    static constexpr qint64 maxMessageBytes = 64 * 1024;

Q_SIGNALS:
    // Another start of this user asked to be shown, with its links (maybe none).
    void activationRequested(const QStringList& urls);

private:
    void acceptConnections();
    void readMessage(class QLocalSocket* socket);
    bool prepareFolder() const;

    QString m_folder;
    QString m_display = currentDisplay();
    QString m_runningDisplay;
    std::optional<tovrani::FileLock> m_lock;
    QLocalServer m_server;
};

} // namespace lumaveil
