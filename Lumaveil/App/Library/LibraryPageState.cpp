/*
 * Tracks the inspected library item, the selected tiles and the quick look card, and turns key
 * presses into commands on them. The inspector state writes its whole section-to-id map back to
 * the settings after each change to it. The selection state passes its changes through one setter
 * that signals only real differences. A key press goes from the event filter through a focus test
 * to handleKey, which decides at once whether to consume it and queues the command for a later
 * turn of the event loop. State can change in between, so queued commands test their callbacks
 * again.
 */
#include "Lumaveil/App/Library/LibraryPageState.h"

#include "Lumaveil/Store/MainSettings.h"
#include "TovraniFoundation/AppLogger.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>

namespace lumaveil {

LibraryInspectorState::LibraryInspectorState(MainSettings& settings, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_selectedItemIdsBySection(settings.librarySelectedItemIdsBySection().value())
{
}

void LibraryInspectorState::setItem(std::optional<LibraryItem> item)
{
    m_item = std::move(item);
    Q_EMIT itemChanged();
}

std::optional<QString> LibraryInspectorState::selectedItemId(LibrarySection section) const
{
    // Looks up with find, because operator[] would insert an empty id for a section that has none.
    const auto found = m_selectedItemIdsBySection.find(rawValue(section));
    if (found == m_selectedItemIdsBySection.end())
        return std::nullopt;
    return found->second;
}

void LibraryInspectorState::select(const LibraryItem& item, LibrarySection section)
{
    tovrani::logInfo(QStringLiteral("[LibrarySelection] select section=") + rawValue(section) + QLatin1Char(' ') + item.logDescription());
    // itemChanged fires before the map is updated, so a listener that calls selectedItemId() from
    // it still gets the section's previous id; selectedItemIdsChanged follows once both are
    // current.
    setItem(item);
    m_selectedItemIdsBySection[rawValue(section)] = item.id();
    saveSelectedItemIds();
}

void LibraryInspectorState::forgetSelectedItemId(LibrarySection section)
{
    if (m_selectedItemIdsBySection.erase(rawValue(section)) > 0)
        saveSelectedItemIds();
}

void LibraryInspectorState::switchSection()
{
    tovrani::logInfo(
        QStringLiteral("[LibrarySelection] switchSection clearInspector previous=") + (m_item ? m_item->logDescription() : QStringLiteral("nil")));
    setItem(std::nullopt);
}

void LibraryInspectorState::saveSelectedItemIds()
{
    m_settings.librarySelectedItemIdsBySection().set(m_selectedItemIdsBySection);
    Q_EMIT selectedItemIdsChanged();
}

void LibrarySelectionState::setSelectedIds(QSet<QString> ids)
{
    if (ids == m_selectedIds)
        return;
    m_selectedIds = std::move(ids);
    Q_EMIT selectionChanged();
}

void LibrarySelectionState::select(const QString& id)
{
    // The anchor moves even when the id is already the whole selection and no signal follows.
    m_anchorId = id;
    setSelectedIds({id});
}

void LibrarySelectionState::toggle(const QString& id)
{
    // Toggling drops the anchor: after select(A) and toggle(C), extending to E selects E alone.
    m_anchorId.reset();
    QSet<QString> ids = m_selectedIds;
    if (!ids.remove(id))
        ids.insert(id);
    setSelectedIds(std::move(ids));
}

void LibrarySelectionState::extendSelection(const QString& targetId, const LibraryItems& items)
{
    const auto position = [&items](const QString& id) {
        const auto found = std::find_if(items.begin(), items.end(), [&](const LibraryItem& item) { return item.id() == id; });
        return found == items.end() ? -1 : int(found - items.begin());
    };
    const int a = m_anchorId ? position(*m_anchorId) : -1;
    const int b = position(targetId);
    if (a < 0 || b < 0) {
        setSelectedIds({targetId});
        return;
    }
    // The range replaces the old selection and works in both directions. With items a, b, c, d,
    // anchor c and target a, the positions are 2 and 0, so a, b and c are selected; extending next
    // to d gives c and d.
    QSet<QString> ids;
    for (int i = std::min(a, b); i <= std::max(a, b); ++i)
        ids.insert(items[size_t(i)].id());
    setSelectedIds(std::move(ids));
}

void LibrarySelectionState::clear()
{
    m_anchorId.reset();
    setSelectedIds({});
}

LibraryQuickLookState::~LibraryQuickLookState()
{
    stopMonitoring();
}

void LibraryQuickLookState::setItem(std::optional<LibraryItem> item)
{
    m_item = std::move(item);
    Q_EMIT itemChanged();
}

void LibraryQuickLookState::setScrollTargetId(std::optional<QString> id)
{
    m_scrollTargetId = std::move(id);
    Q_EMIT scrollTargetIdChanged();
}

void LibraryQuickLookState::startMonitoring()
{
    // Without an application object the flag stays false, so a later call can still install the
    // filter.
    if (m_monitoring || !qApp)
        return;
    qApp->installEventFilter(this);
    m_monitoring = true;
}

void LibraryQuickLookState::stopMonitoring()
{
    if (!m_monitoring)
        return;
    if (qApp)
        qApp->removeEventFilter(this);
    m_monitoring = false;
}

void LibraryQuickLookState::later(std::function<void()> work)
{
    // The timer has this object as its context, so work still queued when the object is destroyed
    // never runs and its captured pointer is not used.
    QTimer::singleShot(0, this, std::move(work));
}

bool LibraryQuickLookState::focusTakesKeys(const QQuickItem* scope)
{
    if (scope && !scope->isVisible())
        return true;
    // A focus window that is not a Qt Quick window gives null here and counts as no focused item,
    // which leaves the keys to the page.
    auto* window = qobject_cast<QQuickWindow*>(QGuiApplication::focusWindow());
    QQuickItem* focus = window ? window->activeFocusItem() : nullptr;
    if (!focus || focus == window->contentItem())
        return false;
    if (scope && focus != scope && !scope->isAncestorOf(focus))
        return true;
    if (focus->flags().testFlag(QQuickItem::ItemAcceptsInputMethod) || focus->property("handlesOwnKeys").toBool())
        return true;
    // Walks up the class chain, so derived controls match too: a Button reaches QQuickControl
    // through QQuickButton and QQuickAbstractButton.
    for (const QMetaObject* meta = focus->metaObject(); meta; meta = meta->superClass()) {
        if (qstrcmp(meta->className(), "QQuickControl") == 0)
            return true;
    }
    return false;
}

bool LibraryQuickLookState::handleKey(int key, Qt::KeyboardModifiers modifiers, bool focusTakesKeys)
{
    // Escape is tested before the focus rules, so it closes an open card even while a text field
    // has the keyboard. With no card open it passes on.
    if (key == Qt::Key_Escape) {
        if (!m_item)
            return false;
        later([this] { setItem(std::nullopt); });
        return true;
    }
    // Keypad Enter carries KeypadModifier, which is masked out; Shift+Return still fails the test
    // and passes on.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (modifiers & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (inspectorOwnsKeys || focusTakesKeys || !onChooseCurrent)
            return false;
        later([this] {
            if (onChooseCurrent)
                onChooseCurrent();
        });
        return true;
    }
    if (key == Qt::Key_Space && modifiers == Qt::NoModifier) {
        if (inspectorOwnsKeys || focusTakesKeys)
            return false;
        // The choice is made when the work runs, not when the key arrives: an open card closes,
        // otherwise the selected item opens, otherwise the current tile is chosen. Space is
        // consumed even if none of these applies.
        later([this] {
            if (m_item)
                setItem(std::nullopt);
            else if (selectedItem)
                setItem(selectedItem);
            else if (onChooseCurrent)
                onChooseCurrent();
        });
        return true;
    }
    // Down and Up carry the extreme int values as markers, not distances. A receiver must test for
    // them before adding the offset to an index, since 1 plus rowDown overflows.
    int offset = 0;
    switch (key) {
    case Qt::Key_Left: offset = -1; break;
    case Qt::Key_Right: offset = 1; break;
    case Qt::Key_Down: offset = rowDown; break;
    case Qt::Key_Up: offset = rowUp; break;
    default: return false;
    }
    if (inspectorOwnsKeys || focusTakesKeys || !onNavigate)
        return false;
    const bool extend = modifiers.testFlag(Qt::ShiftModifier);
    later([this, offset, extend] {
        if (onNavigate)
            onNavigate(offset, extend);
    });
    return true;
}

bool LibraryQuickLookState::eventFilter(QObject* watched, QEvent* event)
{
    // Each key press is seen once, at its window (the window then hands it to its items).
    if (event->type() != QEvent::KeyPress || !watched->isWindowType())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // If the scope item has been destroyed, the guarded pointer is null and the visibility and
    // ancestor tests are skipped.
    return handleKey(key->key(), key->modifiers(), focusTakesKeys(m_keyScope));
}

} // namespace lumaveil
