#pragma once
// The first-run flow over the product shell's pager: which pages show (all four, or the styles page alone
// when only interests are missing), the last button's title, the styles page's chips, button and message,
// and the pager's fixed layout. The interests live in the profile: every chip press writes them there at
// once; the host's completion saves and syncs them.
#include "Lumaveil/App/Routing/OnboardingManager.h"
#include "LumaveilKit/Records/CatalogVocabularies.h"
#include "TovraniFoundation/Publisher.h"
#include "TovraniProduct/Onboarding/OnboardingViewConfiguration.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <optional>
#include <set>

namespace lumaveil {

class LumaveilOnboardingFlow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The host's onboarding manager (the window hands in its own); else the service container's.
    Q_PROPERTY(QObject* onboardingManager READ onboardingManagerObject WRITE setOnboardingManager NOTIFY flowChanged)
    Q_PROPERTY(bool interestSelectionOnly READ interestSelectionOnly NOTIFY flowChanged)
    Q_PROPERTY(QStringList pages READ pages NOTIFY flowChanged)
    Q_PROPERTY(QString completeButtonTitle READ completeButtonTitle NOTIFY flowChanged)
    Q_PROPERTY(tovrani::OnboardingViewConfiguration* pagerConfiguration READ pagerConfiguration CONSTANT)
    Q_PROPERTY(int minimumSelectionCount READ minimumSelectionCount CONSTANT)
    Q_PROPERTY(QString stylesSubtitle READ stylesSubtitle CONSTANT)
    Q_PROPERTY(QVariantList chips READ chips NOTIFY interestsChanged)
    Q_PROPERTY(QString bulkLabel READ bulkLabel NOTIFY interestsChanged)
    Q_PROPERTY(int selectionCount READ selectionCount NOTIFY interestsChanged)
    Q_PROPERTY(bool stylesButtonEnabled READ stylesButtonEnabled NOTIFY interestsChanged)
    Q_PROPERTY(QString stylesValidationMessage READ stylesValidationMessage NOTIFY interestsChanged)

public:
    using Interests = std::set<LumaveilInterest>;
    struct Services {
        std::function<Interests()> interests;
        std::function<void(Interests)> setInterests;
        // Calls back on each later change of the interests, whoever made it, until the handle goes.
        std::function<tovrani::Cancellable(std::function<void()>)> observeInterests;
        // The active flow and its changes; none shows the first-run pages.
        QPointer<OnboardingManager> onboarding;
    };
    static constexpr int minimumStyles = 3;

    // Over AppServices::shared() once the application has built it; a flow shown on its own keeps its
    // interests in memory.
    explicit LumaveilOnboardingFlow(QObject* parent = nullptr);
    LumaveilOnboardingFlow(Services services, QObject* parent = nullptr);
    ~LumaveilOnboardingFlow() override;

    QObject* onboardingManagerObject() const { return m_services.onboarding; }
    // Follows this manager's active flow from now on; null keeps the current one.
    void setOnboardingManager(QObject* manager);
    bool interestSelectionOnly() const;
    // "welcome", "styles", "browse", "lockScreen", in order.
    QStringList pages() const;
    QString completeButtonTitle() const;
    tovrani::OnboardingViewConfiguration* pagerConfiguration() const { return m_configuration; }
    int minimumSelectionCount() const { return minimumStyles; }
    QString stylesSubtitle() const;

    Interests interests() const;
    QVariantList chips() const;
    QString bulkLabel() const;
    int selectionCount() const { return int(interests().size()); }
    bool stylesButtonEnabled() const { return selectionCount() >= minimumStyles; }
    // "Choose N more to continue" until three are chosen, then none.
    QString stylesValidationMessage() const;

    // A chip of the styles page: the page's own picker lets every chip go (the button enforces three).
    Q_INVOKABLE void toggle(const QString& interestId);
    Q_INVOKABLE void toggleAll();

Q_SIGNALS:
    void flowChanged();
    void interestsChanged();

private:
    void write(Interests interests);

    Services m_services;
    tovrani::OnboardingViewConfiguration* m_configuration;
    Interests m_local;
    tovrani::Cancellable m_observation;
    QMetaObject::Connection m_flowConnection;
};

} // namespace lumaveil
