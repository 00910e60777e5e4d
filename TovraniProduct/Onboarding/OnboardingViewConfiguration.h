/*
 * Holds the pager's layout values as public fields that QML reads and writes through MEMBER
 * properties, all sharing one change signal. A write through a property emits it only when the
 * value differs, whereas assigning a field directly in C++ emits nothing. OnboardingPager listens
 * to that signal and refreshes its own bindings on it.
 */
#pragma once
// Every size, spacing and timing of the onboarding pager. A new value holds the standard configuration:
// a 480 × 540 pager, 40 points of padding on every page, a 0.3 s slide and no page indicator.
#include <QObject>
#include <QSizeF>
#include <QtQmlIntegration/qqmlintegration.h>

namespace tovrani {

class OnboardingViewConfiguration : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QSizeF size MEMBER size NOTIFY changed)
    Q_PROPERTY(qreal pagePaddingTop MEMBER pagePaddingTop NOTIFY changed)
    Q_PROPERTY(qreal pagePaddingLeading MEMBER pagePaddingLeading NOTIFY changed)
    Q_PROPERTY(qreal pagePaddingBottom MEMBER pagePaddingBottom NOTIFY changed)
    Q_PROPERTY(qreal pagePaddingTrailing MEMBER pagePaddingTrailing NOTIFY changed)
    Q_PROPERTY(double pageAnimationDuration MEMBER pageAnimationDuration NOTIFY changed)
    Q_PROPERTY(qreal actionSpacing MEMBER actionSpacing NOTIFY changed)
    // 0 or less: as wide as the page allows.
    Q_PROPERTY(qreal actionMaxWidth MEMBER actionMaxWidth NOTIFY changed)
    Q_PROPERTY(int actionAlignment MEMBER actionAlignment NOTIFY changed)
    Q_PROPERTY(qreal validationSpacing MEMBER validationSpacing NOTIFY changed)
    Q_PROPERTY(bool showsPageIndicator MEMBER showsPageIndicator NOTIFY changed)
    Q_PROPERTY(qreal pageIndicatorBottomPadding MEMBER pageIndicatorBottomPadding NOTIFY changed)
    Q_PROPERTY(qreal introIconSize MEMBER introIconSize NOTIFY changed)
    Q_PROPERTY(qreal introIconCornerRadius MEMBER introIconCornerRadius NOTIFY changed)
    Q_PROPERTY(qreal introTopPadding MEMBER introTopPadding NOTIFY changed)
    Q_PROPERTY(qreal introHeroSpacing MEMBER introHeroSpacing NOTIFY changed)
    Q_PROPERTY(qreal introTitleSpacing MEMBER introTitleSpacing NOTIFY changed)
    Q_PROPERTY(qreal introSectionSpacing MEMBER introSectionSpacing NOTIFY changed)
    Q_PROPERTY(qreal introFeatureSpacing MEMBER introFeatureSpacing NOTIFY changed)
    Q_PROPERTY(qreal introFeatureMaxWidth MEMBER introFeatureMaxWidth NOTIFY changed)
    Q_PROPERTY(qreal highlightArtworkHeight MEMBER highlightArtworkHeight NOTIFY changed)
    Q_PROPERTY(qreal highlightSectionSpacing MEMBER highlightSectionSpacing NOTIFY changed)
    Q_PROPERTY(qreal customHeaderSpacing MEMBER customHeaderSpacing NOTIFY changed)

public:
    using QObject::QObject;

    // Width, then height. With the standard paddings of 40 on each side, 400 × 460 points remain
    // inside them.
    QSizeF size{480, 540};
    qreal pagePaddingTop = 40;
    qreal pagePaddingLeading = 40;
    qreal pagePaddingBottom = 40;
    qreal pagePaddingTrailing = 40;
    // In seconds, while QML animations count milliseconds: 0.3 corresponds to 300.
    double pageAnimationDuration = 0.3;
    qreal actionSpacing = 24;
    qreal actionMaxWidth = 0;
    // Qt alignment flags kept as a plain int, so QML can assign values such as Qt.AlignCenter.
    int actionAlignment = Qt::AlignCenter;
    qreal validationSpacing = 10;
    // True is not enough by itself: a pager with a single step still shows no indicator.
    bool showsPageIndicator = false;
    qreal pageIndicatorBottomPadding = 16;
    qreal introIconSize = 120;
    // Independent of introIconSize: 24 is a fifth of 120, but a new icon size does not scale it.
    qreal introIconCornerRadius = 24;
    // The only negative default, so clamping it at zero would alter the standard layout.
    qreal introTopPadding = -10;
    qreal introHeroSpacing = 20;
    qreal introTitleSpacing = 12;
    qreal introSectionSpacing = 32;
    qreal introFeatureSpacing = 20;
    qreal introFeatureMaxWidth = 360;
    qreal highlightArtworkHeight = 220;
    qreal highlightSectionSpacing = 28;
    qreal customHeaderSpacing = 20;

Q_SIGNALS:
    // Does not say which value changed, so listeners re-read what they use. C++ code that assigns
    // fields directly has to emit it afterwards.
    void changed();
};

} // namespace tovrani
