#pragma once
// The atmospheric hero page's geometry and tracking: the hero height from the view's size, the vertical
// offset published in thresholded steps up to heroHeight + scrollFadeExtension, the hero position in
// pages, the atmospheric items it shows (at most two) and the hero's hold on vertical scrolling.
#include "LumaveilUI/Hero/AtmosphericHeroConfiguration.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace lumaveil {

class AtmosphericHeroScrollState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double heroHeight READ heroHeight NOTIFY heroHeightChanged)
    Q_PROPERTY(double scrollOffset READ scrollOffset NOTIFY scrollOffsetChanged)
    Q_PROPERTY(double fractionalPage READ fractionalPage NOTIFY fractionalPageChanged)
    Q_PROPERTY(bool isHeroScrollEngaged READ isHeroScrollEngaged NOTIFY engagementChanged)
    Q_PROPERTY(int itemCount READ itemCount WRITE setItemCount NOTIFY fractionalPageChanged)
    Q_PROPERTY(QList<int> visibleItems READ visibleItems NOTIFY fractionalPageChanged)
    // "discover" (the default) or "detail": the page's tuning values.
    Q_PROPERTY(QString configurationName READ configurationName WRITE setConfigurationName NOTIFY configurationChanged)
    Q_PROPERTY(double heroMediaVerticalOffset READ heroMediaVerticalOffset NOTIFY configurationChanged)
    Q_PROPERTY(bool frozen READ frozen WRITE setFrozen NOTIFY configurationChanged)

public:
    explicit AtmosphericHeroScrollState(AtmosphericHeroScrollConfiguration configuration = {}, QObject* parent = nullptr);

    const AtmosphericHeroScrollConfiguration& configuration() const { return m_config; }
    void setConfiguration(const AtmosphericHeroScrollConfiguration& configuration);
    double heroMediaVerticalOffset() const { return m_config.heroMediaVerticalOffset; }
    QString configurationName() const { return m_configName; }
    void setConfigurationName(const QString& name);
    // Performance words: "freezeAtmosphere" stops offset tracking.
    bool frozen() const { return m_frozen; }
    void setFrozen(bool frozen);

    double heroHeight() const { return m_heroHeight; }
    double scrollOffset() const { return m_scrollOffset; }
    double fractionalPage() const { return m_fractionalPage; }
    bool isHeroScrollEngaged() const { return m_engaged; }
    int itemCount() const { return m_count; }
    void setItemCount(int count);

    Q_INVOKABLE void updateHeroHeight(double width, double height, double topInset = 0, double leadingInset = 0, double trailingInset = 0);
    Q_INVOKABLE void handleScrollOffsetChange(double y);
    Q_INVOKABLE void updateHeroPageProgress(double page);
    // The page of the initial item (its index, or −1 when it is not among the items), else the position
    // clamped into range; written even when unchanged.
    Q_INVOKABLE void syncFractionalPage(int initialIndex);
    Q_INVOKABLE void updateHeroScrollEngagement(bool engaged);
    // Indices of the current atmospheric item and the next one, when there is one.
    QList<int> visibleItems() const;

Q_SIGNALS:
    void heroHeightChanged();
    void scrollOffsetChanged();
    void fractionalPageChanged();
    void engagementChanged();
    void configurationChanged();

private:
    AtmosphericHeroScrollConfiguration m_config;
    QString m_configName = QStringLiteral("discover");
    double m_heroHeight;
    double m_scrollOffset = 0;
    double m_fractionalPage = 0;
    bool m_engaged = false;
    bool m_frozen = false;
    int m_count = 0;
};

} // namespace lumaveil
