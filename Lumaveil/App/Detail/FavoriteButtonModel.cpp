/*
 * Turns a tap into one write of the opposite favourite state, then brings the heart back in line
 * with what is stored. toggleFavorite marks the button busy and starts a coroutine that works on
 * its own copies of the services and the id, so the write, its tracking event and its failure
 * report do not need the button to exist. finishToggle runs only if the button is still there; it
 * frees the button and reads the stored state again. The tap never sets the heart itself:
 * syncFavoriteState alone does, after a write, a new id or a published change.
 */
#include "Lumaveil/App/Detail/FavoriteButtonModel.h"

#include "LumaveilKit/Cloud/CloudKitError.h"
#include "LumaveilKit/Profile/ProfileManager.h"
#include "TovraniCore/Navigation/DialogService.h"
#include "TovraniFoundation/AppLogger.h"
#include "LumaveilUI/Grid/StatusOverlay.h"
#include "Platform/Cloud/CloudError.h"
#include "TovraniFoundation/Concurrency/CancellationToken.h"

namespace lumaveil {

namespace {

QString errorDescription(std::exception_ptr error)
{
    return describeError(error);
}

// The cloud service's own error inside a failure, if there is one.
std::shared_ptr<platform::CloudError> cloudErrorOf(std::exception_ptr error)
{
    // Rethrowing is how the type inside an exception_ptr is found. The cloud error is copied into
    // a shared pointer, so the result does not depend on how long the failure lives. Other types
    // give null, and the caller then leaves out the two cloud lines of the log.
    try {
        std::rethrow_exception(error);
    } catch (const platform::CloudError& cloud) {
        return std::make_shared<platform::CloudError>(cloud);
    } catch (const CloudKitError& kit) {
        return kit.cloudError();
    } catch (...) {
    }
    return nullptr;
}

bool isNotSaved(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const FavoriteNotSavedError&) {
        return true;
    } catch (...) {
    }
    return false;
}

tovrani::Alert alertFor(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return tovrani::Alert::forError(e);
    } catch (...) {
    }
    return tovrani::Alert::forError(tovrani::Error(QStringLiteral("Unknown error")));
}

// The alert is held by value in the coroutine's frame, because the temporary it comes from ends
// with the statement that spawns this. The dialog service is only referenced and must outlive the
// alert.
tovrani::Task<> presentAlert(tovrani::DialogService& dialogs, tovrani::Alert alert)
{
    co_await dialogs.runAlert(std::move(alert));
}

} // namespace

FavoriteButtonModel::FavoriteButtonModel(QObject* parent) : FavoriteButtonModel(DetailServices::current(), parent) {}

FavoriteButtonModel::FavoriteButtonModel(DetailServices services, QObject* parent) : QObject(parent), m_services(std::move(services))
{
    // A change made elsewhere (another button, a card menu, a sync) shows here too.
    if (m_services.favoritesPublisher) {
        m_favoritesSubscription = m_services.favoritesPublisher().sink([this](const QStringList& favorites) {
            if (favorites == m_favorites)
                return;
            // The last list is kept only to drop repeats; the heart is worked out from the
            // favourites service in syncFavoriteState.
            m_favorites = favorites;
            syncFavoriteState();
        });
    }
}

FavoriteButtonModel::~FavoriteButtonModel()
{
    for (const auto& reset : m_popResets)
        reset.cancel();
}

void FavoriteButtonModel::setLumaveilId(const QString& id)
{
    if (id == m_lumaveilId)
        return;
    // A write still running for the old id is not stopped and keeps the button busy. When it ends,
    // finishToggle reads the state of the new id.
    m_lumaveilId = id;
    Q_EMIT lumaveilIdChanged();
    syncFavoriteState();
}

void FavoriteButtonModel::setDetail(bool detail)
{
    if (detail == m_isDetail)
        return;
    m_isDetail = detail;
    Q_EMIT stateChanged();
}

void FavoriteButtonModel::syncFavoriteState()
{
    // Without a favourites service the lumaveil counts as not favourited. The signal goes out only
    // when the heart flips, so a caller that changed something else, such as the busy flag, has to
    // emit it itself.
    const bool favorited = m_services.favorites ? m_services.favorites().contains(m_lumaveilId) : false;
    if (favorited == m_isFavorited)
        return;
    m_isFavorited = favorited;
    Q_EMIT stateChanged();
}

QString FavoriteButtonModel::symbolName() const
{
    return m_isFavorited ? QStringLiteral("heart.fill") : QStringLiteral("heart");
}

QString FavoriteButtonModel::helpText() const
{
    if (m_isDetail)
        return m_isFavorited ? QStringLiteral("Undo Favorite") : QStringLiteral("Add to Favorites");
    return m_isFavorited ? QStringLiteral("Remove from favorites") : QStringLiteral("Add to favorites");
}

void FavoriteButtonModel::toggleFavorite()
{
    if (m_isBusy || m_lumaveilId.isEmpty() || !m_services.setFavorite)
        return;
    // Set before the coroutine starts, so a second tap during the write ends at the test above.
    m_isBusy = true;
    Q_EMIT stateChanged();
    tovrani::spawn(performToggle(this, m_services, m_lumaveilId, !m_isFavorited, m_isDetail), QStringLiteral("Favorite toggle"));
}

tovrani::Task<> FavoriteButtonModel::performToggle(
    QPointer<FavoriteButtonModel> self, DetailServices services, QString id, bool newValue, bool isDetail)
{
    if (!isDetail)
        writeDetailDiagnostic(QStringLiteral("🔵 Toggling favorite for lumaveil: ") + id);
    std::exception_ptr failure;
    try {
        co_await services.setFavorite(id, newValue);
    } catch (...) {
        failure = std::current_exception();
    }

    if (!failure) {
        if (!isDetail)
            writeDetailDiagnostic(QStringLiteral("✅ Toggle favorite succeeded"));
        if (services.track)
            services.track(
                newValue ? LumaveilEvent::lumaveilFavorited : LumaveilEvent::lumaveilUnfavorited, {{LumaveilEventProperty::lumaveilId, id}});
    } else {
        const QString description = errorDescription(failure);
        if (isDetail) {
            writeDetailDiagnostic(QStringLiteral("Failed to toggle favorite: ") + description);
        } else {
            writeDetailDiagnostic(QStringLiteral("❌ Failed to toggle favorite: ") + description);
            writeDetailDiagnostic(QStringLiteral("❌ Error details: ") + description);
            if (const auto cloud = cloudErrorOf(failure)) {
                writeDetailDiagnostic(QStringLiteral("❌ CloudKit error code: ") + QString::number(int(cloud->code())));
                writeDetailDiagnostic(QStringLiteral("❌ CloudKit error: ") + cloud->localizedDescription());
            }
        }
        // Only FavoriteNotSavedError takes the alert path. For other failures the banner's text
        // depends on an active identity, and a missing hasActiveIdentity counts as signed out.
        if (isNotSaved(failure)) {
            // Nothing holds the change, so no later sync will make it: the user is told and the heart
            // shows what is stored.
            tovrani::logError(QStringLiteral("Favorite for lumaveil %1 not saved: %2").arg(id, description));
            if (services.dialogs)
                tovrani::spawn(presentAlert(services.dialogs(), alertFor(failure)), QStringLiteral("Favorite error alert"));
        } else if (services.statusOverlay) {
            const bool signedIn = services.hasActiveIdentity && services.hasActiveIdentity();
            services.statusOverlay->show(QStringLiteral("wifi.exclamationmark"), std::nullopt,
                signedIn ? QStringLiteral("Favorite saved locally. Cloud sync will retry when the connection recovers.")
                         : QStringLiteral("Favorites need the community account, which is not available. Try again later."),
                StatusStyle::error, true);
        }
    }
    if (self)
        self->finishToggle(!failure, newValue);
}

void FavoriteButtonModel::finishToggle(bool succeeded, bool)
{
    // Cleared first, so that handlers of the signals below already find the button free.
    // syncFavoriteState stays silent when the heart did not change, hence the stateChanged that
    // always follows it.
    m_isBusy = false;
    if (succeeded) {
        setAnimating(true);
        QPointer<FavoriteButtonModel> self(this);
        // Handles whose timer has run are dropped before a new one is added, so the list does not
        // grow with every toggle.
        std::erase_if(m_popResets, [](const tovrani::TimerHandle& reset) { return !reset.isActive(); });
        m_popResets.push_back(m_services.clock->schedule(popDuration, [self] {
            if (self)
                self->setAnimating(false);
        }));
    }
    syncFavoriteState();
    Q_EMIT stateChanged();
    Q_EMIT toggleFinished();
}

void FavoriteButtonModel::setAnimating(bool animating)
{
    // In detail mode nothing changes here, so that button shows no pop although finishToggle still
    // schedules the reset.
    if (!m_isDetail && animating != m_isAnimating) {
        m_isAnimating = animating;
        Q_EMIT animatingChanged();
    }
}

} // namespace lumaveil
