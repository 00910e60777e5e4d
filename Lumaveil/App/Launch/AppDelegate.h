#pragma once

// The main application's launch sequence, its gallery links (lumaveil://wallpaper/<record>) and the
// alerts it shows on its own.

#include "Lumaveil/App/Launch/AppAlerts.h"

#include "LumaveilKit/Records/GalleryLinks.h"
#include "Platform/Cloud/CloudDatabase.h"
#include "TovraniFoundation/Concurrency/CancellationToken.h"
#include "TovraniFoundation/Concurrency/Task.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QQmlEngine;

namespace lumaveil {

class AppNavigationModel;
class AppShell;
class HelpMenuActions;
class LumaveilWindowController;
class MainSettings;
class MenuManager;
class OnboardingManager;
class Router;

class AppDelegate : public QObject {
    Q_OBJECT
public:
    // What the delegate works with; the application passes its service container's objects.
    struct Services {
        Router* router = nullptr;
        OnboardingManager* onboardingManager = nullptr;
        MainSettings* settings = nullptr;
        std::function<void()> completeOnboarding;
        // The public database a gallery link's record is fetched from.
        std::function<std::shared_ptr<platform::CloudDatabase>()> database;
        // Waits for the cloud account check; gives whether the profile can be written and the status.
        std::function<tovrani::Task<std::pair<bool, platform::AccountStatus>>()> cloudAccountCheck;
        std::function<void(const AppAlert&)> presentAlert;
        std::function<void(const QUrl&)> openURL;
        // The sidebar column's model, made for the window (none: the sidebar makes its own over the
        // service container).
        std::function<QObject*(QObject* parent)> makeSidebarModel;
        // False: the window shows an empty sidebar column (tests without a service container).
        bool showsSidebarMenu = true;
        // Builds the service container at its step of the launch and fills the parts above that are
        // still empty (the application's container; tests hand everything in).
        std::function<void(Services&)> resolve;

        // The product shell: none of them in tests that leave it out.
        struct ProductShell {
            // Step 5 of the launch.
            std::function<void()> startUpdater;
            std::function<void()> showAbout;
            std::function<bool()> canCheckForUpdates;
            std::function<void()> checkForUpdates;
            // The launch's one notice fetch, after the window.
            std::function<void()> fetchNotice;
            // Hands the feedback board its configuration once.
            std::function<void()> configureFeedback;
        } product;
    };

    AppDelegate(QQmlEngine& engine, Services services, QObject* parent = nullptr);
    ~AppDelegate() override;

    // Builds the menus' commands and what the window's QML reaches.
    void applicationWillFinishLaunching();
    // The launch sequence: crash reports, analytics, the launch line, the main window, a pending link,
    // "app_launched", the cloud account check.
    void applicationDidFinishLaunching();
    // After the event loop ended: the window goes, with its pages (those it let go of later included),
    // while the engine, the services and the application object that they use are still there.
    void applicationWillTerminate();
    // Every URL the application is asked to open; the first gallery link among them is opened.
    void open(const QStringList& urls);
    // Another start asked for the window, with its links.
    void activate(const QStringList& urls);

    void openGalleryWallpaper(const GalleryWallpaperLink& link);
    void createNewLumaveil();
    void showCloudAccountAlert(platform::AccountStatus status);

    LumaveilWindowController* windowController() const { return m_windowController.get(); }
    const std::optional<GalleryWallpaperLink>& pendingGalleryWallpaperLink() const { return m_pendingGalleryWallpaperLink; }
    AppShell* shell() const { return m_shell; }

    // "Lumaveil <version> (<build>) launched."
    static QString launchLine();
    // The first link of the list that is a gallery link.
    static std::optional<GalleryWallpaperLink> firstGalleryLink(const QStringList& urls);

Q_SIGNALS:
    // A gallery task ended: navigated, failed (alert shown) or cancelled.
    void galleryWallpaperTaskFinished();

private:
    tovrani::Task<> runGalleryWallpaperTask(GalleryWallpaperLink link, tovrani::CancellationToken token);
    tovrani::Task<> runCloudAccountCheck();
    void makeShell();

    QQmlEngine& m_engine;
    Services m_services;
    std::unique_ptr<LumaveilWindowController> m_windowController;
    std::optional<GalleryWallpaperLink> m_pendingGalleryWallpaperLink;
    std::optional<tovrani::CancellationToken> m_galleryWallpaperTask;
    MenuManager* m_menus = nullptr;
    HelpMenuActions* m_help = nullptr;
    AppNavigationModel* m_navigation = nullptr;
    AppShell* m_shell = nullptr;
};

} // namespace lumaveil
