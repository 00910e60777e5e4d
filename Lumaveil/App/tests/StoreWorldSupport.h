#pragma once
// The base of the page worlds: a transient store and its library, the main settings in a temporary folder,
// and a fake dialog service.
#include "Lumaveil/Store/DataStore.h"
#include "Lumaveil/Store/Library.h"
#include "Lumaveil/Store/MainSettings.h"
#include "Platform/Defaults/UserDefaults.h"
#include "TovraniCore/Navigation/DialogService.h"

#include <QTemporaryDir>

#include <memory>

namespace lumaveil::apptest {

struct StoreWorld {
    QTemporaryDir config;
    std::unique_ptr<platform::UserDefaults> suite = std::make_unique<platform::UserDefaults>(MainSettings::suiteName, config.path());
    std::unique_ptr<MainSettings> settings = std::make_unique<MainSettings>(*suite);
    DataStore store{DataStore::StorageOption::transient(), QStringLiteral("Lumaveil")};
    tovrani::FakeDialogService dialogs;
    std::unique_ptr<Library> library = makeLibrary();

private:
    std::unique_ptr<Library> makeLibrary()
    {
        Library::Services services;
        services.settings = settings.get();
        services.dialogs = &dialogs;
        services.removeFromPlaylists = [](const QString&) {};
        return std::make_unique<Library>(store, services);
    }
};

} // namespace lumaveil::apptest
