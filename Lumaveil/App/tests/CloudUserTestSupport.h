#pragma once
// The application's own services over the local cloud store, started in folders of the test's own, for a
// returning user: onboarding done and three styles on the device.
#include "Lumaveil/App/Routing/OnboardingManager.h"
#include "Lumaveil/App/Services/AppServices.h"
#include "Lumaveil/Store/Library.h"
#include "Lumaveil/Store/MainSettings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>

namespace lumaveil::apptest {

inline const std::set<LumaveilInterest> deviceStyles{LumaveilInterest::abstract, LumaveilInterest::gaming, LumaveilInterest::scifi};

template <typename Services = AppServices>
struct ReturningUserServices : ::testing::Test {
    QTemporaryDir home;
    std::unique_ptr<Services> services;
    // The external identity the last bootstrap run published (cleared when a run finds no account).
    std::optional<QString> publishedIdentity;

    void SetUp() override
    {
        // Every test runs in its own process (ctest), so the shared services start on these folders.
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            qputenv(variable, QFile::encodeName(home.filePath(QString::fromLatin1(variable))));
    }
    void TearDown() override { services.reset(); }

    // `pending`: the device's styles not yet handed to any profile.
    void start(bool pending)
    {
        MainSettings& settings = MainSettings::standard();
        settings.onboardingCompleted().set(OnboardingManager::currentVersion);
        settings.interests().set(deviceStyles);
        settings.pendingInterestsSync().set(pending);
        AppServices::Dependencies d;
        d.superviseAgent = false;
        d.seedBundledDefault = [](Library&) -> tovrani::Task<> { co_return; };
        d.track = [](const QString&, const std::optional<QVariantMap>&) {};
        d.setExternalIdentity = [this](const std::optional<QString>& identity) { publishedIdentity = identity; };
        services = std::make_unique<Services>(d);
    }
};

} // namespace lumaveil::apptest
