/*
 * Connects the Discover page to its view model, the restoration store and the performance
 * diagnostics. Signals of the view model are turned into the page's own change signals, and a
 * change of sections also passes through sectionsDidChange, which decides whether a stress run has
 * to start or stop. Arrow clicks and the stress run share one path for navigation commands and one
 * sequence counter. Scroll and hero positions live in the restoration store, not in the model, so
 * another model using the same store can restore them. The stress run is a coroutine that may
 * outlive the model, so it checks a guarded pointer after each wait.
 */
#include "Lumaveil/App/Discover/DiscoverPageModel.h"

#include "Lumaveil/Store/CatalogManager.h"
#include "LumaveilKit/Cloud/CloudKitError.h"

#include <QStringList>

namespace lumaveil {

DiscoverPageModel::DiscoverPageModel(QObject* parent)
    : DiscoverPageModel(DiscoverPerfDiagnostics::shared(), DiscoverViewRestorationStore::shared(), tovrani::Clock::system(), parent)
{
}

DiscoverPageModel::DiscoverPageModel(
    DiscoverPerfDiagnostics& diagnostics, DiscoverViewRestorationStore& restoration, tovrani::Clock& clock, QObject* parent)
    : QObject(parent)
    , m_diagnostics(diagnostics)
    , m_restoration(restoration)
    , m_clock(clock)
{
}

DiscoverPageModel::~DiscoverPageModel()
{
    // A stress run may still be waiting on the clock; cancelling its token tells it to end.
    if (m_stressToken)
        m_stressToken->cancel();
}

// Creates a view model on first use, as a child of this object, if none was set. This happens
// inside the property's getter, so viewModelChanged is not emitted. The const methods read
// m_viewModel directly and treat null as an empty page.
DiscoverViewModel* DiscoverPageModel::viewModel()
{
    if (!m_viewModel) {
        m_ownedViewModel = new DiscoverViewModel(this);
        m_viewModel = m_ownedViewModel;
        connectViewModel();
    }
    return m_viewModel;
}

void DiscoverPageModel::setViewModel(DiscoverViewModel* viewModel)
{
    if (viewModel == m_viewModel)
        return;
    // The pointer and its connections are replaced before the first signal, so handlers that read
    // properties back see the new model. Null is accepted: the sections key becomes empty and a
    // running stress run is cancelled.
    m_viewModel = viewModel;
    connectViewModel();
    Q_EMIT viewModelChanged();
    Q_EMIT restorationChanged();
    Q_EMIT stateOverlayChanged();
    sectionsDidChange();
}

void DiscoverPageModel::connectViewModel()
{
    // Drops the links to the previous view model, so that it can no longer trigger updates here.
    // The list is emptied in the same step, ready for the new connections.
    for (const auto& connection : std::exchange(m_connections, {}))
        disconnect(connection);
    if (!m_viewModel)
        return;
    m_connections.push_back(connect(m_viewModel, &DiscoverViewModel::sectionsChanged, this, [this] {
        Q_EMIT stateOverlayChanged();
        sectionsDidChange();
    }));
    m_connections.push_back(connect(m_viewModel, &DiscoverViewModel::heroItemsChanged, this, [this] {
        Q_EMIT restorationChanged();
        Q_EMIT stateOverlayChanged();
    }));
    m_connections.push_back(connect(m_viewModel, &DiscoverViewModel::isLoadingChanged, this, &DiscoverPageModel::stateOverlayChanged));
    m_connections.push_back(connect(m_viewModel, &DiscoverViewModel::loadErrorChanged, this, &DiscoverPageModel::stateOverlayChanged));
}

// The stored id is returned only while the hero still has that item; otherwise the result is empty
// and the page has nothing to restore.
QString DiscoverPageModel::restoredHeroItemID() const
{
    if (!m_viewModel || !m_restoration.heroItemID)
        return {};
    for (const DiscoverHeroItem& item : m_viewModel->heroItems()) {
        if (item.id == *m_restoration.heroItemID)
            return item.id;
    }
    return {};
}

namespace {

// The store holds no catalog at all (none was ever written to it): nothing is damaged or unreachable.
bool isMissingCatalog(std::exception_ptr error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const CatalogSyncError& sync) {
        return sync.errorCase() == CatalogSyncError::Case::catalogNotFound || sync.errorCase() == CatalogSyncError::Case::catalogHasNoPages;
    } catch (...) {
        return false;
    }
}

} // namespace

// Loading and errors don't cover content: one section or one hero item is enough to hide the
// overlay.
bool DiscoverPageModel::showsStateOverlay() const
{
    return m_viewModel && m_viewModel->sections().empty() && m_viewModel->heroItems().empty();
}

bool DiscoverPageModel::showsProgress() const
{
    return showsStateOverlay() && m_viewModel->isLoading();
}

QString DiscoverPageModel::stateTitle() const
{
    // Tested ahead of the general error case, because a missing catalog is itself reported as a
    // load error and would otherwise get the failure title.
    if (m_viewModel && isMissingCatalog(m_viewModel->loadError()))
        return QStringLiteral("No Catalog Yet");
    return m_viewModel && m_viewModel->hasLoadError() ? QStringLiteral("Couldn\u2019t Load Discover") : QStringLiteral("No Lumaveils Available");
}

QString DiscoverPageModel::stateSymbol() const
{
    if (m_viewModel && isMissingCatalog(m_viewModel->loadError()))
        return QStringLiteral("square.stack.3d.up");
    if (m_viewModel && m_viewModel->hasLoadError())
        return localStoreProblem(m_viewModel->loadError()) ? QStringLiteral("exclamationmark.triangle") : QStringLiteral("wifi.exclamationmark");
    return QStringLiteral("square.stack.3d.up");
}

// Goes from the specific to the general: no error, missing catalog, a local store problem with its
// own text, then connection failure or unreadable catalog. The order matters because the later
// branches assume that the earlier ones did not apply.
QString DiscoverPageModel::stateDescription() const
{
    if (!m_viewModel || !m_viewModel->hasLoadError())
        return QStringLiteral("Check back later for new lumaveils.");
    if (isMissingCatalog(m_viewModel->loadError()))
        return QStringLiteral("This computer\u2019s record store holds no catalog, so there is nothing to discover. Your own lumaveils are in "
                              "the Library.");
    if (const auto problem = localStoreProblem(m_viewModel->loadError()))
        return *problem;
    return isConnectionFailure(m_viewModel->loadError()) ? QStringLiteral("Check your connection and try again.")
                                                         : QStringLiteral("The catalog couldn\u2019t be read. Try again later.");
}

void DiscoverPageModel::appear()
{
    // On the first appearance no frame has been seen yet, so watchWindow's handler starts the
    // diagnostics instead. On later appearances this call does it, and start() ignores repeats.
    if (m_isOnScreen)
        m_diagnostics.start();
    viewModel()->loadIfNeeded();
    // A view model that already has its sections may emit no change, so the key and the stress run
    // are brought up to date here as well.
    sectionsDidChange();
}

void DiscoverPageModel::watchWindow(QQuickWindow* window)
{
    if (m_isOnScreen || !window)
        return;
    // A call with another window before the first frame moves the watch there, so only the latest
    // window counts.
    disconnect(m_frameWatch);
    // Emitted on the render thread: the model hears of it on its own.
    m_frameWatch = connect(
        window, &QQuickWindow::frameSwapped, this,
        [this] {
            // More frames may already be queued when the first one is handled, and disconnecting
            // doesn't withdraw them. The flag makes them do nothing; once set, it stays set for
            // the life of the model.
            if (m_isOnScreen)
                return;
            disconnect(m_frameWatch);
            m_isOnScreen = true;
            m_diagnostics.start();
        },
        Qt::QueuedConnection);
}

void DiscoverPageModel::refresh()
{
    viewModel()->startRefresh();
}

void DiscoverPageModel::recordHeroItem(const QString& lumaveilId)
{
    // An unset optional is unequal to every string, so the first item is recorded, even one with
    // an empty id.
    if (m_restoration.heroItemID == lumaveilId)
        return;
    m_restoration.heroItemID = lumaveilId;
    Q_EMIT restorationChanged();
}

// A shelf with a detail route is known by the route alone, so its position survives changes to its
// items. Others are known by title, first three item ids and item count: "Nature" with a, b, c, d
// gives "section:Nature|a,b,c|4". Adding a fifth item changes that key, and the old position is no
// longer found.
QString DiscoverPageModel::shelfRestorationKey(const LumaveilSection& section, const std::optional<QString>& detailRoute)
{
    if (detailRoute && !detailRoute->isEmpty())
        return QStringLiteral("route:") + *detailRoute;
    QStringList leading;
    for (size_t i = 0; i < std::min<size_t>(3, section.items.size()); ++i)
        leading.append(section.items[i].lumaveilId);
    return QStringLiteral("section:") + section.title + QLatin1Char('|') + leading.join(QLatin1Char(',')) + QLatin1Char('|')
           + QString::number(section.items.size());
}

// A remembered item that has left the shelf gives nullopt, so the page is not asked to scroll to a
// card that isn't there. The stored entry itself stays.
std::optional<QString> DiscoverPageModel::restoredShelfItemID(const LumaveilSection& section, const QString& key) const
{
    const auto it = m_restoration.shelfScrolledIDs.find(key);
    if (it == m_restoration.shelfScrolledIDs.end())
        return std::nullopt;
    for (const LumaveilCatalogItem& item : section.items) {
        if (item.lumaveilId == it->second)
            return it->second;
    }
    return std::nullopt;
}

void DiscoverPageModel::recordShelfItem(const std::optional<QString>& itemID, const QString& key)
{
    if (itemID)
        m_restoration.shelfScrolledIDs[key] = *itemID;
    else
        m_restoration.shelfScrolledIDs.erase(key);
}

// An unknown section gives an empty key. Real keys start with "route:" or "section:", so
// recordShelfScroll can take empty to mean that there is no such shelf.
QString DiscoverPageModel::shelfKey(const QString& sectionID) const
{
    const LumaveilSection* section = m_viewModel ? m_viewModel->section(sectionID) : nullptr;
    if (!section)
        return {};
    const auto& routes = m_viewModel->sectionToRouteMap();
    const auto route = routes.find(sectionID);
    return shelfRestorationKey(*section, route != routes.end() ? std::optional<QString>(route->second) : std::nullopt);
}

QString DiscoverPageModel::restoredShelfItem(const QString& sectionID) const
{
    const LumaveilSection* section = m_viewModel ? m_viewModel->section(sectionID) : nullptr;
    if (!section)
        return {};
    return restoredShelfItemID(*section, shelfKey(sectionID)).value_or(QString());
}

void DiscoverPageModel::recordShelfScroll(const QString& sectionID, const QString& itemID)
{
    const QString key = shelfKey(sectionID);
    if (key.isEmpty())
        return;
    // An empty item id from QML means no position, and the stored one is erased.
    recordShelfItem(itemID.isEmpty() ? std::nullopt : std::optional<QString>(itemID), key);
}

void DiscoverPageModel::setCommand(DiscoverShelfNavigationCommand command)
{
    m_shelfNavigationCommand = std::move(command);
    Q_EMIT navigationCommandChanged();
}

void DiscoverPageModel::navigateShelf(const QString& sectionID, int step)
{
    // Two clicks on the same arrow give the same section and step; the growing sequence is what
    // tells the second command from the first.
    ++m_shelfNavigationSequence;
    setCommand({sectionID, step, m_shelfNavigationSequence});
}

std::optional<LumaveilCatalogItem> DiscoverPageModel::catalogItem(const DiscoverShelfPromotionPayload& payload) const
{
    const LumaveilSection* section = m_viewModel ? m_viewModel->section(payload.sectionID) : nullptr;
    if (!section)
        return std::nullopt;
    for (const LumaveilCatalogItem& item : section->items) {
        if (item.lumaveilId == payload.itemID)
            return item;
    }
    return std::nullopt;
}

QVariantMap DiscoverPageModel::promotedItem(const QVariant& value) const
{
    const auto payload = DiscoverShelfPromotionPayload::fromVariant(value);
    const auto item = payload ? catalogItem(*payload) : std::nullopt;
    if (!item)
        return {};
    return {{QStringLiteral("lumaveilId"), item->lumaveilId}, {QStringLiteral("title"), item->title},
        {QStringLiteral("thumbnailId"), item->thumbnailId}, {QStringLiteral("previewId"), item->previewId.value_or(QString())}};
}

void DiscoverPageModel::openCard(const QVariant& value)
{
    const auto payload = DiscoverShelfPromotionPayload::fromVariant(value);
    const auto item = payload ? catalogItem(*payload) : std::nullopt;
    if (!item)
        return;
    // Both pointers are valid here: catalogItem found the item through this same view model and
    // section. The whole shelf goes along with the chosen item.
    m_viewModel->openDetail(*item, m_viewModel->section(payload->sectionID)->items);
}

QString DiscoverPageModel::menuLumaveilID(const QVariant& value) const
{
    const auto payload = DiscoverShelfPromotionPayload::fromVariant(value);
    const auto item = payload ? catalogItem(*payload) : std::nullopt;
    return item ? item->lumaveilId : QString();
}

// Runs whenever the list of shelves may have changed, and can be called repeatedly. It updates the
// key first and then settles whether the current stress run continues, ends or is replaced.
void DiscoverPageModel::sectionsDidChange()
{
    QStringList ids;
    if (m_viewModel) {
        for (const LumaveilSection& section : m_viewModel->sections())
            ids.append(section.id);
    }
    // Only section ids and their order count: "a|b" becoming "b|a" is a change, while new items
    // inside a section are not.
    const QString key = ids.join(QLatin1Char('|'));
    const bool changed = key != m_sectionsKey;
    m_sectionsKey = key;
    if (changed)
        Q_EMIT sectionsKeyChanged();
    // The stress run belongs to one list of shelves: a new list starts a new run.
    if (!changed && m_stressToken)
        return;
    if (m_stressToken)
        m_stressToken->cancel();
    m_stressToken.reset();
    if (!m_diagnostics.isStressEnabled() || !m_viewModel || m_viewModel->sections().empty())
        return;
    tovrani::CancellationToken token;
    // Stored before the spawn because runStress compares its own token with this one when it
    // finishes.
    m_stressToken = token;
    tovrani::spawn(runStress(QPointer<DiscoverPageModel>(this), token), QStringLiteral("Discover shelf stress"));
}

// Static and given a QPointer by value, so the coroutine holds nothing that dangles if the model
// is destroyed while it waits.
tovrani::Task<> DiscoverPageModel::runStress(QPointer<DiscoverPageModel> self, tovrani::CancellationToken token)
{
    if (!self)
        co_return;
    co_await self->runShelfStress(token);
    // Clears the token only if it still belongs to this run. A cancelled run may finish after its
    // successor has started, and must not make that one look finished.
    if (self && self->m_stressToken == token)
        self->m_stressToken.reset();
}

tovrani::Task<> DiscoverPageModel::runShelfStress(tovrani::CancellationToken token)
{
    QPointer<DiscoverPageModel> self(this);
    if (!m_diagnostics.isStressEnabled() || !m_viewModel || m_viewModel->sections().empty())
        co_return;
    if (m_isOnScreen)
        m_diagnostics.start();
    // Copied out of the model because the loop uses the clock after suspensions, when the model
    // may be gone. The clock itself has to outlive the run.
    tovrani::Clock* clock = &m_clock;
    try {
        co_await tovrani::sleep(*clock, stressStartDelay, token);
    } catch (const std::exception&) {
        co_return;
    }
    if (!self || !self->m_viewModel)
        co_return;
    // The ids are copied because the view model may replace its sections while the loop is
    // suspended, which would invalidate an iterator into them.
    QStringList ids;
    for (const LumaveilSection& section : self->m_viewModel->sections())
        ids.append(section.id);
    const auto& mode = self->m_diagnostics.mode();
    const bool aggressive = mode.contains && mode.contains(QStringLiteral("aggressiveDiscoverShelfStress"));
    const int rounds = aggressive ? aggressiveStressRounds : stressRounds;
    const tovrani::Milliseconds pause = aggressive ? aggressiveStressPause : stressPause;
    // Even rounds step each shelf forward and odd rounds step it back, so the shelves swing
    // instead of running to their end. With 5 shelves the normal mode sends 24 * 5 = 120 commands
    // with 120 ms pauses, about 14 seconds; the aggressive mode sends 800 with 16 ms pauses, about
    // 13 seconds.
    int direction = 1;
    for (int round = 0; round < rounds; ++round) {
        for (const QString& id : ids) {
            // Checked before each command, since the model may have been destroyed or the run
            // replaced during the last pause.
            if (token.isCancelled() || !self)
                co_return;
            self->m_diagnostics.increment(DiscoverPerfDiagnostics::Counter::stressCommands);
            ++self->m_shelfNavigationSequence;
            self->setCommand({id, direction, self->m_shelfNavigationSequence});
            try {
                co_await tovrani::sleep(*clock, pause, token);
            } catch (const std::exception&) {
                co_return;
            }
        }
        direction = -direction;
    }
}

} // namespace lumaveil
