#include "Lumaveil/App/Playlists/PlaybackViewRuntime.h"

#include "Lumaveil/Playback/PlayerManager.h"
#include "TovraniCore/Navigation/DialogService.h"
#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Error.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace lumaveil {

namespace {

QString describe(const std::exception& error)
{
    if (const auto* known = dynamic_cast<const tovrani::Error*>(&error))
        return known->localizedDescription();
    return QString::fromUtf8(error.what());
}

// The object that gets the key: the focused item of the window it is sent to, else the application's
// focus object.
bool focusTakesText(QObject* receiver)
{
    QObject* focus = nullptr;
    if (auto* window = qobject_cast<QQuickWindow*>(receiver))
        focus = window->activeFocusItem();
    else if (qobject_cast<QQuickItem*>(receiver))
        focus = receiver;
    if (!focus)
        focus = QGuiApplication::focusObject();
    if (!focus)
        return false;
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(focus, &query);
    return query.value(Qt::ImEnabled).toBool();
}

} // namespace

void presentPlaybackError(const std::exception& error)
{
    tovrani::logError(QStringLiteral("Failed to play lumaveil: ") + describe(error));
    tovrani::spawn([](tovrani::Alert alert) -> tovrani::Task<> { co_await tovrani::DialogService::shared().runAlert(std::move(alert)); }(
                                                tovrani::Alert::forError(error)),
        QStringLiteral("Playback error alert"));
}

void presentPlaybackError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        presentPlaybackError(e);
    } catch (...) {
        presentPlaybackError(tovrani::Error(QStringLiteral("Unknown error")));
    }
}

PlaylistKeyHandler::PlaylistKeyHandler(QObject* parent) : QObject(parent) {}

PlaylistKeyHandler::~PlaylistKeyHandler()
{
    uninstall();
}

void PlaylistKeyHandler::install()
{
    if (m_installed || !QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installEventFilter(this);
    m_installed = true;
}

void PlaylistKeyHandler::uninstall()
{
    if (!m_installed)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    m_installed = false;
}

bool PlaylistKeyHandler::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Up && key->key() != Qt::Key_Down)
        return false;
    if (focusTakesText(watched))
        return false;
    const int step = key->key() == Qt::Key_Up ? -1 : 1;
    // Reported after the event is consumed, never inside its dispatch.
    QMetaObject::invokeMethod(
        this,
        [this, step] {
            if (onNavigate)
                onNavigate(step);
        },
        Qt::QueuedConnection);
    return true;
}

std::optional<Playlist> makeEditingPlaylistState(const std::optional<Playlist>* injected)
{
    return injected ? *injected : std::nullopt;
}

PlayerArrangement makePlayerArrangementState(const PlayerArrangement* injected, const PlayerManager& manager)
{
    return injected ? *injected : manager.current().value();
}

} // namespace lumaveil
