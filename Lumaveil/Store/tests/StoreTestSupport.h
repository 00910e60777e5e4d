#pragma once
// A fresh world for the store's tests: a temporary root, settings suites, a player manager, recorded
// analytics and alerts, an embedded cloud store and fake profile services.
#include "Lumaveil/Store/CatalogManager.h"
#include "Lumaveil/Store/Library.h"
#include "Lumaveil/Store/MainSettings.h"

#include "Lumaveil/Playback/PlayerManager.h"
#include "TovraniCore/Navigation/DialogService.h"
#include "LumaveilKit/Records/CatalogStructureRecords.h"
#include "LumaveilKit/tests/LocalCloudContainer.h"
#include "Platform/Cloud/EmbeddedCloudDatabase.h"
#include "Platform/Cloud/tests/AwaitTask.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Log/LogSink.h"
#include "Platform/Screens/FakeScreenProvider.h"
#include "TovraniFoundation/SimpleError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <any>

namespace storetest {

using namespace lumaveil;
using cloudtest::await;
using cloudtest::waitUntil;

inline QString writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(bytes);
    return path;
}

// Files under `folder` (recursively) whose name matches the test.
inline QStringList filesUnder(const QString& folder, const std::function<bool(const QString&)>& test = {})
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!test || test(path))
            found << path;
    }
    return found;
}

inline bool isTemporaryName(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    return name.endsWith(QLatin1String(".tmp")) || name.contains(QLatin1String("_temp_"));
}

struct RecordedAnalytics {
    std::vector<std::pair<QString, QVariantMap>> events;
    std::vector<QVariantMap> userProperties;
    StoreAnalytics sink()
    {
        return {[this](const QString& e, const QVariantMap& p) { events.emplace_back(e, p); },
            [this](const QVariantMap& p) { userProperties.push_back(p); }};
    }
};

// The library's world over a temporary root.
struct LibraryWorld {
    QTemporaryDir dir;
    platform::UserDefaults mainSuite{QStringLiteral("com.tovrani.Lumaveil"), dir.path() + QStringLiteral("/config")};
    platform::UserDefaults sharedSuite{QStringLiteral("shared"), dir.path() + QStringLiteral("/config")};
    MainSettings settings{mainSuite};
    PlaylistsKey playlists = SharedSettings::makePlaylistsKey(sharedSuite);
    platform::FakeScreenProvider screens;
    tovrani::FakeClock clock;
    PlayerManager player{sharedSuite, false, screens, clock};
    RecordedAnalytics analytics;
    tovrani::FakeDialogService alerts;
    QStringList openedURLs;
    std::unique_ptr<DataStore> store =
        std::make_unique<DataStore>(DataStore::StorageOption::custom(dir.path() + QStringLiteral("/root")), QStringLiteral("Lumaveil"));
    std::unique_ptr<Library> library = makeLibrary();

    std::unique_ptr<Library> makeLibrary()
    {
        Library::Services services;
        services.playerManager = [this]() -> PlayerManager& { return player; };
        services.removeFromPlaylists = [this](const QString& id) { Library::removeItemsMatchingLumaveilId(playlists, id); };
        services.analytics = analytics.sink();
        services.dialogs = &alerts;
        services.settings = &settings;
        return std::make_unique<Library>(*store, services);
    }
    QString root() const { return store->rootUrl(); }
    PlayerConfigurationKey playerConfigurationKey() { return SharedSettings::makePlayerConfigurationKey(sharedSuite); }
};

class IdentityChanged : public tovrani::Error {
public:
    IdentityChanged() : tovrani::Error(QStringLiteral("The iCloud account changed")) {}
};

// The profile manager and outbox as downloads see them.
struct FakeProfile : DownloadProfileServices, LibraryIntentOutbox {
    DownloadProfileContext context;
    // Pending additions per user record name.
    std::map<QString, std::set<QString>> pending;
    std::vector<QString> profileWrites;
    int identityLookups = 0;
    std::function<std::optional<UserProfileIdentity>()> identity = [] { return std::nullopt; };
    bool accountChanged = false;
    // Whether the id was pending in the outbox when its profile write ran.
    std::vector<bool> pendingDuringWrite;
    bool failWrites = false;

    DownloadProfileContext downloadProfileContext() override { return context; }
    tovrani::Task<> addToLibrary(QString lumaveilId, UserProfileIdentity owner) override
    {
        pendingDuringWrite.push_back(pending[owner.userRecordName].contains(lumaveilId));
        if (failWrites)
            throw tovrani::SimpleError(QStringLiteral("profile not writable"));
        profileWrites.push_back(lumaveilId);
        co_return;
    }
    tovrani::Task<UserProfileIdentity> currentIdentity(UserProfileAccountSession) override
    {
        ++identityLookups;
        if (accountChanged)
            throw IdentityChanged();
        if (auto found = identity())
            co_return *found;
        throw tovrani::SimpleError(QStringLiteral("identity not known yet"));
    }
    bool isIdentityChanged(std::exception_ptr error) const override
    {
        try {
            std::rethrow_exception(error);
        } catch (const IdentityChanged&) {
            return true;
        } catch (...) {
            return false;
        }
    }
    struct Token {
        QString scope;
        QString id;
        bool wasPending;
    };
    std::any enqueueLibraryAddition(const QString& id, const UserProfileIdentity& who) override
    {
        const bool was = pending[who.userRecordName].contains(id);
        pending[who.userRecordName].insert(id);
        return Token{who.userRecordName, id, was};
    }
    void completeLibraryAddition(const QString& id, const UserProfileIdentity& who) override { pending[who.userRecordName].erase(id); }
    void rollbackLibraryIntent(const std::any& token) override
    {
        const auto& t = std::any_cast<const Token&>(token);
        if (!t.wasPending)
            pending[t.scope].erase(t.id);
    }
    bool isPending(const QString& id, const QString& user = QStringLiteral("_me")) { return pending[user].contains(id); }
};

inline UserProfileIdentity me()
{
    return {CloudKitManager::containerIdentifier, QStringLiteral("com.tovrani.lumaveil.tests"), QStringLiteral("_me")};
}
inline UserProfileAccountSession mySession()
{
    return {CloudKitManager::containerIdentifier, QStringLiteral("com.tovrani.lumaveil.tests"), 1, QStringLiteral("_me")};
}

// A library world with an embedded cloud store and a catalog manager over both.
struct CatalogWorld : LibraryWorld {
    QTemporaryDir cloudDir;
    std::shared_ptr<LocalCloudContainer> container = std::make_shared<LocalCloudContainer>(cloudDir.path());
    CloudKitManager cloud{[c = container] { return c; }};
    FakeProfile profile;
    std::unique_ptr<CatalogManager> manager;

    platform::EmbeddedCloudDatabase& database() { return *container->database; }
    CatalogManager& makeManager(bool startsInitialLoad = false, std::function<tovrani::Task<>()> prepareStore = {})
    {
        CatalogManager::Services services;
        services.prepareStore = std::move(prepareStore);
        services.cloud = &cloud;
        services.clock = &clock;
        services.startsInitialLoad = startsInitialLoad;
        services.signInHelpURL = QStringLiteral("https://example.invalid/sign-in");
        services.openURL = [this](const QUrl& url) { openedURLs << url.toString(); };
        manager = std::make_unique<CatalogManager>(*library, profile, profile, services);
        return *manager;
    }
    void save(std::vector<platform::RecordPtr> records)
    {
        platform::ModifyRecordsOperation op;
        op.recordsToSave = std::move(records);
        op.savePolicy = platform::ModifyRecordsOperation::SavePolicy::allKeys;
        std::exception_ptr failure;
        op.modifyRecordsResultBlock = [&](std::exception_ptr e) { failure = e; };
        database().run(op);
        if (failure)
            std::rethrow_exception(failure);
    }
    // A lumaveil with thumbnail, video and optional large thumbnail and previews, served from `media`.
    QString seedDownloadable(const QString& id, const QByteArray& video, bool withExtras = true, std::optional<QString> category = {})
    {
        const QString media = cloudDir.path() + QStringLiteral("/media");
        std::vector<platform::RecordPtr> records;
        LumaveilRecord lumaveil(platform::makeRecord(LumaveilRecord::recordType, platform::RecordID(id)));
        auto asset = [&](const QString& type, const QString& name, const QString& key, const QByteArray& bytes) {
            auto record = platform::makeRecord(type, platform::RecordID(name));
            record->setValue(key, platform::FieldValue(platform::CloudAsset{writeFile(media + QLatin1Char('/') + name, bytes)}));
            records.push_back(record);
            return platform::Reference{platform::RecordID(name)};
        };
        lumaveil.setThumbnail(asset(ThumbnailRecord::recordType, id + QStringLiteral("-thumb"), QStringLiteral("image"), "thumb"));
        lumaveil.setAsset(asset(AssetRecord::recordType, id + QStringLiteral("-video"), QStringLiteral("resource"), video));
        if (withExtras) {
            lumaveil.setLargeThumbnail(asset(ThumbnailRecord::recordType, id + QStringLiteral("-large"), QStringLiteral("image"), "large"));
            lumaveil.setPreview(asset(AssetRecord::recordType, id + QStringLiteral("-prev"), QStringLiteral("resource"), "preview"));
            lumaveil.setLargePreview(asset(AssetRecord::recordType, id + QStringLiteral("-prevlarge"), QStringLiteral("resource"), "large preview"));
        }
        lumaveil.setChecksum(QString::fromLatin1(QCryptographicHash::hash(video, QCryptographicHash::Sha256).toHex()));
        lumaveil.setTitle(QStringLiteral("Title ") + id);
        lumaveil.setType(QStringLiteral("video"));
        lumaveil.setAppVersion(QStringLiteral("3"));
        lumaveil.setCategoryIdentifier(category);
        records.push_back(lumaveil.record());
        save(records);
        return id;
    }
};

// The messages captured at or above a priority.
inline QStringList messages(const platform::ScopedLogCapture& capture)
{
    QStringList out;
    for (const auto& record : capture.records())
        out << record.message;
    return out;
}

inline bool anyContains(const QStringList& lines, const QString& text)
{
    for (const auto& line : lines)
        if (line.contains(text))
            return true;
    return false;
}

} // namespace storetest
