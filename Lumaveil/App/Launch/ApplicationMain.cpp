#include "Lumaveil/App/Launch/ApplicationMain.h"

#include "Lumaveil/App/Launch/AppDelegate.h"
#include "Lumaveil/App/Launch/LibraryFixture.h"
#include "Lumaveil/App/Launch/SingleInstance.h"
#include "Lumaveil/App/Launch/UnsavedSettingsGuard.h"
#include "Lumaveil/App/Root/AppShell.h"
#include "Lumaveil/App/Routing/OnboardingManager.h"
#include "Lumaveil/App/Routing/Router.h"
#include "Lumaveil/App/Services/AppServices.h"
#include "Lumaveil/App/Window/LumaveilWindowController.h"
#include "Lumaveil/Playback/SharedSettings.h"
#include "Lumaveil/Store/MainSettings.h"

#include "LumaveilKit/Cloud/CloudKitManager.h"
#include "Platform/Media/VideoRenderItem.h"
#include "Platform/MediaLoader/MediaLibraries.h"
#include "Platform/System/TerminationSignals.h"

#include "TovraniCore/Links/LinkOpener.h"
#include "TovraniCore/Views/WindowActivationFocus.h"
#include "TovraniCore/Windows/WindowChrome.h"
#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Bundle.h"
#include "TovraniFoundation/CommandLine.h"
#include "Lumaveil/App/Launch/WallpaperDiagnosticsAttachment.h"
#include "TovraniProduct/About/AboutWindowController.h"
#include "TovraniProduct/Feedback/FeedbackManager.h"
#include "TovraniProduct/Notices/NoticeManager.h"
#include "TovraniProduct/Updates/Updater.h"

#include <malloc.h>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

namespace lumaveil {

void useApplicationControlsStyle()
{
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    tovrani::WindowActivationFocus::install();
}

namespace {

const QString usageText = QStringLiteral("Usage: Lumaveil [LINK...]\n"
                                         "\n"
                                         "Lumaveil plays live wallpapers on your desktop. Each lumaveil:// link given is opened in the app;\n"
                                         "when Lumaveil is already running, the running app opens them.\n"
                                         "\n"
                                         "Options:\n"
                                         "  -h, --help     Show this help and exit.\n"
                                         "  --version      Show the version and exit.\n");

} // namespace

bool limitAllocatorArenas()
{
#if defined(__GLIBC__)
    return mallopt(M_ARENA_MAX, allocatorArenas) == 1;
#else
    return false;
#endif
}

int applicationMain(int argc, char* argv[], const ApplicationMainOptions& givenOptions)
{
    // Standard output to a file or a pipe is block-buffered by default: its lines would reach a log
    // minutes late. Before anything is written to it.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    // Before any thread but this one allocates.
    limitAllocatorArenas();
    ApplicationMainOptions options = givenOptions;
    // The launch benchmark's probe: "first-frame" on standard output once the main window has drawn,
    // written by the thread that swapped the frame (the render thread), not after whatever the main
    // thread runs next.
    if (!options.onMainWindow && qEnvironmentVariableIsSet("LUMAVEIL_LAUNCH_TIMING")) {
        options.onMainWindow = [](QQuickWindow& window) {
            QObject::connect(
                &window, &QQuickWindow::frameSwapped, &window,
                [reported = std::make_shared<std::atomic_bool>(false)] {
                    if (reported->exchange(true))
                        return;
                    std::fputs("first-frame\n", stdout);
                    std::fflush(stdout);
                },
                Qt::DirectConnection);
        };
    }
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (LibraryFixture::isRequested(arguments)) {
        std::fputs(LibraryFixture::refusalMessage.toUtf8().constData(), stderr);
        return LibraryFixture::refusalExitStatus;
    }
    if (const auto status = tovrani::answerInformationalOptions(arguments, usageText))
        return *status;

    platform::VideoRenderItem::useOpenGL();
    // File dialogs are the desktop's chooser through the XDG desktop portal where one runs: Qt's portal
    // theme keeps the desktop's own theme for everything else, and without a portal Qt Quick's dialog
    // opens. A theme the user or the desktop chose is kept; the agent, started from here, gets none.
    const bool choosesPortalTheme = qEnvironmentVariableIsEmpty("QT_QPA_PLATFORMTHEME");
    if (choosesPortalTheme)
        qputenv("QT_QPA_PLATFORMTHEME", "xdgdesktopportal");
    QGuiApplication application(argc, argv);
    if (choosesPortalTheme)
        qunsetenv("QT_QPA_PLATFORMTHEME");
    QGuiApplication::setApplicationName(QStringLiteral("Lumaveil"));
    // The desktop entry's name (the window's app id on Wayland). On X11 the window's class is the
    // application name, which the entry names as its StartupWMClass.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.tovrani.Lumaveil"));
    // Closing the main window, the only one, quits.
    QGuiApplication::setQuitOnLastWindowClosed(true);
    // Ended with the session, it quits in order: settings held for a file being written are stored.
    platform::quitOnTerminationSignals(application, QStringLiteral("Lumaveil"));

    const QStringList links = SingleInstance::linkArguments(arguments.mid(1));
    SingleInstance instance;
    if (!instance.becomePrimary()) {
        const SingleInstance::HandOff result = instance.handOff(links);
        if (result == SingleInstance::HandOff::delivered)
            return 0;
        // A start that shows no window says why, on the terminal too.
        tovrani::logError(SingleInstance::handOffFailureText(result, instance.folder(), instance.runningDisplay()));
        return 1;
    }

    useApplicationControlsStyle();
    // Windows show the desktop behind their panels only where a compositor blurs it; they are made
    // with an alpha channel then (a window cannot gain one later).
    if (tovrani::WindowChrome::translucencyAvailable())
        QQuickWindow::setDefaultAlphaBuffer(true);
    QQmlEngine engine;

    auto& cloud = CloudKitManager::shared();

    AppDelegate::Services services{
        // The container's parts (router, onboarding, settings) are filled in by `resolve`.
        .completeOnboarding = {},
        .database = [&cloud] { return cloud.databasePointer(); },
        .cloudAccountCheck = [&cloud]() -> tovrani::Task<std::pair<bool, platform::AccountStatus>> {
            auto wait = cloud.waitForInitialCheck();
            co_await std::move(wait);
            co_return std::pair{cloud.isAvailable(), cloud.accountStatus.value()};
        },
        .presentAlert = [](const AppAlert& alert) { AppShell::presentAlert(alert); },
        .openURL = [](const QUrl& url) { tovrani::LinkOpener::shared()->open(url); },
        // The sidebar makes its own model over the service container.
        .makeSidebarModel = {},
        .showsSidebarMenu = true,
        .resolve =
            [](AppDelegate::Services& parts) {
                AppServices& container = AppServices::shared();
                parts.router = &container.router();
                parts.onboardingManager = &container.onboardingManager();
                parts.settings = &container.settings();
                parts.completeOnboarding = [&container] { container.completeOnboarding(); };
            },
        .product =
            {
                .startUpdater = [] { tovrani::Updater::start(); },
                .showAbout =
                    [&engine] {
                        tovrani::AboutWindowController* about = tovrani::AboutWindowController::shared();
                        about->setEngine(&engine);
                        about->showAbout();
                    },
                .canCheckForUpdates = [] { return tovrani::Updater::shared().canCheckForUpdates(); },
                .checkForUpdates = [] { tovrani::Updater::shared().checkForUpdates(); },
                .fetchNotice =
                    [] {
                        tovrani::spawn(
                            tovrani::NoticeManager::shared().fetchAndShowNotice(QStringLiteral("lumaveil"), tovrani::Bundle::main().info().version),
                            QStringLiteral("Remote notices"));
                    },
                .configureFeedback =
                    [] {
                        // Only with a usable feedback base; nothing is sent otherwise.
                        const auto hosts = tovrani::ProductAPIHosts::fromSettings(MainSettings::standard().suite());
                        if (tovrani::API::feedbackFunctionURL(hosts, QStringLiteral("getTopics")).isEmpty())
                            return;
                        tovrani::FeedbackManager::Config config;
                        config.api = hosts;
                        config.productId = QStringLiteral("lumaveil");
                        config.logPredicate = tovrani::FeedbackManager::defaultLogPredicate();
                        config.logHours = 2;
                        config.maxLogEntries = 800;
                        config.maxLogAttachmentBytes = 2000000;
                        config.automaticAttachmentProviders.push_back([] { return WallpaperDiagnosticsAttachment::makeFeedbackAttachment(); });
                        tovrani::FeedbackManager::shared().configure(std::move(config));
                    },
            },
    };
    // Made before anything is stored, so that the first change a settings folder refuses is told.
    UnsavedSettingsGuard unsavedSettings({&SharedSettings::suite(), &MainSettings::standard().suite()});
    AppDelegate delegate(engine, std::move(services));
    QObject::connect(&instance, &SingleInstance::activationRequested, &delegate, &AppDelegate::activate);

    delegate.applicationWillFinishLaunching();
    // Links given at start arrive before the window and are opened right after it.
    delegate.open(links);
    QMetaObject::invokeMethod(
        &delegate,
        [&delegate, &options, &unsavedSettings] {
            delegate.applicationDidFinishLaunching();
            QQuickWindow* window = delegate.windowController() ? delegate.windowController()->window() : nullptr;
            if (!window) {
                // Why it could not be made is logged above.
                tovrani::logCritical(QStringLiteral("Lumaveil cannot start: its main window could not be made."));
                QCoreApplication::exit(EXIT_FAILURE);
                return;
            }
            unsavedSettings.watch(*window);
            // The media libraries open on first use; once the window has drawn, a worker opens them, so
            // that the first preview does not wait for them on this thread.
            auto warmed = std::make_shared<QMetaObject::Connection>();
            *warmed = QObject::connect(window, &QQuickWindow::frameSwapped, window, [warmed] {
                QObject::disconnect(*warmed);
                platform::warmMediaLibraries();
            });
            if (options.onMainWindow)
                options.onMainWindow(*window);
        },
        Qt::QueuedConnection);
    const int status = application.exec();
    // Shutdown in order while the application object and the logger are there: the window and its
    // pages, then the services they used (otherwise static objects, gone after the application).
    delegate.applicationWillTerminate();
    if (AppServices::hasShared())
        AppServices::installShared(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}

} // namespace lumaveil
