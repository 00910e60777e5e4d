#pragma once
// Whether the main window shows an onboarding flow, and which one.
#include "LumaveilKit/Records/CatalogVocabularies.h"

#include <QObject>

#include <optional>
#include <set>

namespace lumaveil {

class MainSettings;

class OnboardingManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showOnboarding READ showOnboarding NOTIFY showOnboardingChanged)
    Q_PROPERTY(int activeFlow READ activeFlowValue NOTIFY activeFlowChanged)

public:
    enum class Flow { firstRun, interestSelectionRequired };
    Q_ENUM(Flow)

    // The onboarding version a completed first-run flow stores.
    static constexpr qint64 currentVersion = 3;

    explicit OnboardingManager(MainSettings& settings, QObject* parent = nullptr);

    virtual bool showOnboarding() const { return m_showOnboarding; }
    virtual std::optional<Flow> activeFlow() const { return m_activeFlow; }
    virtual void completeOnboarding();
    virtual void updateFlow(const std::set<LumaveilInterest>& interests);

    // -1 when no flow is due, else the flow's value (for QML).
    int activeFlowValue() const { return m_activeFlow ? int(*m_activeFlow) : -1; }

Q_SIGNALS:
    void showOnboardingChanged();
    void activeFlowChanged();

private:
    void setActiveFlow(std::optional<Flow> flow);
    void setShowOnboarding(bool show);
    qint64 completedVersion() const;

    MainSettings& m_settings;
    bool m_showOnboarding = false;
    std::optional<Flow> m_activeFlow;
};

} // namespace lumaveil
