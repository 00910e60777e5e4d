#pragma once
// The Discover page's own logic over its view model: the hero page and shelf positions it restores,
// the shelf arrows' navigation commands, the card callbacks of the promotion host, the state overlay's
// texts and the shelf stress mode of the diagnostics. Main thread only.
#include "Lumaveil/App/Discover/DiscoverPerfDiagnostics.h"
#include "Lumaveil/App/Discover/DiscoverShelfControls.h"
#include "Lumaveil/App/Discover/DiscoverViewModel.h"
#include "TovraniFoundation/Concurrency/CancellationToken.h"
#include "TovraniFoundation/Concurrency/Clock.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace lumaveil {

class DiscoverPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(lumaveil::DiscoverViewModel* viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    Q_PROPERTY(QString restoredHeroItemID READ restoredHeroItemID NOTIFY restorationChanged)
    Q_PROPERTY(QString sectionsKey READ sectionsKey NOTIFY sectionsKeyChanged)
    Q_PROPERTY(QString commandSectionID READ commandSectionID NOTIFY navigationCommandChanged)
    Q_PROPERTY(int commandDelta READ commandDelta NOTIFY navigationCommandChanged)
    Q_PROPERTY(int commandSequence READ commandSequence NOTIFY navigationCommandChanged)
    Q_PROPERTY(bool showsStateOverlay READ showsStateOverlay NOTIFY stateOverlayChanged)
    Q_PROPERTY(bool showsProgress READ showsProgress NOTIFY stateOverlayChanged)
    Q_PROPERTY(QString stateTitle READ stateTitle NOTIFY stateOverlayChanged)
    Q_PROPERTY(QString stateSymbol READ stateSymbol NOTIFY stateOverlayChanged)
    Q_PROPERTY(QString stateDescription READ stateDescription NOTIFY stateOverlayChanged)

public:
    static constexpr int stressRounds = 24;
    static constexpr int aggressiveStressRounds = 160;
    static constexpr tovrani::Milliseconds stressPause{120};
    static constexpr tovrani::Milliseconds aggressiveStressPause{16};
    static constexpr tovrani::Milliseconds stressStartDelay{1000};

    // A new view model over the application's services unless one is set before the page appears.
    explicit DiscoverPageModel(QObject* parent = nullptr);
    // Tests: their own diagnostics, restoration store and clock.
    DiscoverPageModel(
        DiscoverPerfDiagnostics& diagnostics, DiscoverViewRestorationStore& restoration, tovrani::Clock& clock, QObject* parent = nullptr);
    ~DiscoverPageModel() override;

    DiscoverViewModel* viewModel();
    void setViewModel(DiscoverViewModel* viewModel);

    QString restoredHeroItemID() const;
    QString sectionsKey() const { return m_sectionsKey; }
    const std::optional<DiscoverShelfNavigationCommand>& shelfNavigationCommand() const { return m_shelfNavigationCommand; }
    int shelfNavigationSequence() const { return m_shelfNavigationSequence; }
    QString commandSectionID() const { return m_shelfNavigationCommand ? m_shelfNavigationCommand->sectionID : QString(); }
    int commandDelta() const { return m_shelfNavigationCommand ? m_shelfNavigationCommand->delta : 0; }
    int commandSequence() const { return m_shelfNavigationCommand ? m_shelfNavigationCommand->sequence : 0; }

    bool showsStateOverlay() const;
    bool showsProgress() const;
    QString stateTitle() const;
    QString stateSymbol() const;
    QString stateDescription() const;

    // The page appeared: starts the first load, and the diagnostics monitor once the page is on screen.
    Q_INVOKABLE void appear();
    // The page is in `window`: it is on screen once the window has drawn a frame after this call. The
    // main thread waits for the whole first frame of a newly shown window, which is the launch's time,
    // not a stall of the shown page, so the monitor starts after it.
    Q_INVOKABLE void watchWindow(QQuickWindow* window);
    bool isOnScreen() const { return m_isOnScreen; }
    Q_INVOKABLE void refresh();
    // The hero settled on a page.
    Q_INVOKABLE void recordHeroItem(const QString& lumaveilId);

    static QString shelfRestorationKey(const LumaveilSection& section, const std::optional<QString>& detailRoute);
    std::optional<QString> restoredShelfItemID(const LumaveilSection& section, const QString& key) const;
    void recordShelfItem(const std::optional<QString>& itemID, const QString& key);
    Q_INVOKABLE QString shelfKey(const QString& sectionID) const;
    Q_INVOKABLE QString restoredShelfItem(const QString& sectionID) const;
    Q_INVOKABLE void recordShelfScroll(const QString& sectionID, const QString& itemID);

    // Shelves 0, 3, 6, … are large; shelves 3-5, 9-11, … are tinted.
    Q_INVOKABLE static bool isLargeShelf(int index) { return index % 3 == 0; }
    Q_INVOKABLE static bool hasTintedShelf(int index) { return (index / 3) % 2 == 1; }

    // The arrows: a new command for the section, with the next sequence.
    Q_INVOKABLE void navigateShelf(const QString& sectionID, int step);

    // The card under a promotion payload ({ itemID, sectionID }), or nothing.
    std::optional<LumaveilCatalogItem> catalogItem(const DiscoverShelfPromotionPayload& payload) const;
    // The item's QML form ({ lumaveilId, title, thumbnailId, previewId }), or an empty map.
    Q_INVOKABLE QVariantMap promotedItem(const QVariant& payload) const;
    Q_INVOKABLE void openCard(const QVariant& payload);
    // The lumaveil id for the card's menu, or "" for no menu.
    Q_INVOKABLE QString menuLumaveilID(const QVariant& payload) const;

    // The stress mode's run for the current sections (returns at once unless it is switched on).
    tovrani::Task<> runShelfStress(tovrani::CancellationToken token);
    bool isStressRunning() const { return m_stressToken.has_value(); }

Q_SIGNALS:
    void viewModelChanged();
    void restorationChanged();
    void sectionsKeyChanged();
    void navigationCommandChanged();
    void stateOverlayChanged();

private:
    void connectViewModel();
    void sectionsDidChange();
    void setCommand(DiscoverShelfNavigationCommand command);
    static tovrani::Task<> runStress(QPointer<DiscoverPageModel> self, tovrani::CancellationToken token);

    DiscoverPerfDiagnostics& m_diagnostics;
    DiscoverViewRestorationStore& m_restoration;
    tovrani::Clock& m_clock;
    QPointer<DiscoverViewModel> m_viewModel;
    DiscoverViewModel* m_ownedViewModel = nullptr;
    std::vector<QMetaObject::Connection> m_connections;
    QString m_sectionsKey;
    std::optional<DiscoverShelfNavigationCommand> m_shelfNavigationCommand;
    int m_shelfNavigationSequence = 0;
    std::optional<tovrani::CancellationToken> m_stressToken;
    bool m_isOnScreen = false;
    QMetaObject::Connection m_frameWatch;
};

} // namespace lumaveil
