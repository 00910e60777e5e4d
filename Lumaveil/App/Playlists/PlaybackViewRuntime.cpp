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

bool takesText(QObject* focus)
{
    if (!focus)
        return false;
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(focus, &query);
    return query.value(Qt::ImEnabled).toBool();
}

bool isAncestorOrSelf(const QQuickItem* ancestor, const QQuickItem* item)
{
    for (const QQuickItem* at = item; at; at = at->parentItem())
        if (at == ancestor)
            return true;
    return false;
}

// Qt Quick Controls put every open popup (menus, sheets, popovers) in the window's overlay item, a
// child of the content item. A tool tip is no popup that takes keys.
bool hasOpenPopup(const QQuickWindow* window)
{
    for (const QQuickItem* child : window->contentItem()->childItems()) {
        if (!child->inherits("QQuickOverlay"))
            continue;
        for (const QQuickItem* popup : child->childItems())
            if (popup->isVisible() && !(popup->parent() && popup->parent()->inherits("QQuickToolTip")))
                return true;
    }
    return false;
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

bool PlaylistKeyHandler::takesKeysFor(QObject* receiver) const
{
    // The key is looked at once, when it reaches the page's window; the deliveries to its items follow.
    auto* window = qobject_cast<QQuickWindow*>(receiver);
    if (!m_scope || !window || m_scope->window() != window || !m_scope->isVisible())
        return false;
    if (hasOpenPopup(window))
        return false;
    QQuickItem* focus = window->activeFocusItem();
    if (takesText(focus))
        return false;
    // The page, an item of it, an item holding it, or nothing has the focus.
    return !focus || isAncestorOrSelf(m_scope, focus) || isAncestorOrSelf(focus, m_scope);
}

bool PlaylistKeyHandler::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Up and Down with a modifier (Alt moves a row) are the focused item's.
    if ((key->key() != Qt::Key_Up && key->key() != Qt::Key_Down) || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    if (!takesKeysFor(watched))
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
