#pragma once
// A profile world for the profile page tests: the embedded cloud database (queries counted), a suite
// and an avatar folder in a temporary directory, a fake clock and scripted profile services.
#include "Lumaveil/App/Profile/ProfileServices.h"
#include "Lumaveil/App/Profile/ProfileStats.h"
#include "LumaveilKit/Cloud/CloudKitError.h"
#include "LumaveilKit/Records/CatalogStructureRecords.h"
#include "LumaveilKit/Records/LumaveilRecord.h"
#include "Platform/Cloud/EmbeddedCloudDatabase.h"
#include "Platform/Defaults/UserDefaults.h"
#include "TovraniFoundation/Concurrency/Clock.h"

#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <map>

namespace lumaveil::testing {

// Forwards to the embedded database and counts its queries.
class CountingDatabase : public platform::CloudDatabase {
public:
    explicit CountingDatabase(std::shared_ptr<platform::EmbeddedCloudDatabase> inner) : embedded(std::move(inner)) {}
    // Counts by the operation's actual class and then passes it on. The counting has to come
    // first, since the move leaves the pointer empty.
    void add(std::shared_ptr<platform::Operation> operation) override
    {
        if (dynamic_cast<platform::QueryOperation*>(operation.get()))
            ++queries;
        if (dynamic_cast<platform::FetchRecordsOperation*>(operation.get()))
            ++fetches;
        embedded->add(std::move(operation));
    }
    std::shared_ptr<platform::EmbeddedCloudDatabase> embedded;
    // The counters are atomic, so reading them is well defined even if operations are added from
    // another thread. Tests compare differences, as the total covers everything since the world
    // was made.
    std::atomic<int> queries{0};
    std::atomic<int> fetches{0};
};

// Builds a profile in memory without saving it. Bio and website stay unset, and a displayName of
// nullopt leaves that field unset too, which is not the same as an empty name.
inline UserProfileRecord makeProfile(const QString& userId, std::optional<QString> displayName = QStringLiteral("Alice"), bool isPublic = true,
    std::int64_t submissionCount = 0, int libraryCount = 0, std::vector<QString> favorites = {})
{
    auto record = platform::makeRecord(UserProfileRecord::recordType, platform::RecordID(UserProfileRecord::namePrefix + userId));
    UserProfileRecord profile(record);
    if (displayName)
        profile.setDisplayName(*displayName);
    profile.setIsPublic(isPublic);
    profile.setSubmissionCount(submissionCount);
    ReferenceList library;
    // A count of 3 gives references to lib0, lib1 and lib2. They serve as a number, and no such
    // records are created.
    for (int i = 0; i < libraryCount; ++i)
        library.push_back(Reference{platform::RecordID(QStringLiteral("lib%1").arg(i)), Reference::Action::none});
    profile.setLibrary(library);
    ReferenceList favoriteRefs;
    for (const QString& name : favorites)
        favoriteRefs.push_back(Reference{platform::RecordID(name), Reference::Action::none});
    profile.setFavorites(favoriteRefs);
    return profile;
}

// The members' order matters: the directory comes first and is removed last, and the services go
// before the clock and the defaults they point to.
struct ProfileWorld {
    QTemporaryDir dir;
    std::shared_ptr<platform::EmbeddedCloudDatabase> embedded;
    std::shared_ptr<CountingDatabase> database;
    std::unique_ptr<platform::UserDefaults> defaults;
    tovrani::FakeClock clock;
    std::shared_ptr<ProfileServices> services = std::make_shared<ProfileServices>();

    std::map<QString, UserProfileRecord> profiles;
    // Fake time per user id; an id without an entry is answered without touching the clock.
    std::map<QString, tovrani::Milliseconds> profileDelays;
    std::optional<CloudKitError::Case> profileFailure;
    int profileCalls = 0;
    std::optional<UserProfileRecord> held;
    std::optional<UserProfileIdentity> identity;
    std::optional<QImage> avatar;
    std::vector<SubmissionRecord> submissions;
    std::optional<CloudKitError::Case> submissionsFailure;
    QStringList edits;
    // An edit whose text starts with this fails, for example "bio=" for every bio write. Empty
    // means that no edit fails.
    QString failingEdit;
    QStringList tracked;
    std::vector<BrowserRoute> pushed;
    std::optional<qint64> storedPoints;
    int currentProfileCalls = 0;
    std::optional<CloudKitError::Case> currentProfileFailure;
    tovrani::Milliseconds currentProfileDelay{0};

    ProfileWorld()
    {
        embedded = std::make_shared<platform::EmbeddedCloudDatabase>(
            dir.filePath(QStringLiteral("cloud")), [] { return std::optional<QString>(QStringLiteral("_me")); });
        database = std::make_shared<CountingDatabase>(embedded);
        defaults = std::make_unique<platform::UserDefaults>(QStringLiteral("com.tovrani.Lumaveil"), dir.filePath(QStringLiteral("config")));
        // This cache is shared by the process, so a period kept from an earlier test would be
        // served here instead of this world's own.
        StatsPeriodCache::shared().clear();
        ProfileServices& s = *services;
        // This function and the next share lookUp(), so profileCalls counts both kinds of request
        // together.
        s.profileForUserId = [this](QString userId) { return lookUp(std::move(userId)); };
        s.fetchProfile = [this](QString userId) { return lookUp(std::move(userId)); };
        s.loadCurrentUserProfile = [this]() { return current(); };
        s.loadProfileImage = [this](const UserProfileRecord&) { return avatar; };
        s.heldProfile = [this] { return held; };
        s.activeIdentity = [this] { return identity; };
        s.setDisplayName = [this](QString v) { return edit(QStringLiteral("displayName=") + v); };
        s.setBio = [this](QString v) { return edit(QStringLiteral("bio=") + v); };
        s.setWebsite = [this](QString v) { return edit(QStringLiteral("website=") + v); };
        s.setAvatar = [this](QImage image) { return edit(QStringLiteral("avatar=%1x%2").arg(image.width()).arg(image.height())); };
        s.clearAvatar = [this]() { return edit(QStringLiteral("clearAvatar")); };
        // arg() writes a bool as 1 or 0, so the recorded edit reads "public=1".
        s.setPublic = [this](bool v) { return edit(QStringLiteral("public=%1").arg(v)); };
        s.fetchUserSubmissions = [this]() { return fetchSubmissions(); };
        s.database = [this]() -> std::shared_ptr<platform::CloudDatabase> { return database; };
        s.pushRoute = [this](const BrowserRoute& route) { pushed.push_back(route); };
        s.track = [this](const QString& event) { tracked << event; };
        s.storeProfilePoints = [this](qint64 points) { storedPoints = points; };
        // The services get plain pointers to the defaults and the clock, which stay owned by the
        // world.
        s.defaults = defaults.get();
        s.avatarFolder = dir.filePath(QStringLiteral("cache/Lumaveil/ProfileAvatars"));
        s.clock = &clock;
    }

    // The delay is read when the lookup starts, the failure and the record after the wait. A test
    // can therefore change the answer of a request under way. The id is taken by value because the
    // coroutine outlives the call.
    tovrani::Task<UserProfileRecord> lookUp(QString userId)
    {
        ++profileCalls;
        // The count() check keeps operator[] from adding an empty entry for an unknown id.
        const auto delay = profileDelays.count(userId) ? profileDelays[userId] : tovrani::Milliseconds(0);
        if (delay.count() > 0) {
            auto wait = tovrani::sleep(clock, delay);
            co_await std::move(wait);
        }
        if (profileFailure)
            throw CloudKitError(*profileFailure);
        const auto found = profiles.find(userId);
        if (found == profiles.end())
            throw CloudKitError(CloudKitError::Case::recordNotFound);
        co_return found->second;
    }

    // Like lookUp(), it reads the failure and the held profile after the delay, so both may be
    // changed while a request waits.
    tovrani::Task<UserProfileRecord> current()
    {
        ++currentProfileCalls;
        if (currentProfileDelay.count() > 0) {
            auto wait = tovrani::sleep(clock, currentProfileDelay);
            co_await std::move(wait);
        }
        if (currentProfileFailure)
            throw CloudKitError(*currentProfileFailure);
        if (!held)
            throw CloudKitError(CloudKitError::Case::recordNotFound);
        co_return *held;
    }

    // Records the call as text. The failure is thrown before the append, so edits lists the writes
    // that went through, in order.
    tovrani::Task<> edit(QString call)
    {
        if (!failingEdit.isEmpty() && call.startsWith(failingEdit))
            throw CloudKitError(CloudKitError::Case::networkUnavailable);
        edits << call;
        co_return;
    }

    tovrani::Task<std::vector<SubmissionRecord>> fetchSubmissions()
    {
        if (submissionsFailure)
            throw CloudKitError(*submissionsFailure);
        co_return submissions;
    }

    // Blocks until the record is stored, so consecutive saves keep their order.
    void save(const platform::RecordPtr& record) { tovrani::waitFor(database->save(record)); }

    // `count` lumaveils of `author`, saved oldest first ("<prefix>000" …).
    void publish(const QString& author, int count, const QString& prefix = QStringLiteral("lv"))
    {
        for (int i = 0; i < count; ++i) {
            // The number is padded to three digits: 7 gives lv007, and its thumbnail reference
            // thumb-lv007.
            auto record = platform::makeRecord(
                LumaveilRecord::recordType, platform::RecordID(QStringLiteral("%1%2").arg(prefix).arg(i, 3, 10, QLatin1Char('0'))));
            record->setValue(QStringLiteral("author"), FieldValue(Reference{platform::RecordID(author), Reference::Action::none}));
            record->setValue(QStringLiteral("title"), FieldValue(QStringLiteral("Title %1").arg(i)));
            record->setValue(QStringLiteral("thumbnail"),
                FieldValue(Reference{platform::RecordID(QStringLiteral("thumb-") + record->recordID().recordName), Reference::Action::none}));
            // Saved one by one, so a higher number is always the newer record; the newest first
            // checks depend on it.
            save(record);
        }
    }

    // The record name is fixed, so a world has one period record. Each entry is the library count
    // followed by the likes.
    void savePeriod(const std::map<QString, LumaveilStats>& stats)
    {
        auto record = platform::makeRecord(PeriodStatsRecord::recordType, platform::RecordID(QStringLiteral("period-1")));
        PeriodStatsRecord period(record);
        period.encodeStats(stats);
        save(record);
    }

    // Sets the held profile and the identity together, as an own page needs both. A profile meant
    // to be held must be in the map first; otherwise a default one is made.
    void signInAs(const QString& userId)
    {
        held = profiles.count(userId) ? profiles.at(userId) : makeProfile(userId);
        identity = UserProfileIdentity{QStringLiteral("iCloud.com.tovrani.Lumaveil"), QStringLiteral("test"), userId};
    }
};

} // namespace lumaveil::testing
