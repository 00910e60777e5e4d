#pragma once

#include "LumaveilKit/Wallpaper/WallpaperConfigurationSnapshot.h"

#include "Platform/System/ProcessControl.h"
#include "Platform/System/SystemRoot.h"

#include "TovraniFoundation/Concurrency/Clock.h"
#include "TovraniFoundation/Concurrency/Task.h"

#include <QUrl>

#include <memory>

namespace lumaveil {

class WallpaperManager;

// What the aerial manager needs of the system wallpaper store.
class AerialWallpaperStore {
public:
    virtual ~AerialWallpaperStore() = default;
    virtual QUrl storeURL() const = 0;
    virtual QUrl storeDirectoryURL() const = 0;
    virtual tovrani::Task<> setWallpapersForDisplays(DisplayAerialSelection selection) = 0;
    virtual tovrani::Task<> resetToDefaults() = 0;
    virtual bool isConfiguredForAerials(const DisplayAerialSelection& expected) const = 0;
    virtual WallpaperConfigurationSnapshot configurationSnapshot() const = 0;
    virtual WallpaperExternalChangeClassification classify(
        const WallpaperConfigurationSnapshot& snapshot, const WallpaperChangeContext& context) const = 0;
    virtual QString configurationSummary(const DisplayAerialSelection& expected) const = 0;
};

// The store of a WallpaperManager.
class WallpaperManagerStore final : public AerialWallpaperStore {
public:
    explicit WallpaperManagerStore(std::shared_ptr<WallpaperManager> manager);
    WallpaperManager& manager() const { return *m_manager; }

    QUrl storeURL() const override;
    QUrl storeDirectoryURL() const override;
    tovrani::Task<> setWallpapersForDisplays(DisplayAerialSelection selection) override;
    tovrani::Task<> resetToDefaults() override;
    bool isConfiguredForAerials(const DisplayAerialSelection& expected) const override;
    WallpaperConfigurationSnapshot configurationSnapshot() const override;
    WallpaperExternalChangeClassification classify(
        const WallpaperConfigurationSnapshot& snapshot, const WallpaperChangeContext& context) const override;
    QString configurationSummary(const DisplayAerialSelection& expected) const override;

private:
    std::shared_ptr<WallpaperManager> m_manager;
};

// The helper daemon's two routes the aerial code calls.
class AerialDaemonCalls {
public:
    virtual ~AerialDaemonCalls() = default;
    virtual tovrani::Task<bool> killIdleassetsd() = 0;
    virtual tovrani::Task<bool> fixLegacyFilePermissions() = 0;
    // Whether the helper is connected: with a DaemonManager, DaemonManager::isConnected() (its unit
    // enabled and answering), else true once it has answered a ping; failures of the ping are thrown.
    virtual tovrani::Task<bool> ping() = 0;

    // The process's DaemonClient::shared(), or nothing before a DaemonManager was made.
    static std::shared_ptr<AerialDaemonCalls> sharedClient();
};

} // namespace lumaveil
