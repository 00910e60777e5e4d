/*
 * Gathers lumaveils similar to a shown one, ranks them and opens the one the user taps. The
 * constructor filters the given items; loadIfNeeded then ranks them at once or spawns loadRelated,
 * which first adds query results page by page. Both paths end in rankedItems and finish, which
 * replaces m_items and emits the signals. A set of seen ids keeps duplicates out while gathering,
 * and a cancellation token together with a QPointer lets a running load end quietly after the
 * object is gone. Opening by id searches m_items, so it finds nothing before finish has run.
 */
#include "Lumaveil/App/Detail/RelatedLumaveilsViewModel.h"

#include "Lumaveil/App/Detail/DetailCatalogItems.h"
#include "Lumaveil/App/Routing/BrowserRoute.h"
#include "LumaveilKit/Cloud/CloudKitRequestPolicy.h"
#include "Platform/Cloud/CloudQuery.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <climits>
#include <cmath>

namespace lumaveil {

namespace {

// Characters as the user sees them.
int characterCount(const QString& text)
{
    // Counts grapheme boundaries after the start, so an "e" followed by a combining accent is 1,
    // where QString::size() would say 2. Empty text gives 0.
    int count = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// Marks count as part of a word; otherwise a letter written with a separate combining accent would
// cut its word in two.
bool isWordCharacter(char32_t codePoint)
{
    switch (QChar::category(codePoint)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing: return true;
    default: return QChar::isLetterOrNumber(codePoint);
    }
}

// A candidate without a record ranks as popularity 0.
std::int64_t popularityOf(const RelatedLumaveilsViewModel::RelatedCandidate& candidate)
{
    return candidate.record ? candidate.record->popularityScore() : 0;
}

} // namespace

RelatedLumaveilsViewModel::RelatedLumaveilsViewModel(
    LumaveilRecord lumaveil, std::vector<LumaveilCatalogItem> initialItems, DetailServices services, QObject* parent)
    : QObject(parent)
    , m_lumaveil(std::move(lumaveil))
    , m_services(std::move(services))
{
    // Never the shown lumaveil, never one identity twice, at most 80.
    QSet<QString> seen{m_lumaveil.recordID().recordName};
    // The first of two equal ids stays, which matters because the position in this list later
    // earns score. Duplicates are dropped before the cut to the maximum, so they take no places
    // from other items.
    for (auto& item : initialItems) {
        if (seen.contains(item.lumaveilId))
            continue;
        seen.insert(item.lumaveilId);
        m_initialItems.push_back(std::move(item));
    }
    if (m_initialItems.size() > size_t(maximumInitialItems))
        m_initialItems.resize(size_t(maximumInitialItems));
}

// Asks a running load to stop; loadRelated looks at the token before and after its requests and
// also checks its QPointer before it touches the object again.
RelatedLumaveilsViewModel::~RelatedLumaveilsViewModel()
{
    if (m_loadTask)
        m_loadTask->cancel();
}

QVariantList RelatedLumaveilsViewModel::itemList() const
{
    QVariantList list;
    for (const auto& item : m_items)
        list.append(catalogItemMap(item));
    return list;
}

// Trims, lowercases and drops empty and repeated keywords, keeping the order of first appearance:
// " Sunset ", "sea", "SUNSET" becomes "sunset", "sea". Both sides of a comparison must go through
// this, as relevanceScore compares exact strings.
QStringList RelatedLumaveilsViewModel::normalizedKeywords(const QStringList& keywords)
{
    QStringList result;
    for (const QString& keyword : keywords) {
        const QString normalized = keyword.trimmed().toLower();
        if (normalized.isEmpty() || result.contains(normalized))
            continue;
        result.append(normalized);
    }
    return result;
}

// Takes the first keywords of two or more visible characters, in record order. Shorter ones are
// skipped before counting, so they don't use up the query limit.
QStringList RelatedLumaveilsViewModel::queryKeywords(const LumaveilRecord& record)
{
    QStringList result;
    for (const QString& keyword : normalizedKeywords(record.keywords())) {
        if (characterCount(keyword) < 2)
            continue;
        result.append(keyword);
        if (result.size() == maximumQueryKeywords)
            break;
    }
    return result;
}

// Splits the lowercased title at anything that is not a word character and keeps pieces of three
// or more characters: "The Red-Barn at 9" gives "the", "red" and "barn".
QSet<QString> RelatedLumaveilsViewModel::titleTokens(const QString& title)
{
    QSet<QString> tokens;
    QString piece;
    const auto flush = [&] {
        if (characterCount(piece) > 2)
            tokens.insert(piece);
        piece.clear();
    };
    // Goes by code points, not UTF-16 units, so letters outside the basic plane are classified
    // whole and not as two surrogates.
    for (const char32_t codePoint : title.toLower().toUcs4()) {
        if (isWordCharacter(codePoint))
            piece.append(QString::fromUcs4(&codePoint, 1));
        else
            flush();
    }
    // The last word has no separator after it and would be lost without this call.
    flush();
    return tokens;
}

// Gives each item its index as sourceIndex, which earns position score and breaks ties. Candidates
// found by queries carry no index.
std::vector<RelatedLumaveilsViewModel::RelatedCandidate> RelatedLumaveilsViewModel::candidates(const std::vector<LumaveilCatalogItem>& items)
{
    std::vector<RelatedCandidate> result;
    result.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        result.push_back({items[i], items[i].lumaveilRecord(), int(i)});
    return result;
}

// Adds up position, shared keywords, shared title words and popularity. With index 10, two shared
// keywords, one shared title word and popularity 7, the score is 1.7 + 10 + 1.5 + 0.75 = 13.95.
double RelatedLumaveilsViewModel::relevanceScore(const RelatedCandidate& candidate, const LumaveilRecord& lumaveil)
{
    // Index 0 earns 2.0 and index 66 still 0.02; from index 67 on the bonus is held at 0 and
    // doesn't turn negative.
    double score = candidate.sourceIndex ? std::max(0.0, 2.0 - 0.03 * *candidate.sourceIndex) : 0.0;
    if (!candidate.record)
        return score;
    const LumaveilRecord& record = *candidate.record;
    const QStringList ownKeywords = normalizedKeywords(lumaveil.keywords());
    const QStringList theirKeywords = normalizedKeywords(record.keywords());
    // Whole keywords must match here, while the queries match prefixes: a record found through
    // "sun" because of its keyword "sunset" gets no points for that pair.
    const QSet<QString> shared = QSet<QString>(ownKeywords.begin(), ownKeywords.end()) & QSet<QString>(theirKeywords.begin(), theirKeywords.end());
    score += 5.0 * double(shared.size());
    const QSet<QString> ownTokens = titleTokens(lumaveil.title().value_or(QString()));
    const QSet<QString> theirTokens = titleTokens(record.title().value_or(candidate.item.title));
    score += 1.5 * double((ownTokens & theirTokens).size());
    // Negative scores count as 0, which keeps the logarithm defined. The +1 makes popularity 0
    // give 0 points, and the cap is reached at 1023, so popularity adds at most 2.5.
    const double popularity = double(std::max<std::int64_t>(0, record.popularityScore()));
    score += 0.25 * std::min(10.0, std::log2(popularity + 1.0));
    return score;
}

// Orders by score, then popularity, then given position; candidates without a position come last
// among equals. rankedItems repeats this order on its precomputed keys, so change both together.
bool RelatedLumaveilsViewModel::isRankedBefore(const RelatedCandidate& a, const RelatedCandidate& b, const LumaveilRecord& lumaveil)
{
    const double scoreA = relevanceScore(a, lumaveil);
    const double scoreB = relevanceScore(b, lumaveil);
    if (scoreA != scoreB)
        return scoreA > scoreB;
    const std::int64_t popularityA = popularityOf(a);
    const std::int64_t popularityB = popularityOf(b);
    if (popularityA != popularityB)
        return popularityA > popularityB;
    return a.sourceIndex.value_or(INT_MAX) < b.sourceIndex.value_or(INT_MAX);
}

std::vector<LumaveilCatalogItem> RelatedLumaveilsViewModel::rankedItems(std::vector<RelatedCandidate> candidates, const LumaveilRecord& lumaveil)
{
    // The scores are computed once per candidate; the order is the one isRankedBefore gives.
    struct Ranked {
        double score;
        std::int64_t popularity;
        int sourceIndex;
        size_t position;
    };
    std::vector<Ranked> keys;
    keys.reserve(candidates.size());
    for (size_t i = 0; i < candidates.size(); ++i)
        keys.push_back({relevanceScore(candidates[i], lumaveil), popularityOf(candidates[i]), candidates[i].sourceIndex.value_or(INT_MAX), i});
    // Exact comparison of the doubles keeps this a valid strict ordering, which a tolerance could
    // break. Being stable, the sort leaves full ties, such as two query results with equal score
    // and popularity, in the order they were gathered.
    std::stable_sort(keys.begin(), keys.end(), [](const Ranked& a, const Ranked& b) {
        if (a.score != b.score)
            return a.score > b.score;
        if (a.popularity != b.popularity)
            return a.popularity > b.popularity;
        return a.sourceIndex < b.sourceIndex;
    });
    std::vector<LumaveilCatalogItem> items;
    for (const Ranked& key : keys) {
        if (items.size() == size_t(maximumResults))
            break;
        // Each position occurs once in the keys, so no item is moved from twice.
        items.push_back(std::move(candidates[key.position].item));
    }
    return items;
}

void RelatedLumaveilsViewModel::loadIfNeeded()
{
    if (m_hasLoaded)
        return;
    // Set before any work starts, so a call made while the load is still running also returns
    // early.
    m_hasLoaded = true;
    const QStringList keywords = queryKeywords(m_lumaveil);
    // With nothing to query, the given items are ranked here and the signals are emitted before
    // this call returns.
    if (keywords.isEmpty()) {
        finish(rankedItems(candidates(m_initialItems), m_lumaveil));
        return;
    }
    tovrani::CancellationToken token;
    // Stored before the spawn because finish clears it: should the coroutine run to its end inside
    // spawn, storing it afterwards would leave the token of a finished load behind.
    m_loadTask = token;
    tovrani::spawn(loadRelated(this, keywords, token), QStringLiteral("Related lumaveils"));
}

tovrani::Task<> RelatedLumaveilsViewModel::loadRelated(
    QPointer<RelatedLumaveilsViewModel> self, QStringList keywords, tovrani::CancellationToken token)
{
    if (!self)
        co_return;
    // Copies of what the load needs, so that after a suspension nothing is read through self until
    // it has been checked again.
    const LumaveilRecord lumaveil = self->m_lumaveil;
    const DetailServices services = self->m_services;
    QSet<QString> seen{lumaveil.recordID().recordName};
    std::vector<RelatedCandidate> gathered;
    for (auto& candidate : candidates(self->m_initialItems)) {
        if (seen.contains(candidate.item.lumaveilId))
            continue;
        seen.insert(candidate.item.lumaveilId);
        gathered.push_back(std::move(candidate));
    }

    // Records without a thumbnail, failed records and identities seen before are left out.
    const auto readPage = [&seen, &gathered](const platform::QueryResult& page) {
        for (const auto& [id, result] : page.matchResults) {
            if (!result.record)
                continue;
            LumaveilRecord record(result.record);
            if (!record.thumbnail())
                continue;
            LumaveilCatalogItem item = makeDetailCatalogItem(record);
            // An item already taken from the page's own list wins over the fetched one and so
            // keeps its position score.
            if (seen.contains(item.lumaveilId))
                continue;
            seen.insert(item.lumaveilId);
            gathered.push_back({std::move(item), std::move(record), std::nullopt});
        }
    };

    platform::CloudDatabase* database = services.database ? services.database() : nullptr;
    for (const QString& keyword : keywords) {
        if (token.isCancelled())
            co_return;
        // Sorted by descending popularity, so the most popular matches fill the limited candidate
        // list first.
        platform::Query query(LumaveilRecord::recordType, platform::Predicate::anyBeginsWith(QStringLiteral("keywords"), keyword.toLower()),
            {platform::SortDescriptor{QStringLiteral("popularityScore"), false}});
        if (token.isCancelled())
            co_return;
        // Without a database the items gathered so far are still ranked and shown.
        if (!database)
            break;
        std::optional<platform::QueryResult> page;
        try {
            page = co_await CloudKitRequests::records(
                *database, std::move(query), std::nullopt, std::nullopt, pageSize, CloudKitRequestPolicy::standard);
        } catch (...) {
            page.reset();
        }
        if (token.isCancelled())
            co_return;
        // A failed first page costs this keyword alone; the next one is still tried.
        if (!page)
            continue;
        readPage(*page);
        // The limit is checked between pages, so it can be passed: 119 candidates plus a full page
        // of 24 makes 143. The given items count towards it too.
        while (page && page->cursor && gathered.size() < size_t(candidateLimit)) {
            if (token.isCancelled())
                co_return;
            // Copied out first, because the cursor lives inside the page that the next line
            // destroys.
            const platform::QueryCursor cursor = *page->cursor;
            page.reset();
            try {
                page = co_await CloudKitRequests::records(*database, cursor, std::nullopt, pageSize, CloudKitRequestPolicy::standard);
            } catch (...) {
                page.reset();
            }
            if (token.isCancelled())
                co_return;
            // A failed later page ends the paging for this keyword but keeps what its earlier
            // pages brought.
            if (page)
                readPage(*page);
        }
        if (gathered.size() >= size_t(candidateLimit))
            break;
    }
    // The object may have been destroyed during one of the awaits, so self is checked again before
    // use.
    if (token.isCancelled() || !self)
        co_return;
    self->finish(rankedItems(std::move(gathered), lumaveil));
}

// The items are in place and announced before the finished flag turns true, so whoever reacts to
// the flag already finds the final list.
void RelatedLumaveilsViewModel::finish(std::vector<LumaveilCatalogItem> items)
{
    m_loadTask.reset();
    m_items = std::move(items);
    Q_EMIT itemsChanged();
    m_hasFinishedLoading = true;
    Q_EMIT hasFinishedLoadingChanged();
}

void RelatedLumaveilsViewModel::open(const QString& lumaveilId)
{
    const auto found = std::find_if(m_items.begin(), m_items.end(), [&](const LumaveilCatalogItem& item) { return item.lumaveilId == lumaveilId; });
    if (found != m_items.end())
        open(*found);
}

void RelatedLumaveilsViewModel::open(const LumaveilCatalogItem& item)
{
    if (!m_services.replaceLast)
        return;
    // An item without its record can't be shown directly, so its record is fetched by id first.
    const std::optional<LumaveilRecord> tapped = item.lumaveilRecord();
    if (!tapped) {
        tovrani::spawn(openFetched(m_services, item.lumaveilId), QStringLiteral("Related lumaveil fetch"));
        return;
    }
    // With at least two records on show, the detail page gets them all as a sequence in ranked
    // order, starting from the tapped one. Items without a record are left out of it.
    std::vector<LumaveilRecord> records;
    for (const auto& shown : m_items) {
        if (auto record = shown.lumaveilRecord())
            records.push_back(std::move(*record));
    }
    if (records.size() < 2) {
        m_services.replaceLast(BrowserRoute::lumaveilDetail(*tapped));
        return;
    }
    m_services.replaceLast(BrowserRoute::lumaveilDetailSequence(LumaveilDetailSequence(records, tapped->recordID().recordName)));
}

// Static and working on its own copy of the services, so it doesn't depend on the view model
// staying alive. The caller must have checked replaceLast. With no database, a failed request or
// no record, the current page simply stays.
tovrani::Task<> RelatedLumaveilsViewModel::openFetched(DetailServices services, QString lumaveilId)
{
    platform::CloudDatabase* database = services.database ? services.database() : nullptr;
    if (!database)
        co_return;
    platform::RecordPtr record;
    try {
        const platform::RecordID id(lumaveilId);
        record = co_await CloudKitRequests::record(*database, id, CloudKitRequestPolicy::standard);
    } catch (...) {
        co_return;
    }
    if (record)
        services.replaceLast(BrowserRoute::lumaveilDetail(LumaveilRecord(record)));
}

} // namespace lumaveil
