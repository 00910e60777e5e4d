#pragma once
// One Discover shelf's state: its card size, how many cards fit, which card is at the leading edge,
// whether it can move, the scroll back to a restored card and the moves the page's arrows ask for.
// The shelf's QML reports its scroll geometry and scrolls when asked (scrollRequested). Main thread only.
#include "Lumaveil/App/Discover/DiscoverShelfControls.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace lumaveil {

class DiscoverShelfState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString sectionID READ sectionID WRITE setSectionID NOTIFY configurationChanged)
    Q_PROPERTY(QStringList itemIDs READ itemIDs WRITE setItemIDs NOTIFY configurationChanged)
    Q_PROPERTY(bool isLargeStyle READ isLargeStyle WRITE setLargeStyle NOTIFY configurationChanged)
    Q_PROPERTY(double spacing READ spacing WRITE setSpacing NOTIFY configurationChanged)
    Q_PROPERTY(double horizontalContentPadding READ horizontalContentPadding WRITE setHorizontalContentPadding NOTIFY configurationChanged)
    // Set once when the shelf is made: the card to scroll back to.
    Q_PROPERTY(QString restoredItemID READ restoredItemID WRITE setRestoredItemID NOTIFY configurationChanged)
    Q_PROPERTY(double containerWidth READ containerWidth WRITE setContainerWidth NOTIFY layoutChanged)
    Q_PROPERTY(double cardWidth READ cardWidth NOTIFY configurationChanged)
    Q_PROPERTY(double cardHeight READ cardHeight NOTIFY configurationChanged)
    Q_PROPERTY(int visibleCardCount READ visibleCardCount NOTIFY layoutChanged)
    Q_PROPERTY(int targetIndex READ targetIndex NOTIFY layoutChanged)
    Q_PROPERTY(bool canNavigateLeft READ canNavigateLeft NOTIFY layoutChanged)
    Q_PROPERTY(bool canNavigateRight READ canNavigateRight NOTIFY layoutChanged)
    Q_PROPERTY(bool isRestoringInitialScroll READ isRestoringInitialScroll NOTIFY layoutChanged)

public:
    explicit DiscoverShelfState(QObject* parent = nullptr);

    // The Discover performance words this shelf reacts to (the process's by default).
    void setPerfModeContains(std::function<bool(const QString&)> contains) { m_perfModeContains = std::move(contains); }

    QString sectionID() const { return m_sectionID; }
    void setSectionID(const QString& id);
    QStringList itemIDs() const { return m_itemIDs; }
    void setItemIDs(const QStringList& ids);
    bool isLargeStyle() const { return m_isLargeStyle; }
    void setLargeStyle(bool large);
    double spacing() const { return m_spacing; }
    void setSpacing(double spacing);
    double horizontalContentPadding() const { return m_horizontalContentPadding; }
    void setHorizontalContentPadding(double padding);
    QString restoredItemID() const { return m_restoredItemID; }
    void setRestoredItemID(const QString& id);
    double containerWidth() const { return m_containerWidth; }
    // Rounded to half points; a change under half a point is ignored.
    void setContainerWidth(double width);

    double cardWidth() const { return m_isLargeStyle ? 320 : 240; }
    double cardHeight() const { return cardWidth() / 1.6; }
    int visibleCardCount() const;
    int targetIndex() const { return m_targetIndex; }
    bool canNavigateLeft() const;
    bool canNavigateRight() const;
    bool isRestoringInitialScroll() const { return m_isRestoringInitialScroll; }
    const std::optional<DiscoverShelfScrollNavigationState>& scrollNavigationState() const { return m_scrollNavigationState; }
    const std::optional<QString>& initialScrollID() const { return m_initialScrollID; }

    // The row scrolled: x is the content offset plus the leading inset.
    Q_INVOKABLE void reportScroll(double x, double visibleMaxX, double contentWidth);
    void updateNavigationState(const DiscoverShelfScrollNavigationState& state);
    void updateVisibleItem(int index, const QString& itemID);
    // The page's latest command; acts only on its own section's commands.
    Q_INVOKABLE void applyNavigationCommand(const QString& sectionID, int delta, int sequence);
    void applyNavigationCommand(const std::optional<DiscoverShelfNavigationCommand>& command);
    // The shelf was shown: asks for the scroll back to the restored card (without animation), after
    // which every change of the leading card is reported.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void finishInitialScroll();

Q_SIGNALS:
    void configurationChanged();
    void layoutChanged();
    // The card now at the leading edge ("" for none).
    void scrolledItemChange(const QString& itemID);
    // Scroll the row so the card at `index` is at the leading edge.
    void scrollRequested(int index, bool animated);

private:
    bool perfMode(const char* word) const;
    void restoreFromID();

    std::function<bool(const QString&)> m_perfModeContains;
    QString m_sectionID;
    QStringList m_itemIDs;
    bool m_isLargeStyle = false;
    double m_spacing = 12;
    double m_horizontalContentPadding = 30;
    QString m_restoredItemID;
    int m_targetIndex = 0;
    double m_containerWidth = 0;
    std::optional<DiscoverShelfScrollNavigationState> m_scrollNavigationState;
    std::optional<QString> m_initialScrollID;
    bool m_isRestoringInitialScroll = false;
    std::optional<DiscoverShelfNavigationCommand> m_lastCommand;
    bool m_hasAppeared = false;
};

} // namespace lumaveil
