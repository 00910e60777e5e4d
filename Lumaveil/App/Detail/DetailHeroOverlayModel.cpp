/*
 * Supplies the text, link and author data of the detail page's header from a record that can
 * arrive in two stages. The page's catalog copy shows first; appear() then starts two independent
 * tasks, one fetching the author's profile and avatar, the other a full copy of the record. The
 * getters read through displayedLumaveil(), which prefers the full copy. Both tasks hold a guarded
 * pointer and a cancellation token, and stopTasks() cancels the pair when the header disappears,
 * reappears or is destroyed.
 */
#include "Lumaveil/App/Detail/DetailHeroOverlayModel.h"

#include "Lumaveil/Store/StoreEntities.h"

#include "Lumaveil/App/Routing/BrowserRoute.h"
#include "LumaveilKit/Cloud/CloudKitError.h"
#include "LumaveilEditor/Community/CommunityDetails.h"
#include "LumaveilKit/Cloud/CloudKitRequestPolicy.h"
#include "TovraniCore/Links/LinkOpener.h"
#include "TovraniFoundation/Formatters.h"

#include <QBuffer>

namespace lumaveil {

namespace {

// Rethrows the stored exception to learn its type, so the pointer must not be null. A
// CloudKitError counts only when it reports itself cancelled; anything else is a real failure.
bool isCancellation(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const tovrani::CancellationError&) {
        return true;
    } catch (const CloudKitError& kit) {
        return kit.isCancelled();
    } catch (...) {
    }
    return false;
}

} // namespace

DetailHeroOverlayModel::DetailHeroOverlayModel(QObject* parent) : QObject(parent), m_services(DetailServices::current()) {}

DetailHeroOverlayModel::DetailHeroOverlayModel(LumaveilRecord lumaveil, DetailServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_lumaveilId(lumaveil.recordID().recordName)
    , m_lumaveil(std::move(lumaveil))
{
}

DetailHeroOverlayModel::~DetailHeroOverlayModel()
{
    stopTasks();
}

void DetailHeroOverlayModel::setPage(LumaveilDetailModel* page)
{
    if (page == m_page)
        return;
    // The page's services replace the current ones before the record is resolved. With a null page
    // the old services and record stay, because resolveRecord() returns at once.
    m_page = page;
    if (page)
        m_services = page->services();
    resolveRecord();
}

void DetailHeroOverlayModel::setLumaveilId(const QString& id)
{
    if (id == m_lumaveilId)
        return;
    m_lumaveilId = id;
    resolveRecord();
}

void DetailHeroOverlayModel::resolveRecord()
{
    if (!m_page)
        return;
    std::optional<LumaveilRecord> record = m_page->record(m_lumaveilId);
    // Sameness goes by record ID, not content, so resolving the same lumaveil again keeps the
    // refreshed copy. If the page has no such record, the old one is cleared and the change is
    // announced.
    const bool same = record && m_lumaveil && record->recordID() == m_lumaveil->recordID();
    if (same)
        return;
    m_lumaveil = std::move(record);
    // The refreshed copy belongs to the previous record; left in place, it would hide the new one
    // in displayedLumaveil().
    m_freshLumaveil.reset();
    Q_EMIT recordChanged();
}

std::optional<LumaveilRecord> DetailHeroOverlayModel::displayedLumaveil() const
{
    return m_freshLumaveil ? m_freshLumaveil : m_lumaveil;
}

QString DetailHeroOverlayModel::recordName() const
{
    const auto shown = displayedLumaveil();
    return shown ? shown->recordID().recordName : QString();
}

qint64 DetailHeroOverlayModel::version() const
{
    const auto shown = displayedLumaveil();
    return shown ? shown->version() : 0;
}

QString DetailHeroOverlayModel::title() const
{
    const auto shown = displayedLumaveil();
    return shown ? shown->title().value_or(QStringLiteral("Untitled")) : QStringLiteral("Untitled");
}

QString DetailHeroOverlayModel::details() const
{
    const auto shown = displayedLumaveil();
    return shown ? shown->details() : QString();
}

QStringList DetailHeroOverlayModel::metadataItems() const
{
    const auto shown = displayedLumaveil();
    return shown ? metadataItems(*shown) : QStringList();
}

QString DetailHeroOverlayModel::resolutionLabel(LumaveilResolution resolution)
{
    switch (resolution) {
    case LumaveilResolution::hd: return QStringLiteral("HD");
    case LumaveilResolution::qhd: return QStringLiteral("QHD");
    case LumaveilResolution::fourK: return QStringLiteral("4K");
    case LumaveilResolution::fiveKPlus: return QStringLiteral("5K+");
    }
    return {};
}

QStringList DetailHeroOverlayModel::metadataItems(const LumaveilRecord& record)
{
    QStringList items;
    // Dimensions need both sides to be at least 1. With the qhd tier and 2560 by 1440 the entry
    // reads "QHD (2560 × 1440)"; without a tier it is just "2560 × 1440".
    if (record.width() >= 1 && record.height() >= 1) {
        const QString dimensions = QString::number(record.width()) + QStringLiteral(" × ") + QString::number(record.height());
        if (const auto tier = record.resolutionCategory())
            items.append(resolutionLabel(*tier) + QStringLiteral(" (") + dimensions + QStringLiteral(")"));
        else
            items.append(dimensions);
    }
    // A size below 1 adds no entry, and neither does a duration of zero or less, so the list can
    // hold zero to three items.
    if (record.fileSize() >= 1)
        items.append(tovrani::ByteCountFormatter::fileBytes().string(record.fileSize()));
    // A duration no video has (1e308, infinity) is shown as unknown, as the library's inspector does.
    if (record.duration() > 0)
        items.append(PlausibleNumbers::isSeconds(record.duration())
                         ? tovrani::DateComponentsFormatter::positionalMinutesSeconds().string(record.duration()).value_or(QStringLiteral("0:00"))
                         : QStringLiteral("Unknown duration"));
    return items;
}

bool DetailHeroOverlayModel::hasAuthor() const
{
    const auto shown = displayedLumaveil();
    return shown && shown->author().has_value();
}

std::optional<QUrl> DetailHeroOverlayModel::linkURL() const
{
    const auto shown = displayedLumaveil();
    if (!shown || !shown->linkURL())
        return std::nullopt;
    // Trimmed before the checks, so surrounding spaces do not make a link invalid. The text must
    // pass the publishing rule and then the URL must pass the opener's rule; failing either means
    // no link.
    const QString trimmed = shown->linkURL()->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (!PublishLumaveilView::isValidLinkURL(trimmed))
        return std::nullopt;
    const QUrl url(trimmed);
    // Plain http is not handed to the desktop: a button for it would do nothing.
    if (!tovrani::LinkOpener::isAllowed(url))
        return std::nullopt;
    return url;
}

QString DetailHeroOverlayModel::linkTitle() const
{
    const auto shown = displayedLumaveil();
    return shown ? shown->linkTitle().value_or(QStringLiteral("Link")) : QStringLiteral("Link");
}

QString DetailHeroOverlayModel::authorLoadStateName() const
{
    switch (m_authorLoadState) {
    case AuthorLoadState::loading: return QStringLiteral("loading");
    case AuthorLoadState::loaded: return QStringLiteral("loaded");
    case AuthorLoadState::unavailable: return QStringLiteral("unavailable");
    }
    return {};
}

QString DetailHeroOverlayModel::authorName() const
{
    // A profile that is not public, or has an empty name, gets the same placeholder as one not yet
    // loaded.
    if (m_authorProfile && m_authorProfile->isPublic()) {
        const QString name = m_authorProfile->displayName().value_or(QString());
        if (!name.isEmpty())
            return name;
    }
    return QStringLiteral("Lumaveil User");
}

bool DetailHeroOverlayModel::showsAuthorAvatar() const
{
    return m_authorProfile && m_authorProfile->isPublic() && m_authorAvatar.has_value();
}

QString DetailHeroOverlayModel::authorAvatarUrl() const
{
    if (!showsAuthorAvatar())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Expanding keeps the proportions and makes the shorter side 64, so 200 by 100 becomes 128 by
    // 64. The image is scaled and encoded again on each call.
    m_authorAvatar->scaled(64, 64, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation).save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

void DetailHeroOverlayModel::setAuthorLoadState(AuthorLoadState state)
{
    if (state == m_authorLoadState)
        return;
    m_authorLoadState = state;
    Q_EMIT authorChanged();
}

void DetailHeroOverlayModel::stopTasks()
{
    // The running tasks hold their own token copies, so resetting these members alone would not
    // stop them; cancel() has to come first.
    if (m_authorTask)
        m_authorTask->cancel();
    if (m_refreshTask)
        m_refreshTask->cancel();
    m_authorTask.reset();
    m_refreshTask.reset();
}

void DetailHeroOverlayModel::appear()
{
    // Ends the tasks of an earlier appearance, so repeated calls do not leave two loads competing.
    stopTasks();
    if (!m_lumaveil)
        return;
    tovrani::CancellationToken author;
    tovrani::CancellationToken refresh;
    // Stored before the tasks are spawned, so that stopTasks() can reach them from the start.
    m_authorTask = author;
    m_refreshTask = refresh;
    // The tasks take services and record data by value, so a page or record change during a load
    // does not alter what that load works on.
    tovrani::spawn(loadAuthor(this, m_services, *m_lumaveil, author), QStringLiteral("Detail author"));
    tovrani::spawn(refreshFullRecord(this, m_services, m_lumaveil->recordID(), refresh), QStringLiteral("Detail record refresh"));
}

void DetailHeroOverlayModel::disappear()
{
    stopTasks();
}

tovrani::Task<> DetailHeroOverlayModel::loadAuthor(
    QPointer<DetailHeroOverlayModel> self, DetailServices services, LumaveilRecord lumaveil, tovrani::CancellationToken token)
{
    const std::optional<platform::Reference> author = lumaveil.author();
    // Without an author, or without a way to fetch one, the state is settled at once and no
    // request is made.
    if (!author || !services.fetchProfile) {
        if (self)
            self->setAuthorLoadState(AuthorLoadState::unavailable);
        co_return;
    }
    if (self)
        self->setAuthorLoadState(AuthorLoadState::loading);
    std::optional<UserProfileRecord> profile;
    std::exception_ptr failure;
    try {
        profile = co_await services.fetchProfile(*author);
        // A cancellation that arrived during the wait joins the failure path, even though the
        // fetch itself succeeded.
        token.throwIfCancelled();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // A cancellation, or any failure once cancelled, ends silently.
        if (token.isCancelled() || isCancellation(failure) || !self)
            co_return;
        writeDetailDiagnostic(QStringLiteral("Failed to load author profile: ") + describeError(failure));
        self->setAuthorLoadState(AuthorLoadState::unavailable);
        Q_EMIT self->authorLoadFinished();
        co_return;
    }
    // The model may have been destroyed while the fetch was suspended.
    if (!self)
        co_return;
    self->m_authorProfile = profile;
    // Assigned directly instead of through setAuthorLoadState(), so the profile and the state go
    // out in one signal. The name can then show before the avatar is loaded.
    self->m_authorLoadState = AuthorLoadState::loaded;
    Q_EMIT self->authorChanged();
    std::optional<QImage> avatar = services.loadAvatar ? services.loadAvatar(*profile) : std::nullopt;
    // Checked again because handlers of authorChanged() may have cancelled the task or destroyed
    // the model.
    if (avatar && !token.isCancelled() && self) {
        self->m_authorAvatar = std::move(avatar);
        Q_EMIT self->authorChanged();
    }
    if (self && !token.isCancelled())
        Q_EMIT self->authorLoadFinished();
}

tovrani::Task<> DetailHeroOverlayModel::refreshFullRecord(
    QPointer<DetailHeroOverlayModel> self, DetailServices services, platform::RecordID id, tovrani::CancellationToken token)
{
    platform::CloudDatabase* database = services.database ? services.database() : nullptr;
    if (!database)
        co_return;
    platform::RecordPtr record;
    try {
        record = co_await CloudKitRequests::record(*database, id, CloudKitRequestPolicy::standard);
    } catch (...) {
        // The catalog copy stays on screen.
        record.reset();
    }
    // A cancelled refresh drops its result even if the record arrived, so it cannot overwrite the
    // state of a later appearance.
    if (token.isCancelled() || !self)
        co_return;
    if (record) {
        // Stored before the signal, so listeners that read the getters already see the full
        // record.
        self->m_freshLumaveil = LumaveilRecord(record);
        Q_EMIT self->recordChanged();
    }
    // Also sent after a failed request, when the catalog copy remains the displayed one.
    Q_EMIT self->refreshFinished();
}

void DetailHeroOverlayModel::openLink()
{
    // Checked again when opened.
    const auto url = linkURL();
    if (url && m_services.openLink)
        m_services.openLink(*url);
}

void DetailHeroOverlayModel::openAuthorProfile()
{
    // Does nothing until a profile has been loaded, since the route needs its user ID.
    if (m_authorProfile && m_services.push)
        m_services.push(BrowserRoute::userProfile(m_authorProfile->userId()));
}

} // namespace lumaveil
