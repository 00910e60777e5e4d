/*
 * Answers, by page index, what each onboarding page should show, and tells items below a page
 * whether that page is on screen. New steps, changed step values, the completion title and the
 * configuration all funnel into stepsDidChange(), while page moves are announced separately by
 * press(). The per-page functions fetch their step through step() and give a default when it
 * returns null. Onboarding, the attached type, keeps a value on one item and finds it from below
 * by walking up the visual parents.
 */
#include "TovraniProduct/Onboarding/OnboardingPager.h"

#include "TovraniFoundation/Bundle.h"

#include <QQuickItem>

namespace tovrani {

OnboardingPager::OnboardingPager(QObject* parent) : QObject(parent) {}

QQmlListProperty<OnboardingStep> OnboardingPager::stepList()
{
    return {this, nullptr, &OnboardingPager::appendStep, &OnboardingPager::countSteps, &OnboardingPager::stepAt, &OnboardingPager::clearSteps};
}

// Goes through setSteps() so that an appended step gets its connections too. Each append rebuilds
// the whole list: adding three steps one by one raises the revision by three.
void OnboardingPager::appendStep(QQmlListProperty<OnboardingStep>* list, OnboardingStep* step)
{
    auto* pager = static_cast<OnboardingPager*>(list->object);
    QList<OnboardingStep*> steps = pager->steps();
    steps.append(step);
    pager->setSteps(steps);
}

qsizetype OnboardingPager::countSteps(QQmlListProperty<OnboardingStep>* list)
{
    return static_cast<OnboardingPager*>(list->object)->m_steps.size();
}

OnboardingStep* OnboardingPager::stepAt(QQmlListProperty<OnboardingStep>* list, qsizetype index)
{
    return static_cast<OnboardingPager*>(list->object)->step(int(index));
}

void OnboardingPager::clearSteps(QQmlListProperty<OnboardingStep>* list)
{
    static_cast<OnboardingPager*>(list->object)->setSteps({});
}

QList<OnboardingStep*> OnboardingPager::steps() const
{
    QList<OnboardingStep*> steps;
    for (const auto& step : m_steps)
        steps.append(step.data());
    return steps;
}

void OnboardingPager::setSteps(const QList<OnboardingStep*>& steps)
{
    // Without this, a step dropped from the list would still refresh the pager, and a kept one
    // would be connected twice.
    for (const auto& connection : std::as_const(m_stepConnections))
        disconnect(connection);
    m_stepConnections.clear();
    m_steps.clear();
    for (OnboardingStep* step : steps) {
        m_steps.append(step);
        if (step) {
            m_stepConnections << connect(step, &OnboardingStep::changed, this, &OnboardingPager::stepsDidChange);
            // The QPointer already reads null when destroyed is emitted. The entry stays in the
            // list, so the page count and the other indexes hold, and that page falls back to the
            // null defaults.
            m_stepConnections << connect(step, &QObject::destroyed, this, &OnboardingPager::stepsDidChange);
        }
    }
    // New step values keep the page on screen.
    stepsDidChange();
}

void OnboardingPager::setCompleteButtonTitle(const QString& title)
{
    if (title == m_completeButtonTitle)
        return;
    m_completeButtonTitle = title;
    stepsDidChange();
}

void OnboardingPager::setConfiguration(OnboardingViewConfiguration* configuration)
{
    if (configuration == m_configuration)
        return;
    if (m_configuration)
        disconnect(m_configuration, nullptr, this, nullptr);
    m_configuration = configuration;
    if (m_configuration)
        connect(m_configuration, &OnboardingViewConfiguration::changed, this, &OnboardingPager::stepsDidChange);
    stepsDidChange();
}

void OnboardingPager::stepsDidChange()
{
    // Raised before the signal, so bindings that re-read on it see the new number.
    ++m_revision;
    Q_EMIT stepsChanged();
}

OnboardingStep* OnboardingPager::step(int index) const
{
    return index >= 0 && index < m_steps.size() ? m_steps.at(index).data() : nullptr;
}

bool OnboardingPager::showsPageIndicator() const
{
    return m_configuration && m_configuration->showsPageIndicator && stepCount() >= 2;
}

QString OnboardingPager::buttonTitle(int index) const
{
    // Tested first, so a title set on the last step itself is not used.
    if (isLast(index))
        return m_completeButtonTitle;
    const OnboardingStep* current = step(index);
    if (current && !current->primaryButtonTitle().isEmpty())
        return current->primaryButtonTitle();
    return QStringLiteral("Next");
}

bool OnboardingPager::isButtonEnabled(int index) const
{
    const OnboardingStep* current = step(index);
    return !current || current->isPrimaryButtonEnabled();
}

bool OnboardingPager::showsValidationMessage(int index) const
{
    const OnboardingStep* current = step(index);
    return current && !current->validationMessage().isEmpty() && !current->isPrimaryButtonEnabled();
}

bool OnboardingPager::hasMessageRow(int index) const
{
    const auto* content = qobject_cast<const OnboardingContentStep*>(step(index));
    // Custom steps can carry a validation message too, but the cast gives them no row here.
    return content && (showsValidationMessage(index) || content->reservesValidationMessageSpace);
}

QString OnboardingPager::messageRowText(int index) const
{
    const OnboardingStep* current = step(index);
    return current && !current->validationMessage().isEmpty() ? current->validationMessage() : QStringLiteral(" ");
}

OnboardingPager::Artwork OnboardingPager::artwork(int index) const
{
    const auto* highlight = qobject_cast<const OnboardingHighlightStep*>(step(index));
    if (!highlight)
        return Artwork::None;
    // A videoPath the bundle cannot resolve gives an empty URL, so the step falls through to its
    // view or the gradient.
    if (!videoUrl(index).isEmpty())
        return Artwork::Video;
    if (highlight->artworkView)
        return Artwork::View;
    return Artwork::Gradient;
}

QUrl OnboardingPager::videoUrl(int index) const
{
    const auto* highlight = qobject_cast<const OnboardingHighlightStep*>(step(index));
    if (!highlight || highlight->videoPath.isEmpty())
        return {};
    const std::optional<QString> path = Bundle::main().urlForResource(highlight->videoPath);
    return path ? QUrl::fromLocalFile(*path) : QUrl();
}

void OnboardingPager::press(int index)
{
    // With no steps, stepCount() - 1 is -1 and isLast(-1) is true; the range check keeps an empty
    // pager from completing.
    if (index < 0 || index >= stepCount() || !isButtonEnabled(index))
        return;
    if (isLast(index)) {
        Q_EMIT complete();
        return;
    }
    // A double click on page 0 of three moves one page: the first press makes the current page 1,
    // and the second still passes 0 and is dropped.
    if (index != m_currentPage)
        return;
    ++m_currentPage;
    Q_EMIT currentPageChanged();
}

Onboarding::Onboarding(QObject* attachee) : QObject(attachee), m_item(qobject_cast<QQuickItem*>(attachee))
{
    watchAncestors();
}

Onboarding* Onboarding::qmlAttachedProperties(QObject* object)
{
    return new Onboarding(object);
}

// Rebuilds the watches over the whole parent chain, as a move anywhere in it can change the
// nearest page. Ancestors without an attached object get one, so there is a signal to connect to
// before any value is set.
void Onboarding::watchAncestors()
{
    for (const auto& connection : std::as_const(m_watches))
        disconnect(connection);
    m_watches.clear();
    for (QQuickItem* item = m_item; item; item = item->parentItem()) {
        m_watches << connect(item, &QQuickItem::parentChanged, this, [this] {
            watchAncestors();
            Q_EMIT pageIsCurrentChanged();
        });
        // The item's own signal must not be connected to itself, which would recurse without end.
        if (item == m_item)
            continue;
        // An ancestor's value reaches readers below it, however late it was set.
        auto* above = qobject_cast<Onboarding*>(qmlAttachedPropertiesObject<Onboarding>(item, true));
        m_watches << connect(above, &Onboarding::pageIsCurrentChanged, this, &Onboarding::pageIsCurrentChanged);
    }
}

bool Onboarding::pageIsCurrent() const
{
    if (m_isSet)
        return m_value;
    for (QQuickItem* item = m_item ? m_item->parentItem() : nullptr; item; item = item->parentItem()) {
        auto* above = qobject_cast<Onboarding*>(qmlAttachedPropertiesObject<Onboarding>(item, false));
        // Objects created only for watching have m_isSet false and are skipped; otherwise their
        // default true would hide a false set further up.
        if (above && above->m_isSet)
            return above->m_value;
    }
    return true;
}

void Onboarding::setPageIsCurrent(bool isCurrent)
{
    // A first call with true must pass although m_value is already true: it marks the value as
    // set, so it overrides the ancestors.
    if (m_isSet && m_value == isCurrent)
        return;
    m_isSet = true;
    m_value = isCurrent;
    Q_EMIT pageIsCurrentChanged();
}

} // namespace tovrani
