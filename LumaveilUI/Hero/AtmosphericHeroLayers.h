#pragma once
// What the atmospheric hero background draws for the page's state: the artwork of the hero item in view
// cross-fading to the next one, the material's tint deepening as the page scrolls, the eased masks that
// let artwork and material rise with the hero's visible bottom edge, the boundary band along that edge,
// and the edge vignette over the hero media.
#include "LumaveilUI/Hero/AtmosphericHeroConfiguration.h"
#include "LumaveilUI/Hero/AtmosphericHeroScrollState.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QPointF>
#include <QSizeF>
#include <QVector3D>
#include <QVector4D>
#include <QtQml/qqmlregistration.h>

#include <array>

namespace lumaveil {

namespace atmosphere {

// The library's page colour: 10/255 grey when dark, 248/247/245 otherwise.
QColor auroraBaseColor(bool dark);

struct ArtworkSelection {
    int current = -1;
    int next = -1; // looked up only while the progress is above 0.001
    double progress = 0;
};
ArtworkSelection selectArtwork(int count, double fractionalPage);

double tintOpacity(double scrollOffset, double heroHeight, const AtmosphericHeroScrollConfiguration& c);

// The picture covers the container's width and at least max(container height, minimumHeight), keeping
// its aspect.
QSizeF fillSize(QSizeF image, QSizeF container, double minimumHeight);

// y as a fraction of the layer height (measured against 1 for a layer of height 1 or less).
double fraction(double y, double height);

struct FadeMask {
    enum Kind { Opaque, Hidden, Gradient };
    Kind kind = Opaque;
    double from = 0; // fractions: hidden above `from`, shown below `to`, eased between
    double to = 0;
    bool operator==(const FadeMask&) const = default;
};
FadeMask transitionMask(double height, double topInset, double visibleHero, double verticalOffset, const AtmosphericHeroScrollConfiguration& c);

struct BandMask {
    bool present = false; // both fade heights ≤ 0: no band at all
    bool visible = false;
    double start = 0; // fractions: clear at start and end, opaque at center
    double center = 0;
    double end = 0;
    bool operator==(const BandMask&) const = default;
};
BandMask boundaryBand(double height, double topInset, double visibleHero, const AtmosphericHeroScrollConfiguration& c);

// The 48 (k/47, easeInOut(k/47)) pairs of the eased fade, built once.
const std::array<QPointF, 48>& easedFadePairs();

// A mask's opacity at y (a fraction of the layer): 0 above `from`, 1 below `to`, between them the eased
// fade's stops joined linearly. The band is clear at its start and end and opaque at its centre.
double fadeOpacity(const FadeMask& mask, double y);
double bandOpacity(const BandMask& band, double y);

// One row of the atmosphere with the pictures' colour C (premultiplied) left open: the row draws
// `color` + `pictureWeight` × (C − C.a × `under`) at alpha 1 − `clearance` + `pictureWeight` × C.a,
// which is the pictures under the artwork mask, the material over them under its mask, the band over
// that, and (opaque) the page colour under all of it. Colours are premultiplied; `under` is the page
// colour when opaque, else nothing.
struct AtmosphereRow {
    QVector3D color;
    double pictureWeight = 0;
    double clearance = 1; // what the material and the band let through
};
AtmosphereRow atmosphereRow(
    double artwork, double material, double band, const QVector4D& materialColor, const QVector4D& bandColor, const QVector3D& base, bool opaque);

struct Vignette {
    double width = 0; // leading inset + area width
    double shift = 0; // moved left by the leading inset
    double leadingBand = 0;
    double leadingSolid = 0; // the band's location up to which it stays at full strength
    double trailingBand = 0;
};
Vignette vignette(double width, double leadingInset);

} // namespace atmosphere

class AtmosphericHeroLayers : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(lumaveil::AtmosphericHeroScrollState* state READ state WRITE setState NOTIFY changed)
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY changed)
    Q_PROPERTY(double height READ height WRITE setHeight NOTIFY changed)
    Q_PROPERTY(double topInset READ topInset WRITE setTopInset NOTIFY changed)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY changed)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor NOTIFY changed)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY changed)
    Q_PROPERTY(int nextIndex READ nextIndex NOTIFY changed)
    Q_PROPERTY(double lowerOpacity READ lowerOpacity NOTIFY changed)
    Q_PROPERTY(double upperOpacity READ upperOpacity NOTIFY changed)
    Q_PROPERTY(double tintOpacity READ tintOpacity NOTIFY offsetChanged)
    Q_PROPERTY(double atmosphereHeight READ atmosphereHeight NOTIFY changed)
    Q_PROPERTY(double minimumHeight READ minimumHeight NOTIFY changed)
    Q_PROPERTY(double heroMediaY READ heroMediaY NOTIFY offsetChanged)
    Q_PROPERTY(QVariantMap artworkMask READ artworkMask NOTIFY offsetChanged)
    Q_PROPERTY(QVariantMap materialMask READ materialMask NOTIFY offsetChanged)
    Q_PROPERTY(QVariantMap band READ band NOTIFY offsetChanged)
    // Configuration values the layers draw with.
    Q_PROPERTY(double blurRadius READ blurRadius NOTIFY changed)
    Q_PROPERTY(double saturation READ saturation NOTIFY changed)
    Q_PROPERTY(double imageVerticalOffset READ imageVerticalOffset NOTIFY changed)
    Q_PROPERTY(double materialOpacity READ materialOpacity NOTIFY changed)
    Q_PROPERTY(int material READ material NOTIFY changed)
    Q_PROPERTY(int blendingMode READ blendingMode NOTIFY changed)
    Q_PROPERTY(double boundaryTintOpacity READ boundaryTintOpacity NOTIFY changed)

public:
    explicit AtmosphericHeroLayers(QObject* parent = nullptr) : QObject(parent) {}

    AtmosphericHeroScrollState* state() const { return m_state; }
    void setState(AtmosphericHeroScrollState* state);
    double width() const { return m_width; }
    void setWidth(double w) { setValue(m_width, w); }
    double height() const { return m_height; }
    void setHeight(double h) { setValue(m_height, h); }
    double topInset() const { return m_topInset; }
    void setTopInset(double t) { setValue(m_topInset, t); }
    bool dark() const { return m_dark; }
    void setDark(bool dark);

    const AtmosphericHeroScrollConfiguration& configuration() const;
    QColor backgroundColor() const;
    int currentIndex() const { return selection().current; }
    int nextIndex() const { return selection().next; }
    double lowerOpacity() const { return configuration().atmosphericImageOpacity * (1 - selection().progress); }
    double upperOpacity() const { return configuration().atmosphericImageOpacity * selection().progress; }
    double tintOpacity() const;
    double atmosphereHeight() const { return m_height + std::max(m_topInset, 0.0); }
    double minimumHeight() const;
    double heroMediaY() const;
    double visibleHero() const;
    atmosphere::FadeMask artworkFade() const;
    atmosphere::FadeMask materialFade() const;
    atmosphere::BandMask bandMask() const;
    QVariantMap artworkMask() const;
    QVariantMap materialMask() const;
    QVariantMap band() const;

    double blurRadius() const { return configuration().atmosphericImageBlurRadius; }
    double saturation() const { return configuration().atmosphericImageSaturation; }
    double imageVerticalOffset() const { return configuration().atmosphericImageVerticalOffset; }
    double materialOpacity() const { return configuration().transitionMaterialOpacity; }
    int material() const { return configuration().transitionMaterial; }
    int blendingMode() const { return configuration().transitionMaterialBlendingMode; }
    double boundaryTintOpacity() const { return configuration().boundaryMaterialTintOpacity; }

    // The frame of a picture of this aspect (width / height) in the atmosphere.
    Q_INVOKABLE QSizeF fillSize(double aspectRatio) const;

Q_SIGNALS:
    void changed();
    // The scroll offset moved: only the tint, the masks, the band and the hero media follow it.
    void offsetChanged();

private:
    atmosphere::ArtworkSelection selection() const;
    void setValue(double& field, double value);

    QPointer<AtmosphericHeroScrollState> m_state;
    double m_width = 0;
    double m_height = 0;
    double m_topInset = 0;
    bool m_dark = false;
};

} // namespace lumaveil
