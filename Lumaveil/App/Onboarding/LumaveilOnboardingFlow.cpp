/*
 * Supplies the onboarding pages with their order, button title, style chips and validation text,
 * and writes the chosen interests back. Everything outside is reached through Services, whose
 * members may each be empty: without a setter the choice lives in m_local, and without an
 * onboarding manager the full set of pages is shown. Flow changes arrive from the manager's
 * activeFlowChanged, interest changes from the observer or, when there is none, from write().
 */
#include "Lumaveil/App/Onboarding/LumaveilOnboardingFlow.h"

#include "Lumaveil/App/Services/AppServices.h"
#include "Lumaveil/App/Settings/StylePicker.h"
#include "LumaveilKit/Profile/ProfileManager.h"

namespace lumaveil {

namespace {

LumaveilOnboardingFlow::Services appServices()
{
    // An empty bundle lets the flow run without the app's services, on its local selection.
    if (!AppServices::hasShared())
        return {};
    AppServices& services = AppServices::shared();
    LumaveilOnboardingFlow::Services parts;
    parts.interests = [] { return AppServices::shared().profile().interests(); };
    parts.setInterests = [](LumaveilOnboardingFlow::Interests interests) { AppServices::shared().profile().setInterests(std::move(interests)); };
    // The observer is offered only when there is a profile manager; otherwise it stays empty,
    // which tells write() to emit the signal itself. The lambda holds a bare pointer, so the
    // manager must still exist when observeInterests is called.
    if (ProfileManager* profile = services.profileManager()) {
        parts.observeInterests = [profile](std::function<void()> changed) {
            return profile->interests.publisher().sink([changed = std::move(changed)](const LumaveilOnboardingFlow::Interests&) { changed(); });
        };
    }
    parts.onboarding = &services.onboardingManager();
    return parts;
}

void applyPagerLayout(tovrani::OnboardingViewConfiguration& c)
{
    // With 34 of padding on both sides a page keeps 510 - 68 = 442 of width, which leaves room for
    // the 300 and 360 maximum widths below.
    c.size = QSizeF(510, 515);
    c.pagePaddingTop = 26;
    c.pagePaddingLeading = 34;
    c.pagePaddingBottom = 24;
    c.pagePaddingTrailing = 34;
    c.pageAnimationDuration = 0.32;
    c.actionSpacing = 16;
    c.actionMaxWidth = 300;
    c.actionAlignment = Qt::AlignCenter;
    c.validationSpacing = 6;
    c.showsPageIndicator = false;
    c.pageIndicatorBottomPadding = 16;
    c.introIconSize = 120;
    c.introIconCornerRadius = 24;
    c.introTopPadding = -10;
    c.introHeroSpacing = 20;
    c.introTitleSpacing = 12;
    c.introSectionSpacing = 32;
    c.introFeatureSpacing = 20;
    c.introFeatureMaxWidth = 360;
    c.highlightArtworkHeight = 220;
    c.highlightSectionSpacing = 28;
    c.customHeaderSpacing = 16;
}

} // namespace

LumaveilOnboardingFlow::LumaveilOnboardingFlow(QObject* parent) : LumaveilOnboardingFlow(appServices(), parent) {}

LumaveilOnboardingFlow::LumaveilOnboardingFlow(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_configuration(new tovrani::OnboardingViewConfiguration(this))
{
    applyPagerLayout(*m_configuration);
    // The connection is kept so that setOnboardingManager() can drop exactly this one.
    if (m_services.onboarding)
        m_flowConnection = connect(m_services.onboarding, &OnboardingManager::activeFlowChanged, this, &LumaveilOnboardingFlow::flowChanged);
    // The publisher replays the current value at once, before anyone listens.
    if (m_services.observeInterests)
        m_observation = m_services.observeInterests([this] { Q_EMIT interestsChanged(); });
}

LumaveilOnboardingFlow::~LumaveilOnboardingFlow() = default;

void LumaveilOnboardingFlow::setOnboardingManager(QObject* manager)
{
    auto* onboarding = qobject_cast<OnboardingManager*>(manager);
    // Null or an object of another type is ignored, so a manager can be replaced but not cleared.
    // Passing the same one again makes no second connection and sends no signal.
    if (!onboarding || onboarding == m_services.onboarding)
        return;
    // Without this the former manager would go on triggering flowChanged.
    disconnect(m_flowConnection);
    m_services.onboarding = onboarding;
    m_flowConnection = connect(onboarding, &OnboardingManager::activeFlowChanged, this, &LumaveilOnboardingFlow::flowChanged);
    // Pages and button title are computed from the manager on each call, so a new manager may
    // change them at once.
    Q_EMIT flowChanged();
}

bool LumaveilOnboardingFlow::interestSelectionOnly() const
{
    return m_services.onboarding && m_services.onboarding->activeFlow() == OnboardingManager::Flow::interestSelectionRequired;
}

QStringList LumaveilOnboardingFlow::pages() const
{
    if (interestSelectionOnly())
        return {QStringLiteral("styles")};
    return {QStringLiteral("welcome"), QStringLiteral("styles"), QStringLiteral("browse"), QStringLiteral("lockScreen")};
}

QString LumaveilOnboardingFlow::completeButtonTitle() const
{
    return interestSelectionOnly() ? QStringLiteral("Save Styles") : QStringLiteral("Start Using Lumaveil");
}

QString LumaveilOnboardingFlow::stylesSubtitle() const
{
    return tr("Lumaveil will curate your favorite styles in the Discover tab. Choose at least %1 styles.").arg(minimumStyles);
}

LumaveilOnboardingFlow::Interests LumaveilOnboardingFlow::interests() const
{
    // Read from the service on every call, so chips, label and validation text follow the
    // profile's current value; m_local counts only when no getter was given.
    return m_services.interests ? m_services.interests() : m_local;
}

QVariantList LumaveilOnboardingFlow::chips() const
{
    return stylePickerChips(interests());
}

QString LumaveilOnboardingFlow::bulkLabel() const
{
    return bulkSelectionLabel(interests());
}

QString LumaveilOnboardingFlow::stylesValidationMessage() const
{
    const int chosen = selectionCount();
    // An empty message means the choice suffices. If the minimum were 3 with 1 chosen, the text
    // would ask for 2 more.
    if (chosen >= minimumStyles)
        return {};
    return QStringLiteral("Choose %1 more to continue").arg(minimumStyles - chosen);
}

void LumaveilOnboardingFlow::toggle(const QString& interestId)
{
    // An id that matches no interest changes nothing and sends no signal.
    if (const auto interest = interestFromId(interestId))
        write(toggledSelection(interests(), *interest, 0));
}

void LumaveilOnboardingFlow::toggleAll()
{
    write(toggledAll(interests()));
}

void LumaveilOnboardingFlow::write(Interests interests)
{
    // The setter and the getter should be supplied together: with a setter alone, interests()
    // would keep returning the untouched m_local.
    if (m_services.setInterests)
        m_services.setInterests(std::move(interests));
    else
        m_local = std::move(interests);
    // An observed profile announces the change itself.
    if (!m_services.observeInterests)
        Q_EMIT interestsChanged();
}

} // namespace lumaveil
