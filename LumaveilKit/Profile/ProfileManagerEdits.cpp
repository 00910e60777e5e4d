/*
 * Turns edits of the user's profile into ProfileMutation values and hands them to mutateProfile,
 * then waits for the write, so its errors reach the caller. Input that can be refused or
 * normalised here, such as a website, an avatar or an empty bio, is dealt with before the mutation
 * is made. setFavorite does more than the others: it changes the published favourites and notes
 * the change in the outbox before the write, then settles both by the outcome. The lookups read
 * through loadProfile for the active user and straight from the store for other users. Code after
 * an await checks the identity again or works on a copy, because the account can change in
 * between.
 */
#include "LumaveilKit/Profile/ProfileManager.h"

#include "LumaveilKit/Cloud/CloudKitError.h"
#include "LumaveilKit/Profile/LiveUserProfileCloudStore.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>

#include <algorithm>

namespace lumaveil {

namespace {

// Aspect fill into a square of `side` pixels, centred: what sticks out is cut equally on both sides.
QImage squareAvatar(const QImage& source, int side)
{
    // A null result is passed on by jpegData as empty bytes, which setAvatar reports as an error.
    if (source.isNull() || source.width() <= 0 || source.height() <= 0)
        return {};
    QImage canvas(side, side, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    // The larger ratio makes the shorter side fit exactly and the longer one overflow. A 400 x 200
    // image for side 64 gives max(0.16, 0.32) = 0.32, so it is drawn 128 x 64 from x = -32 and
    // loses 32 pixels left and right.
    const double scale = std::max(double(side) / source.width(), double(side) / source.height());
    const double width = source.width() * scale;
    const double height = source.height() * scale;
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRectF((side - width) / 2.0, (side - height) / 2.0, width, height), source);
    painter.end();
    return canvas;
}

// Empty bytes stand for every failure, be it a null image or an encoder error, so callers test
// isEmpty() and get no reason.
QByteArray jpegData(const QImage& image, int quality)
{
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(quality);
    if (!writer.write(image))
        return {};
    return bytes;
}

// Created exclusively: an existing file is never written through.
void writeNewFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw tovrani::Error(QStringLiteral("Could not create %1: %2").arg(path, file.errorString()));
    // QFile buffers its writes, so a full disk may show up only at the flush; without that check a
    // cut-off file could pass as written.
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw tovrani::Error(QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
}

// Gives nullopt at whichever step fails: no record, no such field, a field of another type, an
// empty path, an unreadable file or data that does not decode. Callers cannot tell a missing
// picture from a broken one.
std::optional<QImage> imageFromAsset(const UserProfileRecord& profile, const QString& key)
{
    if (!profile.record())
        return std::nullopt;
    const FieldValue* value = profile.record()->value(key);
    const auto* asset = value ? value->get<CloudAsset>() : nullptr;
    if (!asset || asset->fileURL.isEmpty())
        return std::nullopt;
    QFile file(asset->fileURL);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImage image;
    if (!image.loadFromData(file.readAll()) || image.isNull())
        return std::nullopt;
    return image;
}

} // namespace

// Shows the change at once and confirms it afterwards. There are three outcomes: the write
// succeeds and the pending entry is cleared; the write fails but the entry is stored, so the
// change stays visible and the write's error is rethrown; or neither worked, and the list is put
// back with FavoriteNotSavedError.
tovrani::Task<> ProfileManager::setFavorite(QString lumaveilID, bool present)
{
    // Checked before anything is touched, so without an active identity neither the list nor the
    // outbox changes.
    if (!m_activeIdentity)
        throw CloudKitError(CloudKitError::Case::accountNotAvailable);
    // A copy, since m_activeIdentity may be replaced during the await; the pending entry must be
    // cleared for the same identity it was set for.
    const UserProfileIdentity identity = *m_activeIdentity;
    QStringList shown = favorites.value();
    if (present) {
        if (!shown.contains(lumaveilID))
            shown << lumaveilID;
    } else {
        shown.removeAll(lumaveilID);
    }
    // Taken before the new list is published, as a failed removal needs the old position.
    const QStringList before = favorites.value();
    favorites = shown;
    const bool isPendingStored = m_outbox->setPendingFavorite(lumaveilID, present, identity);
    std::exception_ptr failure;
    try {
        auto write = mutateProfile(identity, ProfileMutation::setFavorite(lumaveilID, present));
        co_await std::move(write);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && !isPendingStored) {
        // Neither the profile nor the outbox holds the change, so no later sync can finish it.
        m_outbox->clearPendingFavorite(lumaveilID, present, identity);
        // Starts from the current list and not from `before`, so changes to other favourites made
        // during the await survive. With A, B, C and a failed removal of B, the list is now A, C
        // and B returns at index 1. If the list has become shorter than the old index, the minimum
        // puts B at the end.
        QStringList restored = favorites.value();
        restored.removeAll(lumaveilID);
        if (!present && before.contains(lumaveilID))
            restored.insert(std::min(qsizetype(before.indexOf(lumaveilID)), restored.size()), lumaveilID);
        favorites = restored;
        throw FavoriteNotSavedError(describeError(failure));
    }
    // The outbox still holds the change here, so neither the list nor the pending entry is undone.
    if (failure)
        std::rethrow_exception(failure);
    m_outbox->clearPendingFavorite(lumaveilID, present, identity);
}

// The direction is fixed from the published list at the time of the call, which includes
// favourites whose write has not finished. It must be read before the identifier is moved away.
tovrani::Task<> ProfileManager::toggleFavorite(QString lumaveilID)
{
    const bool present = !favorites.value().contains(lumaveilID);
    return setFavorite(std::move(lumaveilID), present);
}

tovrani::Task<> ProfileManager::addFavorite(QString lumaveilID)
{
    return setFavorite(std::move(lumaveilID), true);
}

tovrani::Task<> ProfileManager::removeFavorite(QString lumaveilID)
{
    return setFavorite(std::move(lumaveilID), false);
}

// `toOffset` counts positions in the original list, before anything is taken out. Moving {0} to 3
// in A, B, C, D gives before = B, C, moved = A and after = D, so B, C, A, D. Moved elements keep
// their relative order, an offset outside the list is ignored, and a `toOffset` of list.size() or
// more moves to the end.
QStringList ProfileManager::movedElements(const QStringList& list, const std::set<int>& fromOffsets, int toOffset)
{
    QStringList moved;
    QStringList before;
    QStringList after;
    for (int i = 0; i < list.size(); ++i) {
        if (fromOffsets.contains(i))
            moved << list[i];
        else if (i < toOffset)
            before << list[i];
        else
            after << list[i];
    }
    return before + moved + after;
}

// Sends the complete new order, worked out from the list shown now, and not the offsets. Unlike
// setFavorite it neither publishes the order itself nor leaves a pending entry.
tovrani::Task<> ProfileManager::reorderFavorites(std::set<int> fromOffsets, int toOffset)
{
    auto write = mutateProfile(std::nullopt, ProfileMutation::reorderFavorites(movedElements(favorites.value(), fromOffsets, toOffset)));
    co_await std::move(write);
}

// The given identity goes along as the expected one of the write; the overload without it passes
// none.
tovrani::Task<> ProfileManager::addLibraryItem(QString lumaveilID, UserProfileIdentity identity)
{
    auto write = mutateProfile(std::move(identity), ProfileMutation::addLibraryItem(std::move(lumaveilID)));
    co_await std::move(write);
}

tovrani::Task<> ProfileManager::removeLibraryItem(QString lumaveilID, UserProfileIdentity identity)
{
    auto write = mutateProfile(std::move(identity), ProfileMutation::removeLibraryItem(std::move(lumaveilID)));
    co_await std::move(write);
}

tovrani::Task<> ProfileManager::addLibraryItem(QString lumaveilID)
{
    auto write = mutateProfile(std::nullopt, ProfileMutation::addLibraryItem(std::move(lumaveilID)));
    co_await std::move(write);
}

tovrani::Task<> ProfileManager::removeLibraryItem(QString lumaveilID)
{
    auto write = mutateProfile(std::nullopt, ProfileMutation::removeLibraryItem(std::move(lumaveilID)));
    co_await std::move(write);
}

tovrani::Task<> ProfileManager::setDisplayName(QString name)
{
    auto write = mutateProfile(std::nullopt, ProfileMutation::setDisplayName(std::move(name)));
    co_await std::move(write);
}

tovrani::Task<> ProfileManager::setAvatar(QImage image)
{
    // A private folder (mode 0700) that is removed with everything in it on every way out.
    QTemporaryDir folder;
    if (!folder.isValid())
        throw tovrani::Error(QStringLiteral("Could not create a temporary folder: ") + folder.errorString());
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString smallPath = folder.filePath(QStringLiteral("avatar-small-") + uuid + QStringLiteral(".jpg"));
    const QString largePath = folder.filePath(QStringLiteral("avatar-large-") + uuid + QStringLiteral(".jpg"));
    // Both sizes are encoded before a file or a mutation exists, so an image that fails here
    // leaves the profile as it was.
    const QByteArray small = jpegData(squareAvatar(image, 64), 80);
    if (small.isEmpty())
        throw ProfileManagerError(-1, QStringLiteral("Failed to create small avatar"));
    const QByteArray large = jpegData(squareAvatar(image, 320), 90);
    if (large.isEmpty())
        throw ProfileManagerError(-1, QStringLiteral("Failed to create large avatar"));
    writeNewFile(smallPath, small);
    writeNewFile(largePath, large);
    // The mutation carries only the paths, so the files must outlive the write. Awaiting here
    // keeps `folder` alive until then; returning the task directly would delete them first.
    auto write = mutateProfile(std::nullopt, ProfileMutation::setAvatar(smallPath, largePath));
    co_await std::move(write);
}

tovrani::Task<> ProfileManager::clearAvatar()
{
    auto write = mutateProfile(std::nullopt, ProfileMutation::clearAvatar());
    co_await std::move(write);
}

tovrani::Task<> ProfileManager::setPublic(bool isPublic)
{
    auto write = mutateProfile(std::nullopt, ProfileMutation::setPublic(isPublic));
    co_await std::move(write);
}

tovrani::Task<> ProfileManager::setBio(std::optional<QString> bio)
{
    // Only a text of length zero counts as empty. A bio of spaces is passed on as it is, unlike a
    // website of spaces.
    if (bio && bio->isEmpty())
        bio.reset();
    auto write = mutateProfile(std::nullopt, ProfileMutation::setBio(std::move(bio)));
    co_await std::move(write);
}

tovrani::Task<> ProfileManager::setWebsite(std::optional<QString> website)
{
    // Stays empty for a missing or blank address, which removes the field. An address that fails
    // validation also yields an empty value, so it has to throw before the mutation or it would
    // erase the stored website.
    std::optional<QString> stored;
    if (website && !website->trimmed().isEmpty()) {
        stored = UserProfileRecord::validWebsite(*website);
        if (!stored)
            throw ProfileManagerError(-1, QStringLiteral("Website must be an http or https address"));
    }
    auto write = mutateProfile(std::nullopt, ProfileMutation::setWebsite(std::move(stored)));
    co_await std::move(write);
}

// Follows the published list, so a change by setFavorite counts before its write has finished.
bool ProfileManager::isFavorite(const QString& lumaveilID) const
{
    return favorites.value().contains(lumaveilID);
}

// Looks in the library of the published profile and is false while there is none. The library
// edits here do not touch that profile themselves, so there is no early answer as with favourites.
bool ProfileManager::isInLibrary(const QString& lumaveilID) const
{
    const auto& shown = profile.value();
    if (!shown)
        return false;
    const auto library = shown->library();
    return std::any_of(library.begin(), library.end(), [&](const Reference& r) { return r.recordID.recordName == lumaveilID; });
}

// Lookups and interests -----------------------------------------------------------------------------

tovrani::Task<> ProfileManager::setInterests(std::set<LumaveilInterest> chosen, std::optional<UserProfileIdentity> identity)
{
    QStringList values;
    for (auto interest : chosen)
        values << rawValue(interest);
    // Gives the same list for the same choice, whatever the order of the enum. Comparing UTF-8
    // bytes orders by code point, while QString's own comparison goes by UTF-16 units and would
    // put U+1F600 (D83D...) before U+FF5E.
    std::sort(values.begin(), values.end(), [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    auto write = mutateProfile(std::move(identity), ProfileMutation::setInterests(values));
    co_await std::move(write);
}

tovrani::Task<UserProfileRecord> ProfileManager::currentUserProfile()
{
    auto confirm = currentIdentity(currentAccountSession());
    const UserProfileIdentity identity = co_await std::move(confirm);
    auto load = loadProfile(identity);
    co_await std::move(load);
    // The account may have changed while loading, so the published profile is returned only if it
    // still belongs to the identity confirmed above; otherwise identityChanged is thrown.
    const auto shown = profile.value();
    if (!shown || shown->userId() != identity.userRecordName)
        throw UserProfileStoreError::identityChanged();
    co_return *shown;
}

// The active user's own name goes through loadProfile and the published profile; another name is
// fetched without touching published state. With no active identity, even the user's own name
// takes the second way.
tovrani::Task<UserProfileRecord> ProfileManager::profileForUserRecordName(QString userRecordName)
{
    if (m_activeIdentity && m_activeIdentity->userRecordName == userRecordName) {
        auto load = loadProfile(*m_activeIdentity);
        co_await std::move(load);
        const auto shown = profile.value();
        if (!shown || shown->userId() != userRecordName)
            throw UserProfileStoreError::identityChanged();
        co_return *shown;
    }
    auto fetch = fetchPublicProfile(userRecordName);
    co_return co_await std::move(fetch);
}

tovrani::Task<UserProfileRecord> ProfileManager::fetchPublicProfile(QString userRecordName)
{
    platform::RecordPtr record;
    // Covers both making the request and awaiting it, so a failure of either reaches the caller as
    // a CloudKitError.
    try {
        auto fetch = m_store->fetchRecord(UserProfileRecordRules::profileRecordID(userRecordName));
        record = co_await std::move(fetch);
    } catch (...) {
        throw CloudKitError::from(std::current_exception());
    }
    co_return UserProfileRecord(record);
}

tovrani::Task<UserProfileRecord> ProfileManager::fetchPublicProfile(platform::Reference author)
{
    return fetchPublicProfile(author.recordID.recordName);
}

// Reads and decodes the file again on each call, on the calling thread; nothing is kept, so
// callers that draw often should hold on to the result.
std::optional<QImage> ProfileManager::loadAvatarImage(const UserProfileRecord& profile)
{
    return imageFromAsset(profile, QStringLiteral("avatarSmall"));
}

std::optional<QImage> ProfileManager::loadProfileImage(const UserProfileRecord& profile)
{
    return imageFromAsset(profile, QStringLiteral("avatarLarge"));
}

} // namespace lumaveil
