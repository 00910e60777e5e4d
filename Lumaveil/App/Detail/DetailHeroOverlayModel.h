#pragma once
// The overlay of one detail hero page: title, description, the facts line, the author chip and the
// action row's link. It shows the page's copy of the record at once, swaps in the full record when the
// refresh brings it, and loads the author's public profile and avatar while it is shown. Main thread only.
#include "Lumaveil/App/Detail/DetailServices.h"
#include "Lumaveil/App/Detail/LumaveilDetailModel.h"
#include "LumaveilKit/Records/LumaveilRecord.h"
#include "LumaveilKit/Records/UserRecords.h"
#include "TovraniFoundation/Concurrency/CancellationToken.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace lumaveil {

class DetailHeroOverlayModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LumaveilDetailModel* page READ page WRITE setPage NOTIFY recordChanged)
    Q_PROPERTY(QString lumaveilId READ lumaveilId WRITE setLumaveilId NOTIFY recordChanged)
    Q_PROPERTY(bool hasRecord READ hasRecord NOTIFY recordChanged)
    // The displayed record's name and version (the buttons follow the fresh record).
    Q_PROPERTY(QString recordName READ recordName NOTIFY recordChanged)
    Q_PROPERTY(qint64 version READ version NOTIFY recordChanged)
    Q_PROPERTY(QString title READ title NOTIFY recordChanged)
    Q_PROPERTY(QString details READ details NOTIFY recordChanged)
    Q_PROPERTY(QString metadataText READ metadataText NOTIFY recordChanged)
    Q_PROPERTY(bool hasAuthor READ hasAuthor NOTIFY recordChanged)
    Q_PROPERTY(bool showsLink READ showsLink NOTIFY recordChanged)
    Q_PROPERTY(QString linkTitle READ linkTitle NOTIFY recordChanged)
    // "loading", "loaded" or "unavailable".
    Q_PROPERTY(QString authorLoadState READ authorLoadStateName NOTIFY authorChanged)
    Q_PROPERTY(bool showsAuthorChip READ showsAuthorChip NOTIFY authorChanged)
    Q_PROPERTY(QString authorName READ authorName NOTIFY authorChanged)
    // A data URL of the avatar when it is shown; empty for the placeholder image.
    Q_PROPERTY(QString authorAvatarUrl READ authorAvatarUrl NOTIFY authorChanged)

public:
    enum class AuthorLoadState { loading, loaded, unavailable };

    explicit DetailHeroOverlayModel(QObject* parent = nullptr);
    DetailHeroOverlayModel(LumaveilRecord lumaveil, DetailServices services, QObject* parent = nullptr);
    ~DetailHeroOverlayModel() override;

    LumaveilDetailModel* page() const { return m_page; }
    void setPage(LumaveilDetailModel* page);
    const QString& lumaveilId() const { return m_lumaveilId; }
    void setLumaveilId(const QString& id);

    bool hasRecord() const { return m_lumaveil.has_value(); }
    // The fresh record when the refresh brought one, else the page's copy.
    std::optional<LumaveilRecord> displayedLumaveil() const;
    const std::optional<LumaveilRecord>& freshLumaveil() const { return m_freshLumaveil; }
    QString recordName() const;
    qint64 version() const;
    // "Untitled" without one.
    QString title() const;
    QString details() const;
    QStringList metadataItems() const;
    QString metadataText() const { return metadataItems().join(QStringLiteral(" · ")); }
    bool hasAuthor() const;
    // The trimmed link when it is a web address with a host that the link opener hands to the desktop.
    std::optional<QUrl> linkURL() const;
    bool showsLink() const { return linkURL().has_value(); }
    // "Link" without one.
    QString linkTitle() const;

    AuthorLoadState authorLoadState() const { return m_authorLoadState; }
    QString authorLoadStateName() const;
    const std::optional<UserProfileRecord>& authorProfile() const { return m_authorProfile; }
    bool hasAuthorAvatar() const { return m_authorAvatar.has_value(); }
    bool showsAuthorChip() const { return m_authorLoadState == AuthorLoadState::loaded && m_authorProfile.has_value(); }
    // The public display name, else "Lumaveil User".
    QString authorName() const;
    // The avatar is shown only for a public profile whose avatar loaded.
    bool showsAuthorAvatar() const;
    QString authorAvatarUrl() const;

    // The overlay came on screen: the author and the full record load (again); it left: both stop.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void disappear();
    Q_INVOKABLE void openLink();
    Q_INVOKABLE void openAuthorProfile();

    // The facts of a record: the resolution (with its tier), the file size and the duration, each when known.
    static QStringList metadataItems(const LumaveilRecord& record);
    static QString resolutionLabel(LumaveilResolution resolution);

Q_SIGNALS:
    void recordChanged();
    void authorChanged();
    // A load task ended without being cancelled (tests).
    void authorLoadFinished();
    void refreshFinished();

private:
    void resolveRecord();
    void stopTasks();
    static tovrani::Task<> loadAuthor(
        QPointer<DetailHeroOverlayModel> self, DetailServices services, LumaveilRecord lumaveil, tovrani::CancellationToken token);
    static tovrani::Task<> refreshFullRecord(
        QPointer<DetailHeroOverlayModel> self, DetailServices services, platform::RecordID id, tovrani::CancellationToken token);
    void setAuthorLoadState(AuthorLoadState state);

    DetailServices m_services;
    QPointer<LumaveilDetailModel> m_page;
    QString m_lumaveilId;
    std::optional<LumaveilRecord> m_lumaveil;
    std::optional<LumaveilRecord> m_freshLumaveil;
    std::optional<UserProfileRecord> m_authorProfile;
    std::optional<QImage> m_authorAvatar;
    AuthorLoadState m_authorLoadState = AuthorLoadState::loading;
    std::optional<tovrani::CancellationToken> m_authorTask;
    std::optional<tovrani::CancellationToken> m_refreshTask;
};

} // namespace lumaveil
