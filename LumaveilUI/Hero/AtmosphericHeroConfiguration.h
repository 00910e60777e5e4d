/*
 * A plain value type whose defaults are the Discover page's settings, with detail() overriding six
 * of them. AtmosphericHeroLayers reads the values to build its masks, tint and sizes, and falls
 * back to a default-constructed one when it has no state.
 */
#pragma once
// The tuning values of an atmospheric hero page, as the Discover and detail pages set them.
#include <QColor>

namespace lumaveil {

struct AtmosphericHeroScrollConfiguration {
    double minimumHeroHeight = 470;
    double maximumHeroHeight = 700;
    double heroAspectRatio = 2.35;
    double scrollFadeExtension = 220;
    double scrollOffsetUpdateThreshold = 0.75;
    double pageProgressUpdateThreshold = 0.001;
    double heroMediaVerticalOffset = 0;
    double atmosphericImageOpacity = 0.46;
    double atmosphericImageSaturation = 1.25;
    double atmosphericImageVerticalOffset = 0;
    double atmosphericImageBlurRadius = 15;
    double atmosphericImageMaskVerticalOffset = 20;
    double atmosphericMinimumExtraHeight = 260;
    double transitionMaterialOpacity = 1.0;
    double transitionMaterialTintOpacity = 0.3;
    // Added to the tint opacity in proportion to the scroll, so the defaults go from 0.3 to 0.7
    // over the hero height plus scrollFadeExtension.
    double transitionMaterialScrollTintBoost = 0.4;
    // The mask gradient starts this far above the offset hero edge and ends
    // transitionMaterialContinuationHeight below it, 239 in all by default.
    double transitionMaterialFadeHeight = 149;
    double transitionMaterialContinuationHeight = 90;
    double transitionMaterialVerticalOffset = -70;
    int transitionMaterial = 13;            // heads-up window (VisualEffectView.Material.HudWindow)
    int transitionMaterialBlendingMode = 1; // within window
    QColor backgroundColor;                 // invalid: the shared page background colour
    bool fillsViewportHeight = false;
    double boundaryMaterialFadeAboveHeight = 130;
    double boundaryMaterialFadeBelowHeight = 420;
    double boundaryMaterialTintOpacity = 0.16;

    // Compares each field exactly, so a new field is covered without further code.
    bool operator==(const AtmosphericHeroScrollConfiguration&) const = default;

    static AtmosphericHeroScrollConfiguration discover() { return {}; }
    // Starts from the defaults, so a changed default also reaches the detail page unless it is
    // overridden here.
    static AtmosphericHeroScrollConfiguration detail()
    {
        AtmosphericHeroScrollConfiguration c;
        c.atmosphericImageMaskVerticalOffset = -40;
        c.transitionMaterialVerticalOffset = -137;
        c.fillsViewportHeight = true;
        c.boundaryMaterialFadeAboveHeight = 340;
        c.boundaryMaterialFadeBelowHeight = 680;
        c.boundaryMaterialTintOpacity = 0.2;
        return c;
    }
};

} // namespace lumaveil
