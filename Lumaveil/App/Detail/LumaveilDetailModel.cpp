/*
 * Builds the pages from a route or a list of records and keeps the current page, the related
 * section and the view reports in step. Every route passes through build, which replaces the
 * pages, picks the opening page and then signals. Paging goes through setCurrentLumaveilID, which
 * swaps the related section before it signals and reports the view last. Readers of the current
 * page go through currentItem, so they agree on the same fallback when the current id has no page.
 */
#include "Lumaveil/App/Detail/LumaveilDetailModel.h"

#include "Lumaveil/App/Detail/DetailCatalogItems.h"
#include "Lumaveil/App/Detail/RelatedLumaveilsViewModel.h"
#include "Lumaveil/App/Hero/DiscoverHeroItem.h"
#include "Lumaveil/App/Root/BrowserDestination.h"

namespace lumaveil {

LumaveilDetailModel::LumaveilDetailModel(QObject* parent) : QObject(parent), m_services(DetailServices::current()) {}

LumaveilDetailModel::LumaveilDetailModel(
    const std::vector<LumaveilRecord>& records, std::optional<QString> initialLumaveilID, DetailServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    build(records, std::move(initialLumaveilID));
}

LumaveilDetailModel::~LumaveilDetailModel() = default;

void LumaveilDetailModel::setDestination(BrowserDestination* destination)
{
    if (destination == m_destination)
        return;
    m_destination = destination;
    std::vector<LumaveilRecord> records;
    std::optional<QString> initial;
    if (destination) {
        const BrowserRoute& route = destination->route();
        // A single record becomes one page opened on itself. No destination, or a route of neither
        // kind, builds an empty model and so clears the pages of the previous route.
        if (const LumaveilRecord* record = route.record()) {
            records.push_back(*record);
            initial = record->recordID().recordName;
        } else if (const LumaveilDetailSequence* sequence = route.sequence()) {
            records = sequence->lumaveils();
            initial = sequence->selectedLumaveilID();
        }
    }
    build(records, std::move(initial));
}

void LumaveilDetailModel::build(const std::vector<LumaveilRecord>& records, std::optional<QString> initialLumaveilID)
{
    m_pages.clear();
    m_recordsByID.clear();
    QSet<QString> seen;
    // Records A, B, A give the pages A, B. The page list and the map are filled together, so each
    // page id has its record.
    for (const LumaveilRecord& record : records) {
        const QString name = record.recordID().recordName;
        if (seen.contains(name))
            continue;
        seen.insert(name);
        m_pages.push_back({name, makeDetailCatalogItem(record)});
        m_recordsByID.emplace(name, record);
    }
    // An initial id that is missing or not among the records falls back to the first page: A, B
    // with initial C opens on A. Without records both the initial and the current id are empty.
    const bool known = initialLumaveilID && m_recordsByID.count(*initialLumaveilID);
    if (!known)
        initialLumaveilID = m_pages.empty() ? std::nullopt : std::optional<QString>(m_pages.front().id);
    m_initialLumaveilID = initialLumaveilID;
    m_currentLumaveilID = initialLumaveilID;
    // A new set of pages may report its lumaveils again. Building reports nothing itself; that
    // waits for appear or a page change.
    m_trackedLumaveilIDs.clear();
    // Comes before the signals, because their handlers read the related model through its
    // property.
    updateRelatedModel();
    Q_EMIT pagesChanged();
    Q_EMIT currentChanged();
}

QVariantList LumaveilDetailModel::itemList() const
{
    QVariantList list;
    for (const Page& page : m_pages)
        list.append(DiscoverHeroItem(page.catalogItem, record(page.id)).toVariant());
    return list;
}

void LumaveilDetailModel::setCurrentLumaveilID(const QString& id)
{
    if (m_currentLumaveilID && *m_currentLumaveilID == id)
        return;
    // Stored without a check against the pages; currentItem answers an id it cannot find with the
    // first page.
    m_currentLumaveilID = id;
    updateRelatedModel();
    Q_EMIT currentChanged();
    trackCurrentItemViewedIfNeeded();
}

const LumaveilDetailModel::Page* LumaveilDetailModel::currentItem() const
{
    if (m_pages.empty())
        return nullptr;
    if (m_currentLumaveilID) {
        for (const Page& page : m_pages) {
            if (page.id == *m_currentLumaveilID)
                return &page;
        }
    }
    return &m_pages.front();
}

std::optional<LumaveilRecord> LumaveilDetailModel::record(const QString& id) const
{
    const auto found = m_recordsByID.find(id);
    if (found == m_recordsByID.end())
        return std::nullopt;
    return found->second;
}

std::optional<LumaveilRecord> LumaveilDetailModel::currentRecord() const
{
    const Page* page = currentItem();
    return page ? record(page->id) : std::nullopt;
}

std::vector<LumaveilCatalogItem> LumaveilDetailModel::relatedInitialItems() const
{
    const Page* current = currentItem();
    std::vector<LumaveilCatalogItem> items;
    for (const Page& page : m_pages) {
        // The page on show is left out, so that a lumaveil is not listed as related to itself.
        if (!current || page.id != current->id)
            items.push_back(page.catalogItem);
    }
    return items;
}

QString LumaveilDetailModel::pageTitle() const
{
    const auto current = currentRecord();
    if (!current)
        return QStringLiteral("Lumaveil");
    return current->title().value_or(QStringLiteral("Lumaveil"));
}

// One related section per current record: paging to another lumaveil replaces the section and its model.
void LumaveilDetailModel::updateRelatedModel()
{
    const auto current = currentRecord();
    const QString identity = current ? current->recordID().recordName : QString();
    // Nothing to do when the record is the same and its section still exists, or when there was no
    // record and still is none. m_relatedModel is a QPointer, so a section destroyed elsewhere
    // reads as null and is built again.
    if (identity == m_relatedIdentity && (m_relatedModel || !current))
        return;
    m_relatedIdentity = identity;
    // Left to the event loop rather than deleted at once, since the view may still use the old
    // section until the callers emit currentChanged.
    if (m_relatedModel)
        m_relatedModel->deleteLater();
    m_relatedModel = current ? new RelatedLumaveilsViewModel(*current, relatedInitialItems(), m_services, this) : nullptr;
}

void LumaveilDetailModel::appear()
{
    trackCurrentItemViewedIfNeeded();
}

void LumaveilDetailModel::disappear()
{
    Q_EMIT didDisappear();
}

void LumaveilDetailModel::trackCurrentItemViewedIfNeeded()
{
    const Page* page = currentItem();
    if (!page)
        return;
    const auto current = record(page->id);
    if (!current)
        return;
    const QString name = current->recordID().recordName;
    if (m_trackedLumaveilIDs.contains(name))
        return;
    // Entered before the event is sent, and also when there is no tracker. Paging A, B, A gives
    // one event for A and one for B.
    m_trackedLumaveilIDs.insert(name);
    if (m_services.track) {
        m_services.track(
            LumaveilEvent::lumaveilViewed, {{LumaveilEventProperty::lumaveilId, name},
                                               {LumaveilEventProperty::category, current->categoryIdentifier().value_or(QStringLiteral("unknown"))},
                                               {LumaveilEventProperty::contentType, current->type()}});
    }
}

} // namespace lumaveil
