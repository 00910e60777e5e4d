/*
 * Turns Qt's screens into snapshots with a UUID and passes on Qt's screen signals as one change
 * notice. Snapshots are cached per QScreen and replaced when name, geometry or UUID differ, so
 * equal pointers mean that these are unchanged. The application object has to exist before the
 * provider, since its signals are connected only in the constructor.
 */
#include "Platform/Screens/QScreenProvider.h"

#include <QGuiApplication>

namespace platform {

QScreenProvider::QScreenProvider(QObject* parent) : ScreenProvider(parent)
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watch(screen);
        notifyChanged();
    });
    // The key is a bare pointer; an entry left behind could be found again by a later screen at
    // the same address.
    connect(app, &QGuiApplication::screenRemoved, this, [this](QScreen* screen) {
        m_snapshots.remove(screen);
        notifyChanged();
    });
    connect(app, &QGuiApplication::primaryScreenChanged, this, [this] { notifyChanged(); });
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
}

void QScreenProvider::watch(QScreen* screen)
{
    connect(screen, &QScreen::geometryChanged, this, [this] { notifyChanged(); });
    connect(screen, &QScreen::logicalDotsPerInchChanged, this, [this] { notifyChanged(); });
}

QList<ScreenRef> QScreenProvider::screens() const
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return {};
    const QList<QScreen*> all = QGuiApplication::screens();
    QList<DisplayIdentity> identities;
    for (QScreen* screen : all)
        identities.append({screen->name(), screen->manufacturer(), screen->model(), screen->serialNumber()});
    // Computed for all screens together, because ties show only in the full list.
    const QList<QUuid> uuids = displayUUIDs(identities);

    QList<ScreenRef> result;
    for (qsizetype i = 0; i < all.size(); ++i) {
        // Displays with neither connector name nor EDID would all share one UUID, so such a screen
        // gets none.
        const std::optional<QUuid> uuid =
            identities[i].connectorName.isEmpty() && !identities[i].hasEdid() ? std::nullopt : std::optional<QUuid>(uuids[i]);
        result.append(snapshot(all[i], uuid));
    }
    return result;
}

ScreenRef QScreenProvider::mainScreen() const
{
    QScreen* primary = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
    if (!primary)
        return nullptr;
    for (const ScreenRef& screen : screens())
        if (screen->qscreen() == primary)
            return screen;
    return nullptr;
}

ScreenRef QScreenProvider::snapshot(QScreen* screen, const std::optional<QUuid>& uuid) const
{
    // operator[] adds an empty entry for a screen seen for the first time, and the null check then
    // leads on to a new snapshot.
    const ScreenRef& known = m_snapshots[screen];
    if (known && known->name() == screen->name() && known->geometry() == screen->geometry() && known->uuid() == uuid)
        return known;
    auto fresh = std::make_shared<const Screen>(screen->name(), screen->geometry(), uuid, screen, screen->manufacturer(), screen->model());
    m_snapshots[screen] = fresh;
    return fresh;
}

} // namespace platform
