#pragma once

// A fresh application world for the window's tests: its own settings suite, router, onboarding state,
// embedded record store and engine, and an application delegate over them whose alerts are recorded.

#include "AppTestSupport.h"

#include "Lumaveil/App/Launch/AppDelegate.h"
#include "Lumaveil/App/Root/AppShell.h"
#include "Lumaveil/App/Routing/OnboardingManager.h"
#include "Lumaveil/App/Routing/Router.h"
#include "Lumaveil/App/Window/LumaveilWindowController.h"
#include "Lumaveil/Store/MainSettings.h"

#include "Platform/Cloud/EmbeddedCloudDatabase.h"
#include "Platform/Defaults/UserDefaults.h"
#include "TovraniCore/Links/LinkOpener.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace lumaveil::windowtest {

// Processes events until `condition` holds; false after the time-out. (QTRY_* only return from a
// GoogleTest test body, so a time-out would pass silently.)
template <typename F>
bool waitUntil(F condition, int timeoutMs = 15000)
{
    return QTest::qWaitFor([&] { return bool(condition()); }, timeoutMs);
}

struct AppWorld {
    QTemporaryDir folder;
    std::unique_ptr<platform::UserDefaults> suite;
    std::unique_ptr<MainSettings> settings;
    std::unique_ptr<Router> router;
    std::unique_ptr<OnboardingManager> onboarding;
    std::shared_ptr<platform::EmbeddedCloudDatabase> database;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<AppDelegate> delegate;
    std::vector<AppAlert> alerts;
    QList<QUrl> openedURLs;
    // Outside links also go to the desktop (LinkOpener::shared()), as in the application.
    bool opensThroughTheDesktop = false;
    int completedOnboardings = 0;

    AppWorld() { reopen(); }
    ~AppWorld() { close(); }

    // A new process's view of the same folder: the settings are read afresh.
    void reopen()
    {
        close();
        suite = std::make_unique<platform::UserDefaults>(MainSettings::suiteName, folder.filePath(QStringLiteral("config")));
        settings = std::make_unique<MainSettings>(*suite);
        router = std::make_unique<Router>(false, [](const QString&) {});
        onboarding = std::make_unique<OnboardingManager>(*settings);
        if (!database)
            database = std::make_shared<platform::EmbeddedCloudDatabase>(
                folder.filePath(QStringLiteral("cloud")), [] { return std::optional<QString>(QStringLiteral("_windowTestUser")); });
        engine = std::make_unique<QQmlEngine>();
        AppDelegate::Services services;
        services.router = router.get();
        services.onboardingManager = onboarding.get();
        services.settings = settings.get();
        services.completeOnboarding = [this] {
            ++completedOnboardings;
            onboarding->completeOnboarding();
        };
        services.database = [this] { return std::static_pointer_cast<platform::CloudDatabase>(database); };
        services.presentAlert = [this](const AppAlert& alert) { alerts.push_back(alert); };
        services.openURL = [this](const QUrl& url) {
            openedURLs.append(url);
            if (opensThroughTheDesktop)
                tovrani::LinkOpener::shared()->open(url);
        };
        services.showsSidebarMenu = false;
        delegate = std::make_unique<AppDelegate>(*engine, std::move(services));
        delegate->applicationWillFinishLaunching();
    }

    void close()
    {
        delegate.reset();
        // The window's items that were let go of are deleted later: before their engine goes, or their
        // animations tick on in the next test's event loop over a dead context.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        engine.reset();
        onboarding.reset();
        router.reset();
        settings.reset();
        suite.reset();
    }

    // Runs the launch sequence and waits for the window's first frame.
    QQuickWindow* launch()
    {
        delegate->applicationDidFinishLaunching();
        QQuickWindow* window = delegate->windowController()->window();
        // Best effort: the tests wait on what they look at, and some need no frame.
        if (window)
            (void)QTest::qWaitForWindowExposed(window);
        return window;
    }

    void saveLumaveilRecord(const QString& recordName, const QString& type = QStringLiteral("Lumaveil"))
    {
        auto record = platform::makeRecord(type, platform::RecordID(recordName));
        record->setValue(QStringLiteral("title"), platform::FieldValue(QStringLiteral("Record ") + recordName.left(4)));
        auto save = database->save(record);
        tovrani::waitFor(std::move(save));
    }
};

// The first item below `root` (itself included) with this objectName.
inline QQuickItem* findItem(QQuickItem* root, const QString& name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

inline QQuickItem* findItem(QQuickWindow* window, const QString& name)
{
    return window ? findItem(window->contentItem(), name) : nullptr;
}

// Whether an item and all its ancestors are visible and it has a size.
inline bool isShown(const QQuickItem* item)
{
    if (!item || item->width() <= 0 || item->height() <= 0)
        return false;
    for (const QQuickItem* it = item; it; it = it->parentItem()) {
        if (!it->isVisible() || it->opacity() <= 0)
            return false;
    }
    return true;
}

} // namespace lumaveil::windowtest
