/*
 * Turns a lumaveil's download and favorite state into menu entries whose actions carry everything
 * they need. makeLumaveilPromotionMenu() reads the status store and the favorite callback once,
 * then captures copies of the identifier and callbacks in each action. CatalogCardMenu keeps the
 * entries of its last build, and run() addresses them by index. Downloads and favorite changes run
 * as spawned tasks that catch standard exceptions themselves.
 */
#include "Lumaveil/App/CatalogCards/LumaveilPromotionMenu.h"

#include "Lumaveil/App/Services/AppServices.h"
#include "Lumaveil/Store/CatalogManager.h"
#include "LumaveilKit/Profile/ProfileManager.h"

#include "TovraniFoundation/AppLogger.h"

namespace lumaveil {

namespace {

// The parameters are taken by value because the task can outlive the menu that started it. A
// failure ends here as a logged warning, such as "Could not unfavorite" with the identifier and
// the reason.
tovrani::Task<> runFavoriteChange(std::function<tovrani::Task<>(QString, bool)> setFavorite, QString lumaveilId, bool present)
{
    try {
        co_await setFavorite(lumaveilId, present);
    } catch (const std::exception& error) {
        const auto* described = dynamic_cast<const tovrani::Error*>(&error);
        tovrani::logWarn(QStringLiteral("Could not ") + (present ? QStringLiteral("favorite ") : QStringLiteral("unfavorite ")) + lumaveilId
                         + QStringLiteral(": ") + (described ? described->localizedDescription() : QString::fromUtf8(error.what())));
    }
}

tovrani::Task<> runDownload(std::function<tovrani::Task<>(QString)> startDownload, QString lumaveilId)
{
    try {
        co_await startDownload(lumaveilId);
    } catch (const std::exception&) {
        // The catalog manager reports its own failures.
    }
}

} // namespace

LumaveilPromotionMenuServices LumaveilPromotionMenuServices::live()
{
    // The status store is resolved now, but the callbacks look up their manager each time they
    // run. Without a manager, isFavorite answers false and the others do nothing.
    LumaveilPromotionMenuServices services;
    services.statusStore = &LumaveilCardStatusStore::shared();
    services.isFavorite = [](const QString& id) {
        ProfileManager* profile = AppServices::shared().profileManager();
        return profile && profile->isFavorite(id);
    };
    services.setFavorite = [](QString id, bool present) -> tovrani::Task<> {
        ProfileManager* profile = AppServices::shared().profileManager();
        if (profile)
            co_await profile->setFavorite(id, present);
    };
    services.cancelDownload = [](const QString& id) {
        if (CatalogManager* manager = CatalogManager::shared())
            manager->downloadManager().cancelDownload(id);
    };
    services.startDownload = [](QString id) -> tovrani::Task<> {
        if (CatalogManager* manager = CatalogManager::shared())
            co_await manager->startDownload(id);
    };
    return services;
}

std::vector<LumaveilPromotionMenuItem> makeLumaveilPromotionMenu(const QString& lumaveilId, const LumaveilPromotionMenuServices& services)
{
    // The status store is required; the callbacks may be empty.
    LumaveilCardStatusStore& status = *services.statusStore;
    // The first menu pays for the library fetch here, before the set is read; later menus use the
    // published set.
    if (!status.hasLoadedDownloadedIDs())
        status.reloadDownloadedIDs();
    const bool downloaded = status.downloadedIDs.value().contains(lumaveilId);
    const bool downloading = status.downloadingIDs.value().contains(lumaveilId);
    const bool favorite = services.isFavorite && services.isFavorite(lumaveilId);

    std::vector<LumaveilPromotionMenuItem> items;
    // A running download takes priority over a stored copy, so the entry is Cancel Download even
    // if the lumaveil is in both sets. Stored and not running gives no download entry, leaving
    // only the favorite one.
    if (downloading) {
        auto cancel = services.cancelDownload;
        items.push_back({QStringLiteral("Cancel Download"), [cancel, lumaveilId] {
                             if (cancel)
                                 cancel(lumaveilId);
                         }});
    } else if (!downloaded) {
        auto start = services.startDownload;
        items.push_back({QStringLiteral("Download"), [start, lumaveilId] {
                             if (start)
                                 tovrani::spawn(runDownload(start, lumaveilId), QStringLiteral("Card menu download"));
                         }});
    }
    // The title names the state the action sets, so a change made meanwhile is never undone.
    const bool present = !favorite;
    // Copied, like the callbacks above, so the action stays valid after the services argument is
    // gone.
    auto setFavorite = services.setFavorite;
    items.push_back({favorite ? QStringLiteral("Unfavorite") : QStringLiteral("Favorite"), [setFavorite, lumaveilId, present] {
                         if (setFavorite)
                             tovrani::spawn(runFavoriteChange(setFavorite, lumaveilId, present), QStringLiteral("Card menu favorite"));
                     }});
    return items;
}

std::vector<LumaveilPromotionMenuItem> makeLumaveilPromotionMenu(const QString& lumaveilId)
{
    return makeLumaveilPromotionMenu(lumaveilId, LumaveilPromotionMenuServices::live());
}

CatalogCardMenu::CatalogCardMenu(QObject* parent) : QObject(parent) {}

QStringList CatalogCardMenu::titles() const
{
    QStringList titles;
    for (const auto& item : m_items)
        titles.append(item.title);
    return titles;
}

QStringList CatalogCardMenu::build(const QString& lumaveilId)
{
    // The live services are fetched on the first build and kept, unless setServices() supplied
    // others before.
    if (!m_hasServices)
        setServices(LumaveilPromotionMenuServices::live());
    m_items = makeLumaveilPromotionMenu(lumaveilId, m_services);
    Q_EMIT titlesChanged();
    return titles();
}

void CatalogCardMenu::run(int index)
{
    // With two entries, 0 and 1 run and -1 or 2 is ignored.
    if (index < 0 || index >= int(m_items.size()))
        return;
    // The action is copied out first: if it leads to another build(), m_items is replaced while
    // the action is still running.
    const auto action = m_items[size_t(index)].action;
    action();
}

} // namespace lumaveil
