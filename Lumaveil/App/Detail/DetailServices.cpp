/*
 * Builds the table of callbacks through which the detail page reaches the rest of the application.
 * current() chooses the source: an installed table wins, then one over AppServices, then a
 * stand-alone one. The live callbacks capture nothing and look up their manager when they are
 * called, while library, dataStore and statusOverlay are plain pointers taken when the table is
 * built. Tables are handed out by value, so a later install() changes what current() returns next
 * but not the copies that models already hold.
 */
#include "Lumaveil/App/Detail/DetailServices.h"

#include "Lumaveil/App/Playlists/PlaybackViewRuntime.h"
#include "Lumaveil/App/Routing/Router.h"
#include "Lumaveil/App/Services/AppProfileService.h"
#include "Lumaveil/App/Services/AppServices.h"
#include "Lumaveil/Playback/PlayerManager.h"
#include "Lumaveil/Store/CatalogManager.h"
#include "Lumaveil/Store/DataStore.h"
#include "Lumaveil/Store/Library.h"
#include "Lumaveil/Store/MainSettings.h"
#include "LumaveilEditor/Thumbnails/ThumbnailPreviewEncoder.h"
#include "LumaveilKit/Cloud/CloudKitManager.h"
#include "LumaveilKit/Profile/SubmissionService.h"
#include "Platform/Media/MediaAsset.h"
#include "LumaveilKit/Profile/ProfileManager.h"
#include "LumaveilUI/Grid/StatusOverlay.h"
#include "TovraniCore/Links/LinkOpener.h"
#include "TovraniCore/Navigation/DialogService.h"

#include <cstdio>

namespace lumaveil {

namespace {

// A function-local static is constructed on first use, so install() may run at any point of
// start-up. The reference lets install() assign the same object that current() reads.
std::optional<DetailServices>& installed()
{
    static std::optional<DetailServices> services;
    return services;
}

// A publisher that hands its one value over during the subscription and then stays silent. The
// second callback is never called, and the returned Cancellable is empty because nothing is left
// to stop.
template <typename T>
tovrani::Publisher<T> just(T value)
{
    return tovrani::Publisher<T>([value](auto onValue, auto) {
        onValue(value);
        return tovrani::Cancellable();
    });
}

// Before the application's services exist (a page shown on its own): an empty library in memory and
// nothing reached outside, so a page never builds the services itself.
DetailServices standalone()
{
    // These statics are shared by all stand-alone tables and last until the process exits, so the
    // raw pointers below stay valid in each copy. The store has to come before the library, which
    // is built on it and is destroyed first.
    static DataStore store(DataStore::StorageOption::transient(), QStringLiteral("Lumaveil"));
    static Library library(store, Library::Services{{}, [](const QString&) {}, std::nullopt, nullptr, &MainSettings::standard()});
    static StatusOverlay overlay;
    // dialogs is not set in this table. Calling an empty std::function throws
    // std::bad_function_call, so a caller has to test it first.
    DetailServices s;
    s.dataStore = &store;
    s.library = &library;
    s.statusOverlay = &overlay;
    s.downloads = [] { return just(DownloadManager::Downloads()); };
    s.startDownload = [](const QString&) {};
    s.cancelDownload = [](const QString&) {};
    // The library works on a local copy, so the caller's row stays as it was. There is no player
    // manager here, hence the nullptr.
    s.play = [](const Lumaveil& row, std::optional<QUuid> display) {
        Lumaveil copy = row;
        library.play(copy, display, nullptr, false);
    };
    s.arrangement = [] { return just(PlayerArrangement()); };
    s.presentPlaybackError = [](std::exception_ptr) {};
    s.favorites = [] { return QStringList(); };
    s.favoritesPublisher = [] { return just(QStringList()); };
    s.hasActiveIdentity = [] { return false; };
    // A lambda without co_await or co_return is an ordinary function, so this error leaves the
    // call itself, before a Task exists. A caller must therefore have the call inside its try
    // block, not just the await. The same holds for the other throwing callbacks below.
    s.setFavorite = [](QString, bool) -> tovrani::Task<> { throw tovrani::Error(QStringLiteral("No profile service")); };
    s.fetchProfile = [](platform::Reference) -> tovrani::Task<UserProfileRecord> { throw tovrani::Error(QStringLiteral("No profile service")); };
    s.loadAvatar = [](const UserProfileRecord&) { return std::optional<QImage>(); };
    s.database = []() -> platform::CloudDatabase* { return nullptr; };
    s.track = [](LumaveilEvent, const LumaveilEventProperties&) {};
    s.push = [](const BrowserRoute&) {};
    s.replaceLast = [](const BrowserRoute&) {};
    s.openLink = [](const QUrl&) {};
    s.publishLumaveil = [] { return std::optional<Lumaveil>(); };
    s.setPublishLumaveil = [](std::optional<Lumaveil>) {};
    s.preparePlayableCopy = [](Lumaveil) -> tovrani::Task<QString> { throw tovrani::Error(QStringLiteral("No library")); };
    s.makePreviewClip = [](QString, QString, bool, double, QSize) -> tovrani::Task<> { throw tovrani::Error(QStringLiteral("No editor")); };
    s.publish = [](Lumaveil, std::function<void(double)>) -> tovrani::Task<> { throw tovrani::Error(QStringLiteral("No submission service")); };
    return s;
}

// May return null, so each callback that uses it checks first and falls back to an empty list,
// false or an error.
ProfileManager* profileManager()
{
    return AppServices::shared().profileManager();
}

} // namespace

DetailServices DetailServices::current()
{
    if (installed())
        return *installed();
    return AppServices::hasShared() ? live() : standalone();
}

// Passing std::nullopt removes the installed table, and current() goes back to choosing between
// live() and standalone().
void DetailServices::install(std::optional<DetailServices> services)
{
    installed() = std::move(services);
}

// Calls AppServices::shared() at once, which is why current() asks hasShared() before coming here.
// The three pointers are borrowed, so the table must not be used after the application's services
// are gone.
DetailServices DetailServices::live()
{
    AppServices& app = AppServices::shared();
    DetailServices s;
    s.library = &app.library();
    s.dataStore = &app.library().dataStore();
    s.statusOverlay = &app.statusOverlay();

    // Without a catalog the subscriber gets one empty table and no later change; it has to
    // subscribe again to see downloads.
    s.downloads = [] {
        CatalogManager* catalog = CatalogManager::shared();
        return catalog ? catalog->downloadManager().downloads.publisher() : just(DownloadManager::Downloads());
    };
    // The task is spawned and not awaited, so the caller returns at once and learns about the
    // download through downloads(). Without a catalog the call does nothing.
    s.startDownload = [](const QString& id) {
        if (CatalogManager* catalog = CatalogManager::shared())
            tovrani::spawn(catalog->startDownload(id), QStringLiteral("Detail download"));
    };
    s.cancelDownload = [](const QString& id) {
        if (CatalogManager* catalog = CatalogManager::shared())
            catalog->downloadManager().cancelDownload(id);
    };

    s.play = [](const Lumaveil& row, std::optional<QUuid> display) {
        Lumaveil copy = row;
        AppServices& app = AppServices::shared();
        app.library().play(copy, display, &app.playerManager(), true);
    };
    s.arrangement = [] { return AppServices::shared().playerManager().current().publisher(); };
    // The namespace is needed: inside this member function the bare name would find the data
    // member presentPlaybackError, not the free function.
    s.presentPlaybackError = [](std::exception_ptr error) { lumaveil::presentPlaybackError(error); };

    s.favorites = [] {
        ProfileManager* profile = profileManager();
        return profile ? profile->favorites.value() : QStringList();
    };
    s.favoritesPublisher = [] {
        ProfileManager* profile = profileManager();
        return profile ? profile->favorites.publisher() : just(QStringList());
    };
    s.hasActiveIdentity = [] {
        ProfileManager* profile = profileManager();
        return profile && profile->activeIdentity().has_value();
    };
    s.setFavorite = [](QString id, bool present) { return AppServices::shared().profile().setFavorite(std::move(id), present); };
    // The explicit return type keeps the reference. A deduced one would drop it and try to return
    // the service by value.
    s.dialogs = []() -> tovrani::DialogService& { return tovrani::DialogService::shared(); };
    // The coroutine lambdas here capture nothing and take their parameters by value. Captures
    // would live in the lambda object, which can be gone when the coroutine resumes, whereas such
    // parameters live in the coroutine's own frame.
    s.fetchProfile = [](platform::Reference author) -> tovrani::Task<UserProfileRecord> {
        ProfileManager* profile = profileManager();
        if (!profile)
            throw tovrani::Error(QStringLiteral("No profile service"));
        co_return co_await profile->fetchPublicProfile(std::move(author));
    };
    s.loadAvatar = [](const UserProfileRecord& profile) { return ProfileManager::loadAvatarImage(profile); };

    s.database = []() -> platform::CloudDatabase* { return &CloudKitManager::shared().database(); };

    s.track = [](LumaveilEvent event, const LumaveilEventProperties& properties) { event.track(properties); };

    s.push = [](const BrowserRoute& route) { AppServices::shared().router().push(route); };
    s.replaceLast = [](const BrowserRoute& route) { AppServices::shared().router().replaceLast(route); };
    s.openLink = [](const QUrl& url) {
        if (tovrani::LinkOpener* opener = tovrani::LinkOpener::shared())
            opener->open(url);
    };
    s.publishLumaveil = [] { return AppServices::shared().router().publishLumaveil(); };
    s.setPublishLumaveil = [](std::optional<Lumaveil> row) { AppServices::shared().router().setPublishLumaveil(std::move(row)); };
    // The path is asked for only after prepare() has finished. If prepare() throws, the error
    // reaches the awaiting caller and no path is returned.
    s.preparePlayableCopy = [](Lumaveil row) -> tovrani::Task<QString> {
        Library& library = AppServices::shared().library();
        co_await library.prepare(row);
        co_return library.cacheURL(row);
    };
    // The encoder, the source and the empty event handler are named locals so that they last in
    // the coroutine frame until the export ends. The order of arguments changes on the way: the
    // encoder takes the start time before the output, and the size before isLarge.
    s.makePreviewClip = [](QString video, QString output, bool isLarge, double startTime, QSize size) -> tovrani::Task<> {
        ThumbnailPreviewEncoder encoder;
        const platform::MediaAssetRef source = platform::MediaAsset::fromFile(video);
        const ThumbnailPreviewEncoder::EventHandler noEvents;
        co_await encoder.exportThumbnailPreview(source, startTime, output, size, isLarge, noEvents);
    };
    // The submission service can be absent, so it is tested before it is dereferenced. As this is
    // a coroutine, the error travels through the task, unlike the one in standalone().
    s.publish = [](Lumaveil row, std::function<void(double)> progress) -> tovrani::Task<> {
        AppServices& app = AppServices::shared();
        if (!app.submissionService())
            throw tovrani::Error(QStringLiteral("No submission service"));
        auto& library = app.library();
        auto& submissions = *app.submissionService();
        co_await library.publish(std::move(row), submissions, std::move(progress));
    };
    return s;
}

// The newline is joined to the text before the single write, and the flush makes the line appear
// at once even when standard output is a pipe and therefore buffered.
void writeDetailDiagnostic(const QString& line)
{
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace lumaveil
