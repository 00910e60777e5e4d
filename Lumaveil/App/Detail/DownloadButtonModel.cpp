/*
 * Drives the one button that downloads, cancels, updates or plays an item. rebuild() subscribes to
 * the stored row and the running download of the current id, and state() derives the button's case
 * from these and the catalog version each time it is asked. Title, symbol, display menu and
 * handleTap() all go through state(), so what is shown and what a tap does agree. The stored row
 * is fetched by handleAppear(), which rebuild() repeats when the id changes after the button has
 * appeared.
 */
#include "Lumaveil/App/Detail/DownloadButtonModel.h"

#include "Lumaveil/App/NowPlaying/DisplayMenu.h"
#include "Lumaveil/Store/Library.h"

#include <QGuiApplication>

#include <algorithm>

namespace lumaveil {

DownloadLumaveilButtonModel::DownloadLumaveilButtonModel(QObject* parent) : DownloadLumaveilButtonModel(DetailServices::current(), parent) {}

DownloadLumaveilButtonModel::DownloadLumaveilButtonModel(DetailServices services, QObject* parent) : QObject(parent), m_services(std::move(services))
{
    // The arrangement does not depend on the id, so it is subscribed once here and survives
    // rebuild(). Services may be left empty, so they are tested before use throughout this class.
    if (m_services.arrangement) {
        m_arrangementSubscription = m_services.arrangement().sink([this](const PlayerArrangement& arrangement) {
            if (m_arrangement == arrangement)
                return;
            m_arrangement = arrangement;
            Q_EMIT stateChanged();
        });
    }
    // Returning to the application rechecks the video file (it may have been deleted meanwhile).
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Passing this as the context object makes Qt drop the connection when the model is
        // destroyed. Without a QGuiApplication the cast gives null and no recheck is connected.
        connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                refreshNeedsDownloadAgain();
        });
    }
}

DownloadLumaveilButtonModel::~DownloadLumaveilButtonModel() = default;

void DownloadLumaveilButtonModel::setLumaveilId(const QString& id)
{
    // An equal id is skipped only once a fetch exists. Before the first rebuild(), or without a
    // data store, setting the same id still goes through.
    if (id == m_lumaveilId && m_fetchController)
        return;
    m_lumaveilId = id;
    // The id is stored first because rebuild() reads it, and the signals come last so that
    // listeners read the new id's state.
    rebuild();
    Q_EMIT lumaveilIdChanged();
    Q_EMIT stateChanged();
}

void DownloadLumaveilButtonModel::setCatalogVersion(qint64 version)
{
    if (version == m_catalogVersion)
        return;
    m_catalogVersion = version;
    Q_EMIT stateChanged();
}

// One fetch and one download subscription per identity.
void DownloadLumaveilButtonModel::rebuild()
{
    // The old subscriptions are dropped before the members they write to are cleared, and before
    // the controller whose results they watch is destroyed. In the other order an update for the
    // old id could fill the new id's state.
    m_progressSubscription.cancel();
    m_cancellables.clear();
    m_fetchController.reset();
    m_localRow.reset();
    m_operation.reset();
    m_needsDownloadAgain = false;

    if (m_services.dataStore) {
        FetchRequest<Lumaveil> request;
        const QString id = m_lumaveilId;
        // The predicate holds its own copy of the id, so a later change of m_lumaveilId does not
        // alter a running fetch. Rows without a record ID never match.
        request.predicate = [id](const Lumaveil& row) { return row.recordID && *row.recordID == id; };
        m_fetchController = std::make_unique<FetchController<Lumaveil>>(std::move(request), *m_services.dataStore);
        m_fetchController->results.publisher().sink([this](const std::vector<Lumaveil>& rows) { setLocalRow(rows); }).store(m_cancellables);
    }
    if (m_services.downloads) {
        const QString id = m_lumaveilId;
        m_services.downloads()
            .sink([this, id](const DownloadManager::Downloads& downloads) {
                // The table covers all downloads, so this also runs when some other item's entry
                // changes; the two checks drop those calls. What remains is a start, an end or a
                // replacement. If operation A is held and the table now has B under this id, B
                // takes over; if the id is gone from the table, the operation becomes null.
                const auto found = downloads.find(id);
                std::shared_ptr<DownloadOperation> entry = found == downloads.end() ? nullptr : found->second;
                if (!entry && !m_operation)
                    return;
                if (entry && m_operation && entry->id == m_operation->id)
                    return;
                setOperation(std::move(entry));
            })
            .store(m_cancellables);
    }
    // A button already on screen gets no second appearance for its new id, so the fetch is started
    // from here, after the subscriptions that receive its result.
    if (m_hasAppeared)
        handleAppear();
}

// Uses the first row if several match, and none for an empty result. The file is checked before
// comparing, because it can vanish while the row stays equal. Both members are set before the
// single signal, so no listener sees the new row with the old flag.
void DownloadLumaveilButtonModel::setLocalRow(const std::vector<Lumaveil>& rows)
{
    std::optional<Lumaveil> row;
    if (!rows.empty())
        row = rows.front();
    const bool again = needsDownloadAgain(row);
    if (row == m_localRow && again == m_needsDownloadAgain)
        return;
    m_localRow = std::move(row);
    m_needsDownloadAgain = again;
    Q_EMIT stateChanged();
}

// Null means that no download is running. The previous progress subscription is cancelled first,
// so an old operation cannot write its fraction over the new one's.
void DownloadLumaveilButtonModel::setOperation(std::shared_ptr<DownloadOperation> operation)
{
    m_progressSubscription.cancel();
    m_operation = std::move(operation);
    if (m_operation) {
        // The operation's current fraction comes first and replaces the last one kept.
        m_progressSubscription =
            m_operation->fractionCompleted.publisher().sink([this](const std::optional<double>& fraction) { setProgress(fraction); });
    }
    // A download that just ended may have changed whether the file is there. This call signals
    // only if the flag changed; the emit after it covers the change of operation itself.
    refreshNeedsDownloadAgain();
    Q_EMIT stateChanged();
}

void DownloadLumaveilButtonModel::setProgress(std::optional<double> progress)
{
    if (progress == m_progress)
        return;
    m_progress = progress;
    Q_EMIT progressChanged();
}

void DownloadLumaveilButtonModel::setNeedsDownloadAgain(bool value)
{
    if (value == m_needsDownloadAgain)
        return;
    m_needsDownloadAgain = value;
    Q_EMIT stateChanged();
}

// False without a row, since state() already reports download for that, and false without a
// library to ask. The library gets a copy, so the stored row is untouched.
bool DownloadLumaveilButtonModel::needsDownloadAgain(const std::optional<Lumaveil>& row) const
{
    if (!row || !m_services.library)
        return false;
    Lumaveil copy = *row;
    return m_services.library->assetAvailability(copy) == LibraryAssetAvailability::downloadable;
}

void DownloadLumaveilButtonModel::refreshNeedsDownloadAgain()
{
    setNeedsDownloadAgain(needsDownloadAgain(m_localRow));
}

// A stored version 3 against catalog version 5 is an update; equal versions, or a lower catalog
// version, are not.
bool DownloadLumaveilButtonModel::isUpdateAvailable() const
{
    return m_localRow && m_localRow->version < m_catalogVersion;
}

// The order of the tests decides. A running download comes first so that it can be cancelled even
// when a row is stored. A missing file comes before an update: with stored version 3, catalog
// version 5 and no file, the result is downloadAgain and the title reads "Download", not "Update".
DownloadLumaveilButtonModel::State DownloadLumaveilButtonModel::state() const
{
    if (m_operation)
        return State::cancel;
    if (!m_localRow)
        return State::download;
    if (m_needsDownloadAgain)
        return State::downloadAgain;
    if (isUpdateAvailable())
        return State::update;
    return State::play;
}

QString DownloadLumaveilButtonModel::title() const
{
    switch (state()) {
    case State::cancel: return QStringLiteral("Cancel");
    case State::download:
    case State::downloadAgain: return QStringLiteral("Download");
    case State::update: return QStringLiteral("Update");
    case State::play: return QStringLiteral("Play Lumaveil");
    }
    return {};
}

QString DownloadLumaveilButtonModel::symbolName() const
{
    switch (state()) {
    case State::cancel: return QStringLiteral("stop.fill");
    case State::download:
    case State::downloadAgain: return QStringLiteral("arrowshape.down.fill");
    case State::update: return QStringLiteral("arrow.triangle.2.circlepath");
    case State::play: return QStringLiteral("play.fill");
    }
    return {};
}

// No value means that there is no menu in this state, which differs from a menu without entries.
// displayMenuItemsList() turns both into an empty list.
std::optional<QList<PlayerItem>> DownloadLumaveilButtonModel::displayMenuItems() const
{
    if (state() != State::play)
        return std::nullopt;
    return lumaveil::displayMenuItems(m_arrangement);
}

QVariantList DownloadLumaveilButtonModel::displayMenuItemsList() const
{
    const auto items = displayMenuItems();
    return items ? displayMenuEntries(*items) : QVariantList();
}

// The flag is set first so that a later rebuild() knows to fetch again. The file is rechecked even
// if the fetch brings no change to the row.
void DownloadLumaveilButtonModel::handleAppear()
{
    m_hasAppeared = true;
    if (m_fetchController)
        m_fetchController->performLumaveilFetch();
    refreshNeedsDownloadAgain();
}

void DownloadLumaveilButtonModel::handleTap()
{
    switch (state()) {
    case State::cancel:
        if (m_services.cancelDownload)
            m_services.cancelDownload(m_lumaveilId);
        return;
    case State::download:
        // The optional callback can refuse a first download by returning false. The downloadAgain
        // and update cases do not ask it.
        if (m_onDownload && !m_onDownload())
            return;
        if (m_services.startDownload)
            m_services.startDownload(m_lumaveilId);
        return;
    // The typed empty optional selects the overload that takes a display; bare braces would fit
    // the QString overload as well.
    case State::play: play(std::optional<QUuid>()); return;
    case State::downloadAgain:
    case State::update:
        if (m_services.startDownload)
            m_services.startDownload(m_lumaveilId);
        return;
    }
}

// An empty string means no particular display. Text that is not a UUID becomes a null QUuid inside
// a filled optional, which is not the same request.
void DownloadLumaveilButtonModel::play(const QString& displayId)
{
    play(displayId.isEmpty() ? std::optional<QUuid>() : std::optional<QUuid>(QUuid::fromString(displayId)));
}

void DownloadLumaveilButtonModel::play(std::optional<QUuid> display)
{
    // Updates the button if the file has gone, but does not stop the attempt: the library decides
    // whether the row can play.
    refreshNeedsDownloadAgain();
    if (!m_localRow || !m_services.play)
        return;
    // A file that has gone makes the library refuse, and the user sees that error.
    try {
        m_services.play(*m_localRow, display);
    } catch (...) {
        // Catching everything keeps exceptions out of Qt's event handling.
        // std::current_exception() has to be called inside the handler, and the pointer it returns
        // keeps the error alive for the alert.
        if (m_services.presentPlaybackError)
            m_services.presentPlaybackError(std::current_exception());
    }
}

} // namespace lumaveil
