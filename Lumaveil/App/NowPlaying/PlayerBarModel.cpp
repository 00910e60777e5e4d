/*
 * Turns the player manager's arrangement, selection and configuration into the rows of the tab
 * bar. A changed value of any of the three is stored, announced and followed by rebuild(), which
 * picks the visible items, gives them keys and patches the rows one at a time. The model is never
 * reset, so a row whose key survives keeps its tab object.
 */
#include "Lumaveil/App/NowPlaying/PlayerBarModel.h"

#include "Lumaveil/App/NowPlaying/NowPlayingMirror.h"
#include "Lumaveil/Playback/PlayerManager.h"

#include <QPointer>
#include <QQmlEngine>

#include <algorithm>

namespace lumaveil {

PlayerBarModel::PlayerBarModel(QObject* parent) : PlayerBarModel(NowPlayingContext::shared(), parent) {}

PlayerBarModel::PlayerBarModel(NowPlayingContext context, QObject* parent)
    : QAbstractListModel(parent)
    , m_context(context)
    , m_configuration(context.player->configuration().value())
{
    using Model = PlayerBarModel;
    mirrorPublished(this, m_context.player->current().publisher().map([](const PlayerArrangement& a) { return a.items(); }), &Model::m_items,
        &Model::itemsChanged, m_subscriptions, &Model::rebuild);
    mirrorPublished(
        this, m_context.player->selectedPlayerID().publisher(), &Model::m_selection, &Model::selectionChanged, m_subscriptions, &Model::rebuild);
    QPointer<PlayerBarModel> self(this);
    // The configuration has its own sink because a mode change must also announce
    // isMirroredChanged, between storing the value and rebuilding.
    m_context.player->configuration()
        .publisher()
        .sink([self](const PlayerConfiguration& configuration) {
            if (!self || configuration == self->m_configuration)
                return;
            // Read before the assignment: isMirrored() looks at m_configuration, so afterwards the
            // old mode would be lost.
            const bool wasMirrored = self->isMirrored();
            self->m_configuration = configuration;
            Q_EMIT self->configurationChanged();
            if (wasMirrored != self->isMirrored())
                Q_EMIT self->isMirroredChanged();
            self->rebuild();
        })
        .store(m_subscriptions);
    // Values equal to the stored ones run no rebuild, so this call settles the rows whatever the
    // subscriptions have delivered so far.
    rebuild();
}

PlayerBarModel::~PlayerBarModel() = default;

QList<PlayerItem> PlayerBarModel::visibleItems(
    const QList<PlayerItem>& items, const std::optional<QUuid>& selection, const PlayerConfiguration& configuration)
{
    // Mirrored shows at most one item: the selected one, or the first when nothing is selected or
    // the selected id is not in the list.
    if (configuration.mode == DisplayMode::mirrored) {
        if (selection)
            for (const PlayerItem& item : items)
                if (item.id() == *selection)
                    return {item};
        return items.isEmpty() ? QList<PlayerItem>{} : QList<PlayerItem>{items.first()};
    }
    QList<PlayerItem> enabled;
    for (const PlayerItem& item : items) {
        const auto queue = configuration.individual.find(item.id());
        // A display without a queue entry counts as enabled; only an entry marked disabled hides
        // it.
        if (queue == configuration.individual.end() || !queue->second.isDisabled)
            enabled.append(item);
    }
    return sortedByScreenName(std::move(enabled));
}

QString PlayerBarModel::geometryIdentifier(const PlayerItem& item, const std::optional<QUuid>& selection)
{
    if (selection && item.id() == *selection)
        return QStringLiteral("shared");
    return item.id().toString(QUuid::WithoutBraces).toUpper();
}

int PlayerBarModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so a valid parent, which is a row, has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PlayerBarModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Row& row = m_rows[size_t(index.row())];
    switch (role) {
    case TabRole: return QVariant::fromValue(row.tab.get());
    case GeometryIdRole: return row.key;
    case PlayerIdRole: return row.tab->playerId();
    default: return {};
    }
}

QHash<int, QByteArray> PlayerBarModel::roleNames() const
{
    return {{TabRole, "tab"}, {GeometryIdRole, "geometryId"}, {PlayerIdRole, "playerId"}};
}

PlayerTabModel* PlayerBarModel::tab(int row) const
{
    return row >= 0 && row < count() ? m_rows[size_t(row)].tab.get() : nullptr;
}

QString PlayerBarModel::geometryIdAt(int row) const
{
    return row >= 0 && row < count() ? m_rows[size_t(row)].key : QString();
}

void PlayerBarModel::rebuild()
{
    const QList<PlayerItem> visible = visibleItems(m_items, m_selection, m_configuration);
    QStringList keys;
    for (const PlayerItem& item : visible)
        keys.append(geometryIdentifier(item, m_selection));
    const int oldCount = count();

    // Rows whose key is gone leave; the rest move into place; new keys come in.
    for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
        if (keys.contains(m_rows[size_t(i)].key))
            continue;
        // Walking from the last row down keeps the indexes still to be visited valid after an
        // erase.
        beginRemoveRows({}, i, i);
        m_rows.erase(m_rows.begin() + i);
        endRemoveRows();
    }
    for (int target = 0; target < keys.size(); ++target) {
        const PlayerItem& item = visible[target];
        // Rows before `target` are already settled, so the search starts there and a found row can
        // only move towards the front.
        const auto found = std::find_if(m_rows.begin() + target, m_rows.end(), [&](const Row& row) { return row.key == keys[target]; });
        if (found == m_rows.end()) {
            beginInsertRows({}, target, target);
            Row row{keys[target], std::make_unique<PlayerTabModel>(m_context, item)};
            // The tab has no QObject parent and belongs to the row's unique_ptr; this keeps the
            // QML engine from ever deleting it too.
            QQmlEngine::setObjectOwnership(row.tab.get(), QQmlEngine::CppOwnership);
            m_rows.insert(m_rows.begin() + target, std::move(row));
            endInsertRows();
            continue;
        }
        const int from = int(found - m_rows.begin());
        if (from != target) {
            // The destination is the index the row lands in front of, and since `from` is greater
            // than `target` it needs no adjustment. Going from A, B, C to C, A, B, target 0 finds
            // C at 2 and moves it to 0; A and B then already sit at 1 and 2.
            beginMoveRows({}, from, from, {}, target);
            // Taken out before the erase, which invalidates `found`.
            Row row = std::move(*found);
            m_rows.erase(found);
            m_rows.insert(m_rows.begin() + target, std::move(row));
            endMoveRows();
        }
        // A kept key may stand for another display: when the selection of a mirrored bar goes from
        // one display to the next, the key stays "shared" and the same tab receives the new item.
        m_rows[size_t(target)].tab->setPlayerItem(item);
    }

    QStringList ids;
    for (const PlayerItem& item : visible)
        ids.append(item.id().toString(QUuid::WithoutBraces).toUpper());
    // Built from the ids, not the row keys, because "shared" would hide that the selected tab now
    // shows a different display.
    const QString idsKey = ids.join(QLatin1Char(','));
    if (count() != oldCount)
        Q_EMIT countChanged();
    if (idsKey != m_visibleIdsKey) {
        m_visibleIdsKey = idsKey;
        Q_EMIT visibleIdsKeyChanged();
    }
}

} // namespace lumaveil
