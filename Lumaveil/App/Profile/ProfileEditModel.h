#pragma once
// The edit sheet of the signed-in user's profile: display name (16 characters), bio (48), website,
// avatar and visibility, saved one after another through the profile service. Characters are grapheme
// clusters. A failed step stops the save and leaves the sheet open. Main thread only.
#include "Lumaveil/App/Profile/ProfileServices.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace lumaveil {

class ProfileEditModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the profile page")
    Q_PROPERTY(bool isEditingProfile READ isEditingProfile WRITE setEditingProfile NOTIFY changed)
    Q_PROPERTY(QString editDisplayName READ editDisplayName WRITE setEditDisplayName NOTIFY changed)
    Q_PROPERTY(QString editBio READ editBio WRITE setEditBio NOTIFY changed)
    Q_PROPERTY(QString editWebsite READ editWebsite WRITE setEditWebsite NOTIFY changed)
    Q_PROPERTY(bool editIsPublic READ editIsPublic WRITE setEditIsPublic NOTIFY changed)
    Q_PROPERTY(bool hasEditAvatar READ hasEditAvatar NOTIFY changed)
    Q_PROPERTY(QImage editAvatarImage READ editAvatarImageValue NOTIFY changed)
    Q_PROPERTY(bool editAvatarCleared READ editAvatarCleared NOTIFY changed)
    Q_PROPERTY(bool isSavingProfile READ isSavingProfile NOTIFY changed)
    Q_PROPERTY(QString displayNameCounter READ displayNameCounter NOTIFY changed)
    Q_PROPERTY(QString bioCounter READ bioCounter NOTIFY changed)

public:
    static constexpr int displayNameLimit = 16;
    static constexpr int bioLimit = 48;

    ProfileEditModel(std::shared_ptr<ProfileServices> services, QObject* parent = nullptr);

    bool isEditingProfile() const { return m_isEditing; }
    void setEditingProfile(bool editing);
    QString editDisplayName() const { return m_displayName; }
    void setEditDisplayName(const QString& text);
    QString editBio() const { return m_bio; }
    void setEditBio(const QString& text);
    QString editWebsite() const { return m_website; }
    void setEditWebsite(const QString& text);
    bool editIsPublic() const { return m_isPublic; }
    void setEditIsPublic(bool isPublic);
    bool hasEditAvatar() const { return m_avatar.has_value(); }
    const std::optional<QImage>& editAvatarImage() const { return m_avatar; }
    QImage editAvatarImageValue() const { return m_avatar.value_or(QImage()); }
    bool editAvatarCleared() const { return m_avatarCleared; }
    bool isSavingProfile() const { return m_isSaving; }
    // "5/16", "0/48".
    QString displayNameCounter() const;
    QString bioCounter() const;

    // Copies a loaded profile into the sheet (texts empty when absent) and opens it.
    void begin(const std::optional<UserProfileRecord>& profile, const std::optional<QImage>& avatar);
    Q_INVOKABLE void chooseAvatar();
    // The chosen image file (HEIC through libheif); false when it does not load as an image.
    bool useAvatarFile(const QString& path);
    Q_INVOKABLE void removeEditAvatar();
    Q_INVOKABLE void cancelEditing();
    Q_INVOKABLE void submitWebsite();
    Q_INVOKABLE void saveProfile();
    // The running save, for callers that await it.
    tovrani::Task<> save();

    // Trimmed; empty stays empty; "https://" kept; a leading "http://" becomes "https://"; "://…" gets
    // "https" in front; another scheme is kept; anything else gets "https://" in front.
    static QString normalizedWebsite(const QString& text);
    static QString limited(const QString& text, int limit);

    // Run after a successful save (the page reloads).
    std::function<void()> onSaved;
    // Counts the save as work of the page while it runs.
    std::function<std::function<void()>()> beginWork;

Q_SIGNALS:
    void changed();

private:
    tovrani::Task<> chooseAvatarTask();

    std::shared_ptr<ProfileServices> m_services;
    bool m_isEditing = false;
    QString m_displayName;
    QString m_bio;
    QString m_website;
    bool m_isPublic = true;
    std::optional<QImage> m_avatar;
    bool m_avatarCleared = false;
    bool m_isSaving = false;
};

} // namespace lumaveil
