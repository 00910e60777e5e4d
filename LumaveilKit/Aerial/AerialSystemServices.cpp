#include "LumaveilKit/Aerial/AerialSystemServices.h"

#include "LumaveilKit/Daemon/DaemonClient.h"
#include "LumaveilKit/Daemon/DaemonManager.h"
#include "LumaveilKit/Wallpaper/WallpaperManager.h"

namespace lumaveil {

WallpaperManagerStore::WallpaperManagerStore(std::shared_ptr<WallpaperManager> manager) : m_manager(std::move(manager)) {}

QUrl WallpaperManagerStore::storeURL() const
{
    return m_manager->storeURL();
}
QUrl WallpaperManagerStore::storeDirectoryURL() const
{
    return m_manager->storeDirectoryURL();
}

tovrani::Task<> WallpaperManagerStore::setWallpapersForDisplays(DisplayAerialSelection selection)
{
    auto awaited42 = m_manager->setWallpapersForDisplays(std::move(selection));
    co_await std::move(awaited42);
}

tovrani::Task<> WallpaperManagerStore::resetToDefaults()
{
    auto resetting = m_manager->resetToDefaults();
    co_await std::move(resetting);
}

bool WallpaperManagerStore::isConfiguredForAerials(const DisplayAerialSelection& expected) const
{
    return m_manager->isConfiguredForAerials(expected);
}

WallpaperConfigurationSnapshot WallpaperManagerStore::configurationSnapshot() const
{
    return m_manager->configurationSnapshot();
}

WallpaperExternalChangeClassification WallpaperManagerStore::classify(
    const WallpaperConfigurationSnapshot& snapshot, const WallpaperChangeContext& context) const
{
    return m_manager->classify(snapshot, context);
}

QString WallpaperManagerStore::configurationSummary(const DisplayAerialSelection& expected) const
{
    return m_manager->configurationSummary(expected);
}

namespace {

class SharedDaemonClientCalls final : public AerialDaemonCalls {
public:
    explicit SharedDaemonClientCalls(std::shared_ptr<DaemonClient> client) : m_client(std::move(client)) {}
    tovrani::Task<bool> killIdleassetsd() override
    {
        auto call = m_client->killIdleassetsd();
        co_return co_await std::move(call);
    }
    tovrani::Task<bool> fixLegacyFilePermissions() override
    {
        auto call = m_client->fixLegacyFilePermissions();
        co_return co_await std::move(call);
    }
    tovrani::Task<bool> ping() override
    {
        // Where a manager registers the helper, its status is the answer, as it is for the settings.
        if (auto manager = DaemonManager::shared()) {
            auto checking = manager->isConnected();
            co_return co_await std::move(checking);
        }
        auto call = m_client->ping();
        co_await std::move(call);
        co_return true;
    }

private:
    std::shared_ptr<DaemonClient> m_client;
};

} // namespace

std::shared_ptr<AerialDaemonCalls> AerialDaemonCalls::sharedClient()
{
    auto client = DaemonClient::shared();
    if (!client)
        return nullptr;
    return std::make_shared<SharedDaemonClientCalls>(std::move(client));
}

} // namespace lumaveil
