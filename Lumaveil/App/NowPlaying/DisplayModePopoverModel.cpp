/*
 * Turns a display mode, a sorted list of displays and a player configuration into rows for QML,
 * and turns presses on those rows into calls on the player. setInputs() stores the inputs and
 * rebuild() derives the rows from them and emits changed(). Presses that alter playback change
 * nothing here: the rows show the result only after the host passes new inputs. Expansion is the
 * exception, being held here and rebuilt at once. Row numbers from QML are positions in the rows
 * last derived.
 */
#include "Lumaveil/App/NowPlaying/DisplayModePopoverModel.h"

#include "Lumaveil/App/NowPlaying/DisplayRows.h"
#include "Lumaveil/Playback/PlayerManager.h"

#include <QVariantMap>

namespace lumaveil {

// The configuration starts as the player's current one, so the mirrored row has its values before
// the first setInputs(); the display rows stay empty until then.
DisplayModePopoverModel::DisplayModePopoverModel(NowPlayingContext context, QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_configuration(context.player->configuration().value())
{
}

// The order is part of the interface: optionList() shows the options in it and the select methods
// take a position in it, so option 3 is duration(60). The list is built on the first call and
// shared afterwards.
const std::vector<PlaybackMode>& DisplayModePopoverModel::playbackModeOptions()
{
    static const std::vector<PlaybackMode> options{PlaybackMode::loops(1), PlaybackMode::loops(2), PlaybackMode::duration(30),
        PlaybackMode::duration(60), PlaybackMode::duration(300), PlaybackMode::duration(900), PlaybackMode::duration(1800),
        PlaybackMode::duration(3600)};
    return options;
}

// A current mode that is not among the options leaves every entry unchecked.
QVariantList DisplayModePopoverModel::optionList(const PlaybackMode& current)
{
    QVariantList list;
    for (const PlaybackMode& option : playbackModeOptions())
        list.append(QVariantMap{
            {QStringLiteral("label"), option.label()}, {QStringLiteral("symbol"), option.symbol()}, {QStringLiteral("checked"), option == current}});
    return list;
}

// Works in two passes, because whether a row is the last enabled one depends on the count over all
// displays. With three displays of which two are disabled the count is 1, and the remaining row
// gets isLastEnabled; with two enabled, no row does.
std::vector<DisplayModePopoverModel::RowValues> DisplayModePopoverModel::deriveRows(
    const QList<PlayerItem>& sortedItems, const PlayerConfiguration& configuration, const std::optional<QUuid>& expandedDisplayID)
{
    // Points into the configuration, or is null for a display that has no queue there.
    const auto queueOf = [&](const PlayerItem& item) -> const PlayerQueue* {
        const auto it = configuration.individual.find(item.id());
        return it == configuration.individual.end() ? nullptr : &it->second;
    };
    int enabledCount = 0;
    for (const PlayerItem& item : sortedItems) {
        const PlayerQueue* queue = queueOf(item);
        // A display without a queue counts as enabled, which matches the isDisabled value its row
        // gets below.
        if (!queue || !queue->isDisabled)
            ++enabledCount;
    }
    std::vector<RowValues> rows;
    for (const PlayerItem& item : sortedItems) {
        const PlayerQueue* queue = queueOf(item);
        // The initialiser is positional, so it has to follow the field order of RowValues.
        RowValues row{item, false, false, false, false, PlaybackMode::loops(1), false};
        row.isDisabled = queue && queue->isDisabled;
        row.isLastEnabled = !row.isDisabled && enabledCount == 1;
        row.isPlaylistActive = queue && queue->sourcePlaylistId.has_value();
        row.isShuffled = queue && queue->isShuffled;
        row.playbackMode = queue ? queue->playbackMode : PlaybackMode::loops(1);
        // An empty expandedDisplayID equals no id, so no row is expanded then.
        row.isExpanded = expandedDisplayID == item.id();
        rows.push_back(std::move(row));
    }
    return rows;
}

void DisplayModePopoverModel::setInputs(DisplayMode displayMode, QList<PlayerItem> sortedItems, PlayerConfiguration configuration)
{
    m_displayMode = displayMode;
    m_sortedItems = std::move(sortedItems);
    m_configuration = std::move(configuration);
    rebuild();
}

// Clears both the per-display and the mirrored expansion, since the popover can change mode while
// open.
void DisplayModePopoverModel::resetExpansion()
{
    m_expandedDisplayID.reset();
    m_mirroredExpanded = false;
    rebuild();
}

void DisplayModePopoverModel::rebuild()
{
    m_rows = deriveRows(m_sortedItems, m_configuration, m_expandedDisplayID);
    Q_EMIT changed();
}

// Entries are in the order of m_rows, so an index in this list is valid as the row argument of the
// methods below.
QVariantList DisplayModePopoverModel::displayRows() const
{
    QVariantList list;
    for (const RowValues& row : m_rows)
        list.append(QVariantMap{{QStringLiteral("id"), row.item.id().toString(QUuid::WithoutBraces).toUpper()},
            {QStringLiteral("title"), row.item.screen() ? row.item.screen()->localizedName() : QString()},
            {QStringLiteral("badgeSymbol"), DisplayRows::badgeSymbol(row.item.screen().get())}, {QStringLiteral("isDisabled"), row.isDisabled},
            {QStringLiteral("isLastEnabled"), row.isLastEnabled}, {QStringLiteral("isPlaylistActive"), row.isPlaylistActive},
            {QStringLiteral("isShuffled"), row.isShuffled}, {QStringLiteral("isExpanded"), row.isExpanded},
            {QStringLiteral("summary"), DisplayRows::summaryList(row.playbackMode, row.isShuffled)},
            {QStringLiteral("options"), optionList(row.playbackMode)}});
    return list;
}

// Read straight from the stored configuration; the mirrored queue has no entry in m_rows.
QVariantMap DisplayModePopoverModel::allDisplaysRow() const
{
    const PlayerQueue& queue = m_configuration.mirrored;
    return QVariantMap{{QStringLiteral("isShuffled"), queue.isShuffled}, {QStringLiteral("isExpanded"), m_mirroredExpanded},
        {QStringLiteral("summary"), DisplayRows::summaryList(queue.playbackMode, queue.isShuffled)},
        {QStringLiteral("options"), optionList(queue.playbackMode)}};
}

// Null for a negative index or one past the end, such as a row whose display has gone since the
// view was drawn; callers then do nothing.
const DisplayModePopoverModel::RowValues* DisplayModePopoverModel::row(int index) const
{
    return index >= 0 && index < int(m_rows.size()) ? &m_rows[size_t(index)] : nullptr;
}

void DisplayModePopoverModel::toggleDisplayMode()
{
    m_context.player->setDisplayMode(m_displayMode == DisplayMode::mirrored ? DisplayMode::individual : DisplayMode::mirrored);
}

// A disabled row never has isLastEnabled set, so a press can enable it again; only switching off
// the sole enabled display is refused.
void DisplayModePopoverModel::pressDisplay(int index)
{
    const RowValues* values = row(index);
    if (!values || values->isLastEnabled)
        return;
    m_context.player->togglePlayerDisabled(values->item.id());
}

// Storing a single id is what keeps at most one display expanded: opening a second row replaces
// the first. The id is taken before rebuild(), which replaces the rows that values points into.
void DisplayModePopoverModel::toggleExpanded(int index)
{
    const RowValues* values = row(index);
    if (!values)
        return;
    if (values->isExpanded)
        m_expandedDisplayID.reset();
    else
        m_expandedDisplayID = values->item.id();
    rebuild();
}

// The new value is the opposite of what the row shows, not of a fresh read from the player.
void DisplayModePopoverModel::toggleShuffle(int index)
{
    if (const RowValues* values = row(index))
        m_context.player->setShuffled(!values->isShuffled, values->item.id());
}

void DisplayModePopoverModel::selectPlaybackMode(int index, int option)
{
    const RowValues* values = row(index);
    if (!values || option < 0 || option >= int(playbackModeOptions().size()))
        return;
    m_context.player->setPlaybackMode(playbackModeOptions()[size_t(option)], values->item.id());
}

void DisplayModePopoverModel::toggleMirroredExpanded()
{
    m_mirroredExpanded = !m_mirroredExpanded;
    rebuild();
}

// No display id is passed here, unlike in toggleShuffle(); the value inverted is that of the
// mirrored queue.
void DisplayModePopoverModel::toggleMirroredShuffle()
{
    m_context.player->setShuffled(!m_configuration.mirrored.isShuffled);
}

void DisplayModePopoverModel::selectMirroredPlaybackMode(int option)
{
    if (option >= 0 && option < int(playbackModeOptions().size()))
        m_context.player->setPlaybackMode(playbackModeOptions()[size_t(option)]);
}

} // namespace lumaveil
