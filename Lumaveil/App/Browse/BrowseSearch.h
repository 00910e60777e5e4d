#pragma once
// The Browse page's client-side search: search texts become normalized keywords, records are matched
// against the keywords, the section's base keywords, the five filters and the blocked tags, and the
// records of a multi-keyword search are ranked by relevance and then by the sort order.
#include "Lumaveil/App/Browse/BrowseVocabulary.h"
#include "LumaveilKit/Records/LumaveilRecord.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <set>
#include <vector>

namespace lumaveil {

struct BrowseSearchTerms {
    QString query;        // the normalized search text
    QStringList keywords; // one or more, distinct, in text order
    bool operator==(const BrowseSearchTerms&) const = default;
};

// "the", "and", "a", "of", "to", "in", "on", "for", "with", "by".
const QSet<QString>& searchStopWords();

// Diacritics folded away (locale-independent), lower case, punctuation turned into single spaces.
QString normalizedSearchText(const QString& text);
QStringList searchWords(const QString& text);
QStringList uniqued(const QStringList& strings);
std::optional<BrowseSearchTerms> parseSearchQuery(const std::optional<QString>& text);
QStringList searchTokens(const LumaveilRecord& record);
bool matchesAllKeywords(const LumaveilRecord& record, const QStringList& keywords);
// 300 title, 250 tag, 200 keyword contain the query; 150 / 100 every keyword starts a title / tag word.
int relevanceScore(const LumaveilRecord& record, const QString& query, const QStringList& keywords);

// What a listing matches and orders by.
struct BrowseMatchRules {
    BrowseFilters filters{};
    QStringList baseKeywords{};
    BrowseSortOption sortOption = BrowseSortOption::mostRecent;
    // Lower-cased blocked tags; empty when tag blocking is off.
    QStringList blockedTags{};
};

bool browseRecordMatches(const LumaveilRecord& record, const std::optional<BrowseSearchTerms>& search, const BrowseMatchRules& rules);

// browseRecordMatches for many records under one search and one set of rules: the rules' texts are
// lower-cased and turned into the records' vocabulary once, not for every record.
class BrowseRecordMatcher {
public:
    BrowseRecordMatcher(std::optional<BrowseSearchTerms> search, const BrowseMatchRules& rules);
    bool operator()(const LumaveilRecord& record) const;

private:
    std::optional<BrowseSearchTerms> m_search;
    QStringList m_baseKeywords;
    QStringList m_categories;
    QStringList m_resolutions;
    std::set<LumaveilFormat> m_formats;
    QStringList m_colors;
    QStringList m_motionLevels;
    QSet<QString> m_blockedTags;
};
// Descending by the sort option's key, then the newer creation date, then the smaller record name.
bool browseIsOrderedBefore(const LumaveilRecord& a, const LumaveilRecord& b, BrowseSortOption sortOption);
// Unchanged unless there are two or more keywords; then by relevance, then browseIsOrderedBefore.
std::vector<LumaveilRecord> browseRankedResults(
    std::vector<LumaveilRecord> records, const std::optional<BrowseSearchTerms>& search, BrowseSortOption sortOption);

} // namespace lumaveil
