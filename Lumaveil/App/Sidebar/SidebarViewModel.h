#pragma once
// The main window's sidebar: the page entries with the highlighted base route, the update badge, and the
// Profile entry, which opens the user's own profile through its ProfileNavigationModel. It owns no data;
// the navigation context is renewed on every route change and page click, which abandons a profile open
// still running. The Profile entry shows the signed-in user's small avatar once the held profile has
// one that reads, else the placeholder.
#include "Lumaveil/App/Profile/ProfileNavigationModel.h"
#include "Lumaveil/App/Sidebar/ProfileTier.h"
#include "TovraniFoundation/Publisher.h"

#include <QImage>
#include <QObject>
#include <QUuid>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace tovrani {
class Updater;
}

namespace lumaveil {

class Router;

class SidebarViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList topEntries READ topEntries NOTIFY entriesChanged)
    Q_PROPERTY(QVariantList bottomEntries READ bottomEntries NOTIFY entriesChanged)
    Q_PROPERTY(QStringList topRouteIDs READ topRouteIDs CONSTANT)
    Q_PROPERTY(QStringList bottomRouteIDs READ bottomRouteIDs CONSTANT)
    Q_PROPERTY(QString selectedRouteID READ selectedRouteID NOTIFY entriesChanged)
    Q_PROPERTY(bool profileSelected READ profileSelected NOTIFY entriesChanged)
    Q_PROPERTY(bool updateVisible READ updateVisible NOTIFY updateChanged)
    Q_PROPERTY(QString updateTitle READ updateTitle NOTIFY updateChanged)
    Q_PROPERTY(ProfileNavigationModel* profileNavigation READ profileNavigation CONSTANT)
    Q_PROPERTY(int tier READ tierValue NOTIFY tierChanged)
    Q_PROPERTY(QVariantList ringColors READ ringColors NOTIFY tierChanged)
    Q_PROPERTY(QString navigationContext READ navigationContextText NOTIFY navigationContextChanged)
    Q_PROPERTY(QImage avatarImage READ avatarImageValue NOTIFY avatarChanged)
    Q_PROPERTY(bool hasAvatar READ hasAvatar NOTIFY avatarChanged)

public:
    struct Services {
        Router* router = nullptr;
        tovrani::Updater* updater = nullptr;
        // What the Profile entry opens the signed-in user's profile with (held profile, identity, lookup).
        std::shared_ptr<ProfileServices> profile;
        // The user's points now, and their changes.
        std::function<qint64()> profilePoints;
        tovrani::Publisher<qint64> profilePointsChanges;
        // The profile the manager holds, now and at each change (none: signed out or not loaded yet).
        tovrani::Publisher<std::optional<UserProfileRecord>> heldProfile;
        // The record's small avatar; none when it has none or its file does not read.
        std::function<std::optional<QImage>(const UserProfileRecord&)> loadAvatarImage;
    };

    // Over AppServices::shared() (QML).
    explicit SidebarViewModel(QObject* parent = nullptr);
    SidebarViewModel(Services services, std::optional<QUuid> initialContext, QObject* parent = nullptr);
    ~SidebarViewModel() override;

    QStringList topRouteIDs() const;
    QStringList bottomRouteIDs() const;
    // The entry of the base route; empty when it has none.
    QString selectedRouteID() const;
    Q_INVOKABLE QString titleFor(const QString& routeID) const;
    Q_INVOKABLE QString symbolFor(const QString& routeID) const;
    QVariantList topEntries() const;
    QVariantList bottomEntries() const;
    bool profileSelected() const;
    bool updateVisible() const;
    QString updateTitle() const;
    // The Profile entry's opening state, error and alert; its navigation id is the sidebar's context.
    ProfileNavigationModel* profileNavigation() const { return m_profileNavigation; }
    ProfileTier tier() const { return profileTier(m_points); }
    int tierValue() const { return int(tier()); }
    QVariantList ringColors() const;
    const QUuid& navigationContext() const { return m_context; }
    QString navigationContextText() const { return m_context.toString(QUuid::WithoutBraces); }
    const std::optional<QImage>& avatarImage() const { return m_avatar; }
    QImage avatarImageValue() const { return m_avatar.value_or(QImage()); }
    bool hasAvatar() const { return m_avatar.has_value(); }

    // A page entry ("discover", "browse", "editor", "playlists", "library", "feedback", "settings").
    Q_INVOKABLE void activate(const QString& routeID);
    Q_INVOKABLE void openProfile();
    Q_INVOKABLE void openUpdate();

Q_SIGNALS:
    void entriesChanged();
    void updateChanged();
    void tierChanged();
    void navigationContextChanged();
    void avatarChanged();

private:
    void setUp();
    void renewContext();
    QVariantMap entry(const QString& routeID) const;
    void loadAvatar(const std::optional<UserProfileRecord>& profile);

    Services m_services;
    QUuid m_context;
    ProfileNavigationModel* m_profileNavigation = nullptr;
    qint64 m_points = 0;
    std::optional<QImage> m_avatar;
    // What the shown avatar was read from: the record and its avatar file as it was then.
    std::optional<QString> m_avatarSource;
    std::vector<tovrani::Cancellable> m_subscriptions;
    std::vector<QMetaObject::Connection> m_connections;
};

} // namespace lumaveil
