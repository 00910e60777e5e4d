/*
 * Holds the style selection for its page and passes edits on. appear() must come first: it loads
 * the selection once, and until then setSelection() ignores edits. An accepted edit goes to
 * savePending at once, while syncPending waits for a pause in the editing; disappear() ends that
 * wait and, if a push is marked as pending, starts it right away with the current selection.
 */
#include "Lumaveil/App/Settings/StylePreferencesModel.h"

#include "Lumaveil/App/Services/AppServices.h"
#include "Lumaveil/App/Settings/StylePicker.h"
#include "LumaveilKit/Profile/ProfileManager.h"

namespace lumaveil {

namespace {

// Each edit restarts this wait: toggles at 0, 100 and 200 ms lead to a single push at about 550
// ms.
constexpr tovrani::Milliseconds persistDelay{350};

// The application's container once it exists; a page shown on its own (a window test) edits nothing.
StylePreferencesModel::Services appServices()
{
    return {
        [] {
            ProfileManager* profile = AppServices::hasShared() ? AppServices::shared().profileManager() : nullptr;
            return profile ? profile->interests.value() : StylePreferencesModel::Interests{};
        },
        [](const StylePreferencesModel::Interests& interests) {
            if (AppServices::hasShared())
                AppServices::shared().savePendingInterests(interests);
        },
        [](StylePreferencesModel::Interests interests) -> tovrani::Task<> {
            if (AppServices::hasShared())
                co_await AppServices::shared().syncPendingInterests(std::move(interests));
        },
    };
}

} // namespace

StylePreferencesModel::StylePreferencesModel(QObject* parent) : StylePreferencesModel(appServices(), tovrani::Clock::system(), parent) {}

StylePreferencesModel::StylePreferencesModel(Services services, tovrani::Clock& clock, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_clock(clock)
{
}

StylePreferencesModel::~StylePreferencesModel()
{
    *m_alive = false;
    // Destroying the model drops a push that is still waiting; calling disappear() beforehand
    // sends it.
    if (m_persistToken)
        m_persistToken->cancel();
}

QVariantList StylePreferencesModel::chips() const
{
    return stylePickerChips(m_selection);
}

void StylePreferencesModel::appear()
{
    // Showing the page again keeps the selection in memory and does not read the profile a second
    // time.
    if (m_hasLoadedSelection)
        return;
    m_selection = m_services.currentInterests ? m_services.currentInterests() : Interests{};
    m_hasLoadedSelection = true;
    Q_EMIT selectionChanged();
}

void StylePreferencesModel::toggle(const QString& interestId)
{
    const auto interest = interestFromId(interestId);
    if (!interest)
        return;
    setSelection(toggledSelection(m_selection, *interest, minimumSelectionCount));
}

void StylePreferencesModel::setSelection(Interests selection)
{
    // An unchanged selection, such as a toggle refused at the minimum, is neither saved nor
    // pushed.
    if (!m_hasLoadedSelection || selection == m_selection)
        return;
    m_selection = std::move(selection);
    Q_EMIT selectionChanged();
    if (m_services.savePending)
        m_services.savePending(m_selection);
    schedulePersist(m_selection);
}

void StylePreferencesModel::schedulePersist(Interests interests)
{
    m_hasPendingPersist = true;
    if (m_persistToken)
        m_persistToken->cancel();
    // Each edit gets its own token, because the one just cancelled has to stay cancelled for the
    // wait it ends.
    m_persistToken = tovrani::CancellationToken();
    tovrani::spawn(persist(std::move(interests), *m_persistToken, m_alive), QStringLiteral("Style interests push"));
}

tovrani::Task<> StylePreferencesModel::persist(Interests interests, tovrani::CancellationToken token, std::shared_ptr<bool> alive)
{
    try {
        co_await tovrani::sleep(m_clock, persistDelay, token);
    } catch (const tovrani::CancellationError&) {
        co_return;
    }
    // `alive` is shared with the model and outlives it, so it can be read here even after
    // destruction; m_services may be touched only once it has proved true.
    if (token.isCancelled() || !*alive)
        co_return;
    // Copied so that the callable survives if the model is destroyed during the push.
    const auto sync = m_services.syncPending;
    if (sync)
        co_await sync(std::move(interests));
    if (*alive)
        m_hasPendingPersist = false;
}

void StylePreferencesModel::disappear()
{
    // Ends a push that is still waiting, so it does not repeat the one started below.
    if (m_persistToken)
        m_persistToken->cancel();
    m_persistToken.reset();
    if (m_hasLoadedSelection && m_hasPendingPersist && m_services.syncPending)
        tovrani::spawn(m_services.syncPending(m_selection), QStringLiteral("Style interests push"));
}

} // namespace lumaveil
