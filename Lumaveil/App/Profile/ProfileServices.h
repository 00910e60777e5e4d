#pragma once
// What the profile pages use of the application: the profile and submission services, the public
// database, the router, analytics and the stores of the profile cache. The live form wraps
// AppServices::shared(); tests install their own.
#include "Lumaveil/App/Routing/BrowserRoute.h"
#include "LumaveilKit/Profile/UserProfileIdentity.h"
#include "LumaveilKit/Records/UserRecords.h"
#include "Platform/Cloud/CloudDatabase.h"
#include "TovraniFoundation/Concurrency/Clock.h"
#include "TovraniFoundation/Concurrency/Task.h"

#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
class UserDefaults;
}

namespace lumaveil {

struct ProfileServices {
    // ProfileManager's lookups: profile(forUserId:), fetchProfile(userId:), loadCurrentUserProfile().
    std::function<tovrani::Task<UserProfileRecord>(QString userId)> profileForUserId;
    std::function<tovrani::Task<UserProfileRecord>(QString userId)> fetchProfile;
    std::function<tovrani::Task<UserProfileRecord>()> loadCurrentUserProfile;
    // The record's large avatar; none when absent or unreadable.
    std::function<std::optional<QImage>(const UserProfileRecord&)> loadProfileImage;
    // The manager's held profile and the signed-in identity.
    std::function<std::optional<UserProfileRecord>()> heldProfile;
    std::function<std::optional<UserProfileIdentity>()> activeIdentity;

    // The signed-in user's edits.
    std::function<tovrani::Task<>(QString)> setDisplayName;
    std::function<tovrani::Task<>(QString)> setBio;
    std::function<tovrani::Task<>(QString)> setWebsite;
    std::function<tovrani::Task<>(QImage)> setAvatar;
    std::function<tovrani::Task<>()> clearAvatar;
    std::function<tovrani::Task<>(bool)> setPublic;

    // Every submission of the signed-in user, newest first.
    std::function<tovrani::Task<std::vector<SubmissionRecord>>()> fetchUserSubmissions;
    // The public database.
    std::function<std::shared_ptr<platform::CloudDatabase>()> database;

    // Pushes a page on the main window's stack (the router reports the page view).
    std::function<void(const BrowserRoute&)> pushRoute;
    std::function<void(const QString& event)> track;
    // The points of the signed-in user, for the sidebar.
    std::function<void(qint64)> storeProfilePoints;

    // The standard suite of the snapshots and the folder of the avatar files.
    platform::UserDefaults* defaults = nullptr;
    QString avatarFolder;
    tovrani::Clock* clock = &tovrani::Clock::system();

    // The installed services, else the live ones over AppServices::shared() once it exists (before, an
    // empty set: lookups fail with accountNotAvailable and nothing is stored).
    static std::shared_ptr<ProfileServices> current();
    static std::shared_ptr<ProfileServices> live();
    // Tests: replaces what current() gives; nullptr restores the live services.
    static void install(std::shared_ptr<ProfileServices> services);

    // $XDG_CACHE_HOME/Lumaveil/ProfileAvatars.
    static QString defaultAvatarFolder();
};

} // namespace lumaveil
