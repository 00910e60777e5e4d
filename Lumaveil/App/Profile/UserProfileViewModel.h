#pragma once
// The community profile page of one user: the cached snapshot shown at once, the fetched profile, its
// avatar, statistics and grids, the compact header past 120 points of scrolling, the tabs and the
// edit sheet. Only the newest load is applied. A page whose view went away (detach()) lives on until
// its loads and the sources' page requests have ended, then deletes itself. Main thread only.
#include "Lumaveil/App/Profile/ProfileCache.h"
#include "Lumaveil/App/Profile/ProfileDataSources.h"
#include "Lumaveil/App/Profile/ProfileEditModel.h"
#include "Lumaveil/App/Profile/ProfileServices.h"
#include "Lumaveil/App/Profile/ProfileStats.h"
#include "Lumaveil/App/Sidebar/ProfileTier.h"

#include <QImage>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace lumaveil {

class BrowserDestination;

class UserProfileViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by ProfilePages.make")
    Q_PROPERTY(QString userId READ userId CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isLoadingStats READ isLoadingStats NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(bool hasProfile READ hasProfile NOTIFY changed)
    Q_PROPERTY(bool isPublicProfile READ isPublicProfile NOTIFY changed)
    Q_PROPERTY(QString headerDisplayName READ headerDisplayName NOTIFY changed)
    Q_PROPERTY(QString bio READ shownBio NOTIFY changed)
    Q_PROPERTY(bool showsCompactHeader READ showsCompactHeader NOTIFY changed)
    Q_PROPERTY(QImage avatarImage READ avatarImageValue NOTIFY changed)
    Q_PROPERTY(bool hasAvatar READ hasAvatar NOTIFY changed)
    Q_PROPERTY(qint64 points READ points NOTIFY changed)
    Q_PROPERTY(qint64 displayPoints READ displayPoints NOTIFY changed)
    Q_PROPERTY(qint64 displayLikes READ displayLikes NOTIFY changed)
    Q_PROPERTY(qint64 displayDownloads READ displayDownloads NOTIFY changed)
    Q_PROPERTY(qint64 displayLibraryCount READ displayLibraryCount NOTIFY changed)
    Q_PROPERTY(qint64 displayFavoritesCount READ displayFavoritesCount NOTIFY changed)
    Q_PROPERTY(qint64 submissionCount READ submissionCount NOTIFY changed)
    // True when the last change of the display values should count up (a load), false for a restore.
    Q_PROPERTY(bool countsUp READ countsUp NOTIFY changed)
    Q_PROPERTY(QString pointsText READ pointsText NOTIFY changed)
    Q_PROPERTY(QStringList statValues READ statValues NOTIFY changed)
    Q_PROPERTY(int tier READ tierValue NOTIFY changed)
    Q_PROPERTY(QString tierName READ currentTierName NOTIFY changed)
    Q_PROPERTY(QVariantList badgeColors READ badgeColorList NOTIFY changed)
    Q_PROPERTY(QVariantList auroraColors READ auroraColorList NOTIFY changed)
    Q_PROPERTY(QVariantList ringColors READ ringColorList NOTIFY changed)
    Q_PROPERTY(QVariantList tierRows READ tierRows CONSTANT)
    Q_PROPERTY(bool showPointsInfoFromTier READ showPointsInfoFromTier WRITE setShowPointsInfoFromTier NOTIFY changed)
    Q_PROPERTY(bool showPointsInfoFromButton READ showPointsInfoFromButton WRITE setShowPointsInfoFromButton NOTIFY changed)
    Q_PROPERTY(QString selectedTab READ selectedTab WRITE setSelectedTab NOTIFY changed)
    Q_PROPERTY(QStringList availableTabs READ availableTabs NOTIFY changed)
    Q_PROPERTY(bool isOwnProfile READ isOwnProfile NOTIFY changed)
    // The Submissions tab's empty state: the user's own page with submissions not yet published says so.
    Q_PROPERTY(QString submissionsEmptyTitle READ submissionsEmptyTitle NOTIFY changed)
    Q_PROPERTY(QString submissionsEmptyMessage READ submissionsEmptyMessage NOTIFY changed)
    Q_PROPERTY(bool showToolbarProfile READ showToolbarProfile NOTIFY changed)
    Q_PROPERTY(int layout READ layout WRITE setLayout NOTIFY changed)
    Q_PROPERTY(lumaveil::UserProfileDataSource* dataSource READ dataSource CONSTANT)
    Q_PROPERTY(lumaveil::UserFavoritesDataSource* favoritesDataSource READ favoritesDataSource CONSTANT)
    Q_PROPERTY(lumaveil::UserUploadsDataSource* uploadsDataSource READ uploadsDataSource CONSTANT)
    Q_PROPERTY(lumaveil::ProfileEditModel* editor READ editor CONSTANT)

public:
    UserProfileViewModel(QString userId, std::shared_ptr<ProfileServices> services, QObject* parent = nullptr);
    ~UserProfileViewModel() override;

    const QString& userId() const { return m_userId; }
    bool isLoading() const { return m_isLoading; }
    bool isLoadingStats() const { return m_isLoadingStats; }
    const std::optional<QString>& error() const { return m_error; }
    QString errorText() const { return m_error.value_or(QString()); }
    bool hasError() const { return !m_isLoading && m_error.has_value(); }
    const std::optional<UserProfileRecord>& profile() const { return m_profile; }
    bool hasProfile() const { return m_profile.has_value(); }
    bool isPublicProfile() const { return m_profile && m_profile->isPublic(); }
    QString headerDisplayName() const;
    QString shownBio() const;
    bool showsCompactHeader() const;
    const std::optional<QImage>& avatarImage() const { return m_avatarImage; }
    QImage avatarImageValue() const { return m_avatarImage.value_or(QImage()); }
    bool hasAvatar() const { return m_avatarImage.has_value(); }

    qint64 points() const { return m_totals.points; }
    const ProfileTotals& totals() const { return m_totals; }
    const ProfileTotals& displayTotals() const { return m_display; }
    qint64 displayPoints() const { return m_display.points; }
    qint64 displayLikes() const { return m_display.likes; }
    qint64 displayDownloads() const { return m_display.downloads; }
    qint64 displayLibraryCount() const { return m_display.libraryCount; }
    qint64 displayFavoritesCount() const { return m_display.favoritesCount; }
    qint64 submissionCount() const { return m_profile ? m_profile->submissionCount() : 0; }
    bool countsUp() const { return m_countsUp; }
    // The number above "Points" and the five counters (Uploads, Downloads, Likes, Library, Favorites):
    // plain digits for a public profile, "-" otherwise; empty while the statistics of a public one load.
    QString pointsText() const;
    QStringList statValues() const;

    ProfileTier currentTier() const { return profileTier(m_totals.points); }
    int tierValue() const { return int(currentTier()); }
    QString currentTierName() const { return tierName(currentTier()); }
    QVariantList badgeColorList() const;
    QVariantList auroraColorList() const;
    QVariantList ringColorList() const;
    // The rows of the points explanation: name, range and colours of each tier.
    QVariantList tierRows() const;

    bool showPointsInfoFromTier() const { return m_showPointsInfoFromTier; }
    void setShowPointsInfoFromTier(bool shown);
    bool showPointsInfoFromButton() const { return m_showPointsInfoFromButton; }
    void setShowPointsInfoFromButton(bool shown);
    Q_INVOKABLE void toggleTierPointsInfo();
    Q_INVOKABLE void toggleButtonPointsInfo();

    // "Submissions", "Favorites", "My Uploads".
    QString selectedTab() const { return m_selectedTab; }
    void setSelectedTab(const QString& tab);
    QStringList availableTabs() const;
    // The held profile and the signed-in identity are both this page's user.
    bool isOwnProfile() const;
    QString submissionsEmptyTitle() const;
    QString submissionsEmptyMessage() const;
    bool showToolbarProfile() const { return m_showToolbarProfile; }
    int layout() const { return m_layout; }
    void setLayout(int layout);

    UserProfileDataSource* dataSource() const { return m_dataSource; }
    UserFavoritesDataSource* favoritesDataSource() const { return m_favoritesDataSource; }
    UserUploadsDataSource* uploadsDataSource() const { return m_uploadsDataSource; }
    ProfileEditModel* editor() const { return m_editor; }
    const ProfileCacheStore& cache() const { return m_cache; }

    // The appearance step: the cached state when no profile is held yet, then a new load.
    Q_INVOKABLE void loadProfile();
    Q_INVOKABLE void handleScrollOffset(double offset);
    Q_INVOKABLE void openLumaveilDetail(const QString& recordName);
    Q_INVOKABLE void beginEditing();
    // The Favorites and My Uploads grids came into view.
    Q_INVOKABLE void favoritesAppeared();
    Q_INVOKABLE void uploadsAppeared();
    // The view went away: the model deletes itself once nothing of it runs any more.
    Q_INVOKABLE void detach();

    // Loads under way (tests wait for 0).
    int loadsInFlight() const { return m_tasksInFlight; }

Q_SIGNALS:
    void changed();
    void loadFinished();

private:
    struct InFlight;
    tovrani::Task<> loadRemoteProfile(std::uint64_t generation);
    tovrani::Task<bool> calculateStats(UserProfileRecord profile, std::uint64_t generation);
    tovrani::Task<> loadFavorites(std::optional<ReferenceList> favorites);
    tovrani::Task<> loadUploads();
    void applyLoadFailure(const QString& description);
    void finishPublicLoad(const UserProfileRecord& profile, bool statsLoaded);
    CachedProfileData snapshot(const UserProfileRecord& profile, const ProfileTotals& totals) const;
    void deleteWhenIdle();

    QString m_userId;
    std::shared_ptr<ProfileServices> m_services;
    ProfileCacheStore m_cache;
    std::optional<UserProfileRecord> m_profile;
    std::optional<QImage> m_avatarImage;
    bool m_isLoading = true;
    bool m_isLoadingStats = true;
    std::optional<QString> m_error;
    ProfileTotals m_totals;
    ProfileTotals m_display;
    bool m_countsUp = false;
    bool m_showPointsInfoFromTier = false;
    bool m_showPointsInfoFromButton = false;
    QString m_selectedTab = QStringLiteral("Submissions");
    bool m_showToolbarProfile = false;
    int m_layout = 0;
    std::uint64_t m_loadGeneration = 0;
    int m_tasksInFlight = 0;
    bool m_detached = false;
    UserProfileDataSource* m_dataSource;
    UserFavoritesDataSource* m_favoritesDataSource;
    UserUploadsDataSource* m_uploadsDataSource;
    ProfileEditModel* m_editor;
};

// Makes the page models for QML and reads a route's user id.
class ProfilePages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    // A page model over ProfileServices::current(), owned by C++ (the view calls detach() when it goes).
    Q_INVOKABLE lumaveil::UserProfileViewModel* make(const QString& userId);
    Q_INVOKABLE QString userIdOf(lumaveil::BrowserDestination* destination) const;
};

} // namespace lumaveil
