#pragma once

// The state of the main window's navigation view: the sidebar (kept in the standard settings as
// "showSidebar"), the onboarding overlay that follows the onboarding manager, the modal overlays that
// switch off card hover, and the metrics of the now-playing row and the inspector panel.

#include "Platform/Defaults/DefaultsKey.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace tovrani {
class OverlayViewModel;
}

namespace lumaveil {

class OnboardingManager;
class Router;

class AppNavigationModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application")
    Q_PROPERTY(bool showSidebar READ showSidebar WRITE setShowSidebar NOTIFY showSidebarChanged)
    Q_PROPERTY(bool showOnboarding READ showOnboarding NOTIFY showOnboardingChanged)
    // Whether a notice's card shows (the window's view sets it).
    Q_PROPERTY(bool showNotice READ showNotice WRITE setShowNotice NOTIFY showNoticeChanged)
    // Whether the status overlay's modal card shows (the window's view sets it).
    Q_PROPERTY(bool showStatusOverlay READ showStatusOverlay WRITE setShowStatusOverlay NOTIFY stateChanged)
    Q_PROPERTY(bool isPublishing READ isPublishing NOTIFY stateChanged)
    Q_PROPERTY(bool isPresentingModalOverlay READ isPresentingModalOverlay NOTIFY stateChanged)
    Q_PROPERTY(bool isEditor READ isEditor NOTIFY stateChanged)
    Q_PROPERTY(double inspectorWidth READ inspectorWidth NOTIFY stateChanged)
    Q_PROPERTY(double sidebarWidth READ sidebarWidth CONSTANT)
    Q_PROPERTY(double hudHeight READ hudHeightValue CONSTANT)
    Q_PROPERTY(double hudLeadingWidth READ hudLeadingWidth NOTIFY showSidebarChanged)
    Q_PROPERTY(double hudBottomMargin READ hudBottomMargin NOTIFY stateChanged)
    Q_PROPERTY(double hudOpacity READ hudOpacity NOTIFY stateChanged)
    Q_PROPERTY(double auroraLeadingInset READ auroraLeadingInset NOTIFY showSidebarChanged)
    Q_PROPERTY(QObject* onboardingOverlay READ onboardingOverlay CONSTANT)
    Q_PROPERTY(QObject* onboardingManager READ onboardingManagerObject CONSTANT)

public:
    static constexpr double sidebarColumnWidth = 180;
    static constexpr double hudHeight = 54;

    // `completeOnboarding` ends the onboarding (the service container's completion).
    AppNavigationModel(Router& router, OnboardingManager& onboarding, platform::UserDefaults& standardSuite, std::function<void()> completeOnboarding,
        QObject* parent = nullptr);
    ~AppNavigationModel() override;

    bool showSidebar() const;
    void setShowSidebar(bool show);
    bool showOnboarding() const { return m_showOnboarding; }
    bool showNotice() const { return m_showNotice; }
    void setShowNotice(bool show);
    bool showStatusOverlay() const { return m_showStatusOverlay; }
    void setShowStatusOverlay(bool show);
    bool isPublishing() const;
    bool isPresentingModalOverlay() const;
    bool isEditor() const;
    double inspectorWidth() const;
    double sidebarWidth() const { return sidebarColumnWidth; }
    double hudHeightValue() const { return hudHeight; }
    double hudLeadingWidth() const { return showSidebar() ? sidebarColumnWidth + 8 : 0; }
    double hudBottomMargin() const { return isEditor() ? -74 : 10; }
    double hudOpacity() const { return isEditor() ? 0 : 1; }
    double auroraLeadingInset() const { return showSidebar() ? sidebarColumnWidth : 0; }
    QObject* onboardingOverlay() const;
    // The manager the overlay follows (the first-run flow reads its active flow).
    QObject* onboardingManagerObject() const;

    // The flow finished or the overlay was dismissed.
    Q_INVOKABLE void completeOnboarding();

Q_SIGNALS:
    void showSidebarChanged();
    void showOnboardingChanged();
    void showNoticeChanged();
    void stateChanged();

private:
    void mirrorOnboarding();

    Router& m_router;
    OnboardingManager& m_onboarding;
    platform::DefaultsKey<bool> m_showSidebarKey;
    std::function<void()> m_completeOnboarding;
    tovrani::OverlayViewModel* m_onboardingOverlay;
    bool m_showSidebar = true;
    bool m_showOnboarding = false;
    bool m_showNotice = false;
    bool m_showStatusOverlay = false;
};

} // namespace lumaveil
