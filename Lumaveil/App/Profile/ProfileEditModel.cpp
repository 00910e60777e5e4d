/*
 * Keeps a draft of the editable profile fields apart from the stored record. The begin step fills
 * the draft, the setters and avatar steps change it and emit one shared signal, and the save
 * copies it into locals before writing it out. The file panel and the save are coroutines that can
 * outlive the model, so both hold a QPointer and test it before they touch members again after
 * waiting. Removing an avatar is remembered by a flag, because an empty image alone means that the
 * stored avatar stays as it is.
 */
#include "Lumaveil/App/Profile/ProfileEditModel.h"

#include "LumaveilKit/Cloud/CloudKitError.h"
#include "TovraniCore/Images/ImageHelpers.h"
#include "TovraniCore/Navigation/DialogService.h"
#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/GraphemeText.h"

namespace lumaveil {

ProfileEditModel::ProfileEditModel(std::shared_ptr<ProfileServices> services, QObject* parent) : QObject(parent), m_services(std::move(services)) {}

QString ProfileEditModel::limited(const QString& text, int limit)
{
    // A text of exactly the limit is returned unchanged; with limit 16, a text of 17 clusters
    // loses its last one and no cluster is cut in half.
    return tovrani::graphemeCount(text) > limit ? tovrani::graphemePrefix(text, limit) : text;
}

QString ProfileEditModel::normalizedWebsite(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    if (trimmed.startsWith(QLatin1String("https://")))
        return trimmed;
    if (trimmed.startsWith(QLatin1String("http://")))
        return QStringLiteral("https://") + trimmed.mid(7);
    // This test must come before the next one, which would match "://a.org" too and return it
    // without a scheme.
    if (trimmed.startsWith(QLatin1String("://")))
        return QStringLiteral("https") + trimmed;
    if (trimmed.contains(QLatin1String("://")))
        return trimmed;
    return QStringLiteral("https://") + trimmed;
}

void ProfileEditModel::setEditingProfile(bool editing)
{
    if (m_isEditing == editing)
        return;
    m_isEditing = editing;
    Q_EMIT changed();
}

void ProfileEditModel::setEditDisplayName(const QString& text)
{
    // No early return for an equal value: when a 17th character is typed, the shortened text
    // equals the stored one, yet the signal still tells a bound field to read it back.
    const QString value = limited(text, displayNameLimit);
    m_displayName = value;
    Q_EMIT changed();
}

void ProfileEditModel::setEditBio(const QString& text)
{
    const QString value = limited(text, bioLimit);
    m_bio = value;
    Q_EMIT changed();
}

void ProfileEditModel::setEditWebsite(const QString& text)
{
    if (m_website == text)
        return;
    m_website = text;
    Q_EMIT changed();
}

void ProfileEditModel::setEditIsPublic(bool isPublic)
{
    if (m_isPublic == isPublic)
        return;
    m_isPublic = isPublic;
    Q_EMIT changed();
}

QString ProfileEditModel::displayNameCounter() const
{
    return QStringLiteral("%1/%2").arg(tovrani::graphemeCount(m_displayName)).arg(displayNameLimit);
}

QString ProfileEditModel::bioCounter() const
{
    return QStringLiteral("%1/%2").arg(tovrani::graphemeCount(m_bio)).arg(bioLimit);
}

void ProfileEditModel::begin(const std::optional<UserProfileRecord>& profile, const std::optional<QImage>& avatar)
{
    // Without a profile the sheet still opens, over whatever the draft held before.
    if (profile) {
        // Stored texts are not passed through limited(), so a name of 20 characters shows "20/16"
        // until it is edited.
        m_displayName = profile->displayName().value_or(QString());
        m_bio = profile->bio().value_or(QString());
        m_website = profile->website().value_or(QString());
        m_isPublic = profile->isPublic();
        // A removal left over from an earlier, cancelled edit would otherwise clear the avatar at
        // the next save.
        m_avatarCleared = false;
        m_avatar = avatar;
    }
    m_isEditing = true;
    Q_EMIT changed();
}

void ProfileEditModel::chooseAvatar()
{
    tovrani::spawn(chooseAvatarTask(), QStringLiteral("Avatar choice"));
}

tovrani::Task<> ProfileEditModel::chooseAvatarTask()
{
    QPointer<ProfileEditModel> self(this);
    tovrani::OpenPanelRequest request;
    request.title = QStringLiteral("Select an image for your avatar");
    request.nameFilters = {QStringLiteral("Images (*.png *.jpg *.jpeg *.heic *.heif *.gif *.bmp *.webp *.tif *.tiff)")};
    request.startLocation = QStandardPaths::PicturesLocation;
    auto panel = tovrani::DialogService::shared().runOpenPanel(request);
    const QList<QUrl> chosen = co_await std::move(panel);
    // The model may be gone by the time the panel closes, so self is tested first. No file,
    // several files or a non-local URL leave the avatar as it was.
    if (!self || chosen.size() != 1 || !chosen.first().isLocalFile())
        co_return;
    useAvatarFile(chosen.first().toLocalFile());
}

bool ProfileEditModel::useAvatarFile(const QString& path)
{
    // The largest avatar made from it is 320 pixels square: nothing larger is read.
    const QImage image = tovrani::Images::readFile(path, QSize(320, 320));
    if (image.isNull())
        return false;
    m_avatar = image;
    // Choosing an image after a removal withdraws the removal; save() looks at the flag first and
    // would ignore the image.
    m_avatarCleared = false;
    Q_EMIT changed();
    return true;
}

void ProfileEditModel::removeEditAvatar()
{
    m_avatar.reset();
    m_avatarCleared = true;
    Q_EMIT changed();
}

void ProfileEditModel::cancelEditing()
{
    // Only closes the sheet: the draft stays until begin() is given a profile.
    setEditingProfile(false);
}

void ProfileEditModel::submitWebsite()
{
    setEditWebsite(normalizedWebsite(m_website));
}

void ProfileEditModel::saveProfile()
{
    // This guard is not repeated in save(), so code that awaits save() directly must check
    // isSavingProfile itself.
    if (m_isSaving)
        return;
    tovrani::spawn(save(), QStringLiteral("Profile save"));
}

tovrani::Task<> ProfileEditModel::save()
{
    QPointer<ProfileEditModel> self(this);
    std::function<void()> endWork = beginWork ? beginWork() : std::function<void()>();
    m_isSaving = true;
    Q_EMIT changed();
    // Everything is copied before the first wait, so edits made during the save do not mix into it
    // and the writes go on if the model is destroyed.
    const QString displayName = m_displayName;
    const QString bio = m_bio;
    const QString website = normalizedWebsite(m_website);
    const bool cleared = m_avatarCleared;
    const std::optional<QImage> avatar = m_avatar;
    const bool isPublic = m_isPublic;
    const std::shared_ptr<ProfileServices> services = m_services;
    bool saved = false;
    try {
        // Checked together before the first write, so an incomplete set of services changes
        // nothing.
        if (!services->setDisplayName || !services->setBio || !services->setWebsite || !services->setAvatar || !services->clearAvatar
            || !services->setPublic)
            throw CloudKitError(CloudKitError::Case::accountNotAvailable);
        // Each write waits for the one before, and finished writes are not rolled back: if the
        // website fails, name and bio are already stored while avatar and visibility are
        // untouched.
        auto name = services->setDisplayName(displayName);
        co_await std::move(name);
        auto bioWrite = services->setBio(bio);
        co_await std::move(bioWrite);
        auto websiteWrite = services->setWebsite(website);
        co_await std::move(websiteWrite);
        // With neither a removal nor an image, the stored avatar is not written at all.
        if (cleared) {
            auto clear = services->clearAvatar();
            co_await std::move(clear);
        } else if (avatar) {
            auto upload = services->setAvatar(*avatar);
            co_await std::move(upload);
        }
        auto visibility = services->setPublic(isPublic);
        co_await std::move(visibility);
        saved = true;
    } catch (const std::exception& error) {
        tovrani::logError(QStringLiteral("Failed to save profile: ") + describeError(error));
    }
    // Uses the local services pointer, so a finished save is reported even when the model no
    // longer exists.
    if (saved && services->track)
        services->track(QStringLiteral("profile_edited"));
    if (self) {
        m_isSaving = false;
        if (saved)
            m_isEditing = false;
        Q_EMIT changed();
        if (saved && onSaved)
            onSaved();
    }
    // Outside the self test and after the catch, so the work begun above also ends after a failure
    // or the loss of the model.
    if (endWork)
        endWork();
}

} // namespace lumaveil
