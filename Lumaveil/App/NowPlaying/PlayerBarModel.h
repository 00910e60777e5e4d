#pragma once

// The player bar's tabs: one per display whose player is shown, in tab order. A mirrored bar shows the
// selected display's tab alone; per display, every enabled display, sorted by name. Rows are keyed by
// their geometry identifier, so the selected display's tab ("shared") stays one delegate whose geometry
// animates while the selection or the mode moves it.

#include "Lumaveil/App/NowPlaying/DisplayMenu.h"
#include "Lumaveil/App/NowPlaying/NowPlayingContext.h"
#include "Lumaveil/App/NowPlaying/PlayerTabModel.h"
#include "Lumaveil/Playback/PlayerArrangement.h"
#include "Lumaveil/Playback/PlayerConfiguration.h"
#include "TovraniFoundation/Publisher.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

namespace lumaveil {

class PlayerBarModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool isMirrored READ isMirrored NOTIFY isMirroredChanged)
    // The visible ids in order, joined: the animation trigger of the tab row.
    Q_PROPERTY(QString visibleIdsKey READ visibleIdsKey NOTIFY visibleIdsKeyChanged)

public:
    enum Role { TabRole = Qt::UserRole + 1, GeometryIdRole, PlayerIdRole };

    explicit PlayerBarModel(QObject* parent = nullptr);
    explicit PlayerBarModel(NowPlayingContext context, QObject* parent = nullptr);
    ~PlayerBarModel() override;

    static QList<PlayerItem> visibleItems(
        const QList<PlayerItem>& items, const std::optional<QUuid>& selection, const PlayerConfiguration& configuration);
    // "shared" for the selected player, else the id's upper-case hyphenated text.
    static QString geometryIdentifier(const PlayerItem& item, const std::optional<QUuid>& selection);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    bool isMirrored() const { return m_configuration.mode == DisplayMode::mirrored; }
    QString visibleIdsKey() const { return m_visibleIdsKey; }
    PlayerTabModel* tab(int row) const;
    QString geometryIdAt(int row) const;

    const QList<PlayerItem>& items() const { return m_items; }
    const std::optional<QUuid>& selection() const { return m_selection; }
    const PlayerConfiguration& configuration() const { return m_configuration; }

Q_SIGNALS:
    void countChanged();
    void isMirroredChanged();
    void visibleIdsKeyChanged();
    // A state took a new value (a repeated value assigns nothing).
    void itemsChanged();
    void selectionChanged();
    void configurationChanged();

private:
    struct Row {
        QString key;
        std::unique_ptr<PlayerTabModel> tab;
    };
    void rebuild();

    NowPlayingContext m_context;
    QList<PlayerItem> m_items;
    std::optional<QUuid> m_selection;
    PlayerConfiguration m_configuration;
    std::vector<Row> m_rows;
    QString m_visibleIdsKey;
    std::vector<tovrani::Cancellable> m_subscriptions;
};

} // namespace lumaveil
