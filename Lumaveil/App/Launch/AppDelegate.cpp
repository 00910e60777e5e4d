/*
 * Runs the application's start in two steps, then its shutdown, and opens gallery links in
 * cancellable coroutines. The first step builds the menu commands; the second fills in the
 * services and then makes the shell and the window, which depend on them. A link that arrives
 * before the window waits in a single slot until the window is shown. Each link opened cancels the
 * task of the one before it. The coroutines hold the delegate through a QPointer, because it may
 * be gone when they resume.
 */
#include "Lumaveil/App/Launch/AppDelegate.h"

#include "Lumaveil/App/Launch/AppAlerts.h"
#include "Lumaveil/App/Launch/LaunchSettings.h"
#include "Lumaveil/App/Menus/MenuManager.h"
#include "Lumaveil/App/Root/AppNavigationModel.h"
#include "Lumaveil/App/Root/AppShell.h"
#include "Lumaveil/App/Routing/OnboardingManager.h"
#include "Lumaveil/App/Routing/Router.h"
#include "Lumaveil/App/Window/LumaveilWindowController.h"
#include "Lumaveil/Store/MainSettings.h"

#include "Analytics/Analytics.h"
#include "Analytics/Diagnostics.h"
#include "LumaveilKit/Cloud/CloudKitError.h"
#include "LumaveilKit/Cloud/CloudKitRequestPolicy.h"
#include "LumaveilKit/Records/LumaveilRecord.h"
#include "TovraniCore/Links/LinkOpener.h"
#include "TovraniProduct/About/AboutWindowController.h"
#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Bundle.h"
#include "TovraniFoundation/Concurrency/Clock.h"
#include "TovraniFoundation/Error.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickWindow>

namespace lumaveil {

using tovrani::logInfo;
using tovrani::logWarn;

namespace {

// Thrown when a fetch gives no record or one of another type. The handler in
// runGalleryWallpaperTask recognises it by its class and shows the "not found" alert instead of
// the one with a reason.
class GalleryWallpaperOpenError : public tovrani::Error {
public:
    GalleryWallpaperOpenError() : Error(QStringLiteral("The record is not a lumaveil.")) {}
    QString typeName() const override { return QStringLiteral("GalleryWallpaperOpenError.unexpectedRecordType"); }
};

} // namespace

// The engine is kept by reference and has to outlive the delegate. Nothing starts here; the launch
// methods do the work.
AppDelegate::AppDelegate(QQmlEngine& engine, Services services, QObject* parent) : QObject(parent), m_engine(engine), m_services(std::move(services))
{
}

AppDelegate::~AppDelegate()
{
    if (m_galleryWallpaperTask)
        m_galleryWallpaperTask->cancel();
    // The window goes in the destructor's body, while the shell, navigation and menu objects still
    // exist: they are children of this object and are deleted later, by the QObject destructor.
    m_windowController.reset();
    // Withdraws the shared shell only if it is still this delegate's own. The shell is deleted
    // with its parent, so the shared pointer would otherwise dangle.
    if (AppShell::shared() == m_shell)
        AppShell::setShared(nullptr);
    // The source set at launch captures this delegate, and the shared About controller is not
    // owned by it; left in place, the source would read a destroyed object.
    tovrani::AboutWindowController::shared()->setWebsiteSource({});
}

// The destructor cancels and resets again; the window pointer is null by then, so that second
// reset does nothing.
void AppDelegate::applicationWillTerminate()
{
    if (m_galleryWallpaperTask)
        m_galleryWallpaperTask->cancel();
    // Pages a stack let go of are deleted later: those waiting go before the window, those the window's
    // stacks let go of as it goes right after it, all before the engine that made them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_windowController.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString AppDelegate::launchLine()
{
    return QStringLiteral("Lumaveil ") + tovrani::Bundle::main().info().fullVersion() + QStringLiteral(" launched.");
}

std::optional<GalleryWallpaperLink> AppDelegate::firstGalleryLink(const QStringList& urls)
{
    // The list's order decides: with a web address followed by two gallery links, the second entry
    // is returned and the third is not looked at.
    for (const QString& url : urls) {
        if (auto link = GalleryWallpaperLink::fromString(url))
            return link;
    }
    return std::nullopt;
}

void AppDelegate::applicationWillFinishLaunching()
{
    // The menus' commands reach the router only when chosen, so they exist before the services.
    const auto suite = [this]() -> platform::UserDefaults& {
        // Evaluated anew on each call: while the settings pointer is empty this gives the standard
        // suite, and once `resolve` has filled it in, the same lambda gives the container's.
        return m_services.settings ? m_services.settings->suite() : MainSettings::standard().suite();
    };
    // The product's address: Help ▸ Visit Website and the About window's link open the same one.
    const auto websiteURL = [suite] { return LaunchSettings(suite()).websiteURL(); };
    tovrani::AboutWindowController::shared()->setWebsiteSource(websiteURL);
    const Services::ProductShell& product = m_services.product;
    // The product functions are copied into the menus here, so replacing them in m_services later
    // does not change the menus. A missing canCheckForUpdates becomes one that answers false.
    m_menus = new MenuManager({
                                  .showAbout = product.showAbout,
                                  .checkForUpdates = product.checkForUpdates,
                                  .canCheckForUpdates = product.canCheckForUpdates ? product.canCheckForUpdates : [] { return false; },
                                  .createNewLumaveil = [this] { createNewLumaveil(); },
                              },
        this);
    m_help = new HelpMenuActions(
        {
            .websiteURL = websiteURL,
            .openURL = m_services.openURL,
            .reportProblem =
                [this] {
                    // Checked when the command is chosen, since the router may still be null when
                    // the menus are built.
                    if (m_services.router)
                        m_services.router->navigate(BrowserRoute::feedback());
                },
            .isExtraDebugLoggingEnabled = [suite] { return LaunchSettings(suite()).extraDebugLoggingEnabled(); },
            .setExtraDebugLoggingEnabled = [suite](bool enabled) { LaunchSettings(suite()).setExtraDebugLoggingEnabled(enabled); },
            .showAlert = m_services.presentAlert,
        },
        this);
    // An outside address that no program opened (no browser is installed) is said, with the address.
    connect(tovrani::LinkOpener::shared(), &tovrani::LinkOpener::externalOpenFailed, this, [this](const QUrl& url) {
        if (m_services.presentAlert)
            m_services.presentAlert(AppAlerts::addressNotOpened(url));
    });
    // With a router handed in from the start, the shell is ready before the second launch step;
    // otherwise it waits until `resolve` has supplied one.
    if (m_services.router)
        makeShell();
}

void AppDelegate::makeShell()
{
    // Both launch steps may call this; the second call keeps the shell that is there.
    if (m_shell)
        return;
    // The router, onboarding manager and settings are dereferenced here, and the menus and help
    // actions just below, so all of them must be set before the first call.
    m_navigation =
        new AppNavigationModel(*m_services.router, *m_services.onboardingManager, m_services.settings->suite(), m_services.completeOnboarding, this);
    QObject* sidebar = m_services.makeSidebarModel ? m_services.makeSidebarModel(this) : nullptr;
    m_shell = new AppShell(*m_services.router, *m_navigation, *m_menus, *m_help, sidebar, m_services.showsSidebarMenu, this);
    AppShell::setShared(m_shell);
}

void AppDelegate::applicationDidFinishLaunching()
{
    // Read before `resolve` runs: if the settings are to come from the container, the crash report
    // and analytics values below are taken from the standard suite.
    const LaunchSettings launch(m_services.settings ? m_services.settings->suite() : MainSettings::standard().suite());
    // 1. Crash reports.
    tovrani::Diagnostics::start(launch.crashReportEndpoint(), false);
    // 2. Analytics.
    tovrani::AnalyticsClientConfiguration analytics;
    analytics.apiKey = launch.analyticsAPIKey();
    analytics.serverUrl = launch.analyticsServerURL();
    analytics.flushQueueSize = 30;
    analytics.flushInterval = tovrani::Milliseconds(30000);
    tovrani::Analytics::configure(analytics);
    // 3. The service container.
    if (m_services.resolve)
        m_services.resolve(m_services);
    // Has to follow `resolve`, which may only now have supplied the objects the shell is built on.
    makeShell();
    MainSettings& settings = *m_services.settings;
    // 4. The launch line.
    logInfo(launchLine());
    // 5. Software updates.
    if (m_services.product.startUpdater)
        m_services.product.startUpdater();
    if (m_services.product.configureFeedback)
        m_services.product.configureFeedback();
    // 6. The main window.
    m_windowController = std::make_unique<LumaveilWindowController>(m_engine, *m_services.router, settings);
    // From here on m_windowController is set, so open() no longer holds links back but opens them
    // directly.
    m_windowController->showWindow();
    // 7. A link that came before the window.
    if (auto link = std::exchange(m_pendingGalleryWallpaperLink, std::nullopt))
        openGalleryWallpaper(*link);
    // The remote notice of this launch, over the window.
    if (m_services.product.fetchNotice)
        m_services.product.fetchNotice();
    // 8. The feature-request board has no client here: its project key is kept and nothing is sent.
    // 9.
    tovrani::Analytics::track(tovrani::AnalyticsEvent::appLaunched);
    // 10.
    if (m_services.cloudAccountCheck)
        tovrani::spawn(runCloudAccountCheck(), QStringLiteral("Cloud account check"));
}

tovrani::Task<> AppDelegate::runCloudAccountCheck()
{
    // The check can outlast the delegate, so after the await only this guarded pointer is used.
    QPointer<AppDelegate> self(this);
    auto check = m_services.cloudAccountCheck();
    const auto [canWrite, status] = co_await std::move(check);
    // An account that can write ends the check silently; only a refusal leads to an alert.
    if (!self || canWrite)
        co_return;
    self->showCloudAccountAlert(status);
}

void AppDelegate::open(const QStringList& urls)
{
    const auto link = firstGalleryLink(urls);
    if (!link)
        return;
    // There is room for one waiting link: if A and then B arrive before the window, B replaces A
    // and only B is opened.
    if (!m_windowController) {
        m_pendingGalleryWallpaperLink = link;
        return;
    }
    openGalleryWallpaper(*link);
}

void AppDelegate::activate(const QStringList& urls)
{
    // The window is brought up even when the list holds no gallery link. Before the window exists,
    // only the link is taken, and it waits in open().
    if (m_windowController)
        m_windowController->showWindow();
    open(urls);
}

void AppDelegate::openGalleryWallpaper(const GalleryWallpaperLink& link)
{
    if (m_windowController)
        m_windowController->showWindow();
    // At most one gallery task is meant to finish: a newer link cancels the older one, so a slow
    // answer cannot navigate away from the later choice.
    if (m_galleryWallpaperTask)
        m_galleryWallpaperTask->cancel();
    tovrani::CancellationToken token;
    // This copy is what the next link, the termination step and the destructor cancel.
    m_galleryWallpaperTask = token;
    tovrani::spawn(runGalleryWallpaperTask(link, token), QStringLiteral("Gallery wallpaper"));
}

// The link and token are taken by value so that they live in the coroutine's frame; references
// could dangle once openGalleryWallpaper has returned.
tovrani::Task<> AppDelegate::runGalleryWallpaperTask(GalleryWallpaperLink link, tovrani::CancellationToken token)
{
    QPointer<AppDelegate> self(this);
    // Filled in by the handler and used after it, once the delegate is known to be still there.
    bool failed = false;
    bool notFound = false;
    QString reason;
    try {
        // The services are reached through `this` only up to the first await; after it, everything
        // goes through `self`.
        std::shared_ptr<platform::CloudDatabase> database = m_services.database ? m_services.database() : nullptr;
        if (!database)
            throw tovrani::Error(QStringLiteral("No cloud database."));
        auto fetch = CloudKitRequests::record(*database, platform::RecordID(link.recordName), CloudKitRequestPolicy::standard);
        platform::RecordPtr record = co_await std::move(fetch);
        // The answer may come at once; a link that follows in the same turn still supersedes this one.
        auto nextTurn = tovrani::sleep(tovrani::Clock::system(), tovrani::Milliseconds(0), token);
        co_await std::move(nextTurn);
        // If links A and B come in the same turn, opening B cancels A's token during the
        // zero-length sleep. A then ends as cancelled, here at the latest, and only B navigates.
        token.throwIfCancelled();
        if (!self)
            co_return;
        // A null record is tested first, so its type is not asked for. The LumaveilRecord below is
        // built only from a record of the right type.
        if (!record || record->recordType() != LumaveilRecord::recordType)
            throw GalleryWallpaperOpenError();
        self->m_services.router->navigate(BrowserRoute::lumaveilDetail(LumaveilRecord(record)));
        logInfo(QStringLiteral("Opened gallery wallpaper ") + link.recordName);
    } catch (const tovrani::CancellationError&) {
    } catch (const std::exception& error) {
        // An ordinary error that arrives after the cancellation counts as cancelled too: it is
        // neither logged nor shown, since a newer link or the shutdown has taken over.
        failed = !token.isCancelled();
        if (failed) {
            logWarn(QStringLiteral("Gallery wallpaper %1 could not be opened: %2").arg(link.recordName, QString::fromUtf8(error.what())));
            const CloudKitError cloud = CloudKitError::from(error);
            // Two cases count as not found: the fetch succeeded with an unsuitable record, or the
            // cloud itself reported the record missing. Other errors show their reason.
            notFound = dynamic_cast<const GalleryWallpaperOpenError*>(&error) || cloud.errorCase() == CloudKitError::Case::recordNotFound;
            reason = cloud.localizedDescription();
        }
    }
    if (!self)
        co_return;
    if (failed && self->m_services.presentAlert)
        self->m_services.presentAlert(notFound ? AppAlerts::galleryWallpaperNotFound() : AppAlerts::galleryWallpaperUnavailable(reason));
    // Reached after success, failure and cancellation alike, and after the alert was presented; it
    // is skipped only when the delegate is gone.
    Q_EMIT self->galleryWallpaperTaskFinished();
}

void AppDelegate::createNewLumaveil()
{
    // Needs the router to be set, as it is used without a check.
    m_services.router->navigate(BrowserRoute::editor());
}

void AppDelegate::showCloudAccountAlert(platform::AccountStatus status)
{
    // Without a presentAlert function the status is dropped silently.
    if (m_services.presentAlert)
        m_services.presentAlert(AppAlerts::cloudAccountUnavailable(status));
}

} // namespace lumaveil
