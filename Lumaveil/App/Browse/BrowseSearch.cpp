/*
 * Turns typed text into search terms, tests records against those terms and the page's filters,
 * and orders the matches. Query and record texts pass through the same normalization, so case,
 * diacritics and punctuation do not affect a search match. parseSearchQuery() supplies the terms,
 * BrowseRecordMatcher prepares them and the rules once and is then applied to record after record,
 * and browseRankedResults() sorts what remains when several keywords were typed. Apart from the
 * constant stop word set, the functions share no state.
 */
#include "Lumaveil/App/Browse/BrowseSearch.h"

#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace lumaveil {

// The entries are lower case because they are compared with normalized words. The set is built on
// the first call and the reference stays valid for the rest of the run.
const QSet<QString>& searchStopWords()
{
    static const QSet<QString> words{QStringLiteral("the"), QStringLiteral("and"), QStringLiteral("a"), QStringLiteral("of"), QStringLiteral("to"),
        QStringLiteral("in"), QStringLiteral("on"), QStringLiteral("for"), QStringLiteral("with"), QStringLiteral("by")};
    return words;
}

namespace {

// Form D splits a letter from its accents, the non-spacing marks are dropped, and form C joins
// again what was split without being a mark, such as Korean syllables. "é" becomes "e", while "ø",
// which has no decomposition, stays.
QString foldedDiacritics(const QString& text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            folded.append(c);
    }
    return folded.normalized(QString::NormalizationForm_C);
}

bool isASCII(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Counts characters as a reader sees them rather than UTF-16 units: an emoji stored as a surrogate
// pair counts as 1. An empty text has no next boundary and gives 0.
int graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

} // namespace

// Example: " Deep-Blue,  Café!" becomes "deep blue cafe". Symbols such as "+" are not punctuation
// to QChar and stay part of the word.
QString normalizedSearchText(const QString& text)
{
    // Plain ASCII has no diacritics to fold: the two normalization passes are skipped.
    const QString lowered = (isASCII(text) ? text : foldedDiacritics(text)).toLower();
    // Punctuation and white space separate words; words are joined with single spaces.
    QString normalized;
    normalized.reserve(lowered.size());
    bool separated = false;
    for (const QChar c : lowered) {
        if (c.isPunct() || c.isSpace()) {
            // Only notes that a space is due; it is written when the next word begins. Leading
            // separators therefore leave nothing, a run of them gives one space, and trailing ones
            // are dropped.
            separated = !normalized.isEmpty();
            continue;
        }
        if (separated) {
            normalized.append(QLatin1Char(' '));
            separated = false;
        }
        normalized.append(c);
    }
    return normalized;
}

// Splits at white space only, so text with punctuation has to be normalized first; otherwise
// "blue,sea" stays one word.
QStringList searchWords(const QString& text)
{
    QStringList words;
    QString word;
    for (const QChar c : text) {
        if (c.isSpace()) {
            if (!word.isEmpty())
                words.append(std::exchange(word, QString()));
        } else {
            word.append(c);
        }
    }
    // The last word is not followed by a space, so the loop has not stored it.
    if (!word.isEmpty())
        words.append(word);
    return words;
}

// Keeps the first occurrence and the order: "ocean blue ocean" gives ocean, blue.
QStringList uniqued(const QStringList& strings)
{
    QStringList result;
    QSet<QString> seen;
    for (const QString& s : strings) {
        if (!seen.contains(s)) {
            seen.insert(s);
            result.append(s);
        }
    }
    return result;
}

// Returns nullopt when nothing searchable is left, which the matcher treats as no search at all.
// "The Blue of a Sea" gives the query "the blue of a sea" and the keywords blue and sea; the query
// keeps its stop words because relevanceScore() looks for the whole phrase.
std::optional<BrowseSearchTerms> parseSearchQuery(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QString query = normalizedSearchText(*text);
    if (query.isEmpty())
        return std::nullopt;
    QStringList words;
    for (const QString& word : searchWords(query)) {
        // Drops words of a single visible character, such as the "t" that normalization splits off
        // "don't".
        if (graphemeCount(word) > 1)
            words.append(word);
    }
    if (words.isEmpty())
        return std::nullopt;
    QStringList keywords;
    for (const QString& word : words) {
        if (!searchStopWords().contains(word))
            keywords.append(word);
    }
    // A query of stop words alone, such as "the", is searched for as typed instead of being
    // discarded.
    if (keywords.isEmpty())
        keywords = words;
    return BrowseSearchTerms{query, uniqued(keywords)};
}

// matchesAllKeywords() walks the same four sources, so a source added here has to be added there
// as well.
QStringList searchTokens(const LumaveilRecord& record)
{
    QStringList sources;
    if (const auto title = record.title())
        sources.append(*title);
    if (const auto category = record.categoryIdentifier())
        sources.append(*category);
    sources += record.tags();
    sources += record.keywords();
    QStringList tokens;
    for (const QString& source : sources)
        tokens += searchWords(normalizedSearchText(source));
    return uniqued(tokens);
}

namespace {
// Words may be used more than once and in any order. With no words the result is false, unless
// there are no keywords either.
bool everyKeywordStartsAWord(const QStringList& keywords, const QStringList& words)
{
    return std::all_of(keywords.begin(), keywords.end(), [&words](const QString& keyword) {
        return std::any_of(words.begin(), words.end(), [&keyword](const QString& word) { return word.startsWith(keyword); });
    });
}
} // namespace

namespace {

// Whether the ASCII word, lower-cased, starts with the keyword.
bool asciiWordStartsWith(QStringView word, const QString& keyword)
{
    if (word.size() < keyword.size())
        return false;
    // Only A to Z are lowered, so the keyword must already be lower case, as parseSearchQuery()
    // delivers it. "Sunset" starts with "sun"; a keyword with a non-ASCII letter cannot match an
    // ASCII word.
    for (qsizetype i = 0; i < keyword.size(); ++i) {
        char16_t c = word[i].unicode();
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + (u'a' - u'A'));
        if (c != keyword[i].unicode())
            return false;
    }
    return true;
}

// Calls `visit` with each word of the normalized text (ASCII words as they stand, to be compared
// lower-cased) until it returns true; whether it did.
template <typename Visit>
bool anySearchWord(const QString& text, Visit&& visit)
{
    // ASCII text is scanned in place, which saves a normalized copy for each text; it is split at
    // the same separators normalizedSearchText() uses, so both paths find the same words. Other
    // text is normalized first and then split at its single spaces.
    const bool ascii = isASCII(text);
    const QString normalized = ascii ? text : normalizedSearchText(text);
    const QStringView view(normalized);
    qsizetype start = -1;
    // Runs one step past the end so that the last word is visited too; the size test comes first
    // and keeps view[i] from being read there. In "Blue-Sky" the words are visited at i = 4 and i
    // = 8.
    for (qsizetype i = 0; i <= view.size(); ++i) {
        const bool separates = i == view.size() || (ascii ? view[i].isPunct() || view[i].isSpace() : view[i] == QLatin1Char(' '));
        if (!separates) {
            if (start < 0)
                start = i;
            continue;
        }
        if (start >= 0 && visit(view.mid(start, i - start), ascii))
            return true;
        start = -1;
    }
    return false;
}

} // namespace

// The keywords may be spread over different fields: blue and sea match a record titled "Sea at
// Night" with the tag "blues". No keywords match any record.
bool matchesAllKeywords(const LumaveilRecord& record, const QStringList& keywords)
{
    if (keywords.isEmpty())
        return true;
    // The record's search tokens word by word, without building them, until every keyword has begun one.
    std::vector<bool> found(size_t(keywords.size()), false);
    // Counts the keywords not yet found. It and found are shared by all the texts below, so
    // progress made in the title carries over to the tags.
    qsizetype remaining = keywords.size();
    const auto visitWord = [&](QStringView word, bool ascii) {
        for (qsizetype i = 0; i < keywords.size(); ++i) {
            // The found test keeps a keyword from being counted twice. One word can satisfy
            // several keywords: "bluebird" covers both "blue" and "bluebird".
            if (!found[size_t(i)] && (ascii ? asciiWordStartsWith(word, keywords[i]) : word.startsWith(keywords[i]))) {
                found[size_t(i)] = true;
                --remaining;
            }
        }
        return remaining == 0;
    };
    const auto visitAll = [&](const QStringList& texts) {
        return std::any_of(texts.begin(), texts.end(), [&](const QString& text) { return anySearchWord(text, visitWord); });
    };
    // True means that the last missing keyword was found; false only means that the search goes on
    // in the next field.
    if (const auto title = record.title(); title && anySearchWord(*title, visitWord))
        return true;
    if (const auto category = record.categoryIdentifier(); category && anySearchWord(*category, visitWord))
        return true;
    return visitAll(record.tags()) || visitAll(record.keywords());
}

// Scores how closely a record fits a query of several words; the tests run from the highest score
// down and the first hit decides. For "blue sea", the title "Deep Blue Sea" gives 300 and "Sea of
// Blues" gives 150. The query must be normalized, because the record's texts are.
int relevanceScore(const LumaveilRecord& record, const QString& query, const QStringList& keywords)
{
    // With a single keyword every record scores 0 and the chosen sort alone decides the order.
    if (keywords.size() < 2)
        return 0;
    const QString title = normalizedSearchText(record.title().value_or(QString()));
    QStringList tags;
    for (const QString& tag : record.tags())
        tags.append(normalizedSearchText(tag));
    QStringList recordKeywords;
    for (const QString& keyword : record.keywords())
        recordKeywords.append(normalizedSearchText(keyword));
    const auto containsQuery = [&query](const QStringList& texts) {
        return std::any_of(texts.begin(), texts.end(), [&query](const QString& t) { return t.contains(query); });
    };
    if (title.contains(query))
        return 300;
    if (containsQuery(tags))
        return 250;
    if (containsQuery(recordKeywords))
        return 200;
    if (everyKeywordStartsAWord(keywords, searchWords(title)))
        return 150;
    // Words of all tags are pooled, so the separate tags "blue" and "sea" give 100 together,
    // whereas 250 needs the whole phrase inside one tag.
    QStringList tagWords;
    for (const QString& tag : tags)
        tagWords += searchWords(tag);
    if (!tagWords.isEmpty() && everyKeywordStartsAWord(keywords, tagWords))
        return 100;
    return 0;
}

// Prepares a matcher for one record and discards it; to test many records, build one
// BrowseRecordMatcher and reuse it.
bool browseRecordMatches(const LumaveilRecord& record, const std::optional<BrowseSearchTerms>& search, const BrowseMatchRules& rules)
{
    return BrowseRecordMatcher(search, rules)(record);
}

// Converts the rules into the forms that records are compared in, so that this work is not
// repeated for each record.
BrowseRecordMatcher::BrowseRecordMatcher(std::optional<BrowseSearchTerms> search, const BrowseMatchRules& rules) : m_search(std::move(search))
{
    for (const QString& base : rules.baseKeywords)
        m_baseKeywords.append(base.toLower());
    const BrowseFilters& f = rules.filters;
    for (const LumaveilCategory category : f.categories)
        m_categories.append(rawValue(category).toLower());
    for (const LumaveilResolution resolution : f.resolutions)
        m_resolutions.append(rawValue(resolution));
    m_formats = f.formats;
    for (const FilterColor color : f.colors)
        m_colors.append(rawValue(color));
    for (const MotionLevel level : f.motionLevels)
        m_motionLevels.append(rawValue(level));
    // Looked up among lower-cased record keywords, so an entry has to be in lower case to have an
    // effect.
    m_blockedTags = QSet<QString>(rules.blockedTags.begin(), rules.blockedTags.end());
}

// Every group with entries must be satisfied, while one matching value within a group is enough.
// An empty group sets no condition. Except for the format, a record without the value in question
// fails a group that has entries.
bool BrowseRecordMatcher::operator()(const LumaveilRecord& record) const
{
    if (m_search && !matchesAllKeywords(record, m_search->keywords))
        return false;
    QStringList recordKeywords;
    // The lower-cased copy is made only when the base keywords or the blocked tags below will read
    // it.
    if (!m_baseKeywords.isEmpty() || !m_blockedTags.isEmpty()) {
        recordKeywords = record.keywords();
        for (QString& keyword : recordKeywords)
            keyword = keyword.toLower();
    }
    if (!m_baseKeywords.isEmpty()) {
        // One keyword beginning with one base keyword is enough: the base "ocean" admits a record
        // with the keyword "oceans".
        const bool any = std::any_of(recordKeywords.begin(), recordKeywords.end(), [this](const QString& keyword) {
            return std::any_of(m_baseKeywords.begin(), m_baseKeywords.end(), [&keyword](const QString& base) { return keyword.startsWith(base); });
        });
        if (!any)
            return false;
    }
    if (!m_categories.isEmpty()) {
        const auto category = record.categoryIdentifier();
        if (!category || !m_categories.contains(*category))
            return false;
    }
    if (!m_resolutions.isEmpty()) {
        const auto tier = record.resolutionTier();
        if (!tier || !m_resolutions.contains(*tier))
            return false;
    }
    if (!m_formats.empty()) {
        const auto ratio = record.aspectRatio();
        // A ratio equal to the threshold is already ultrawide. A record without a ratio counts as
        // standard and is not rejected outright.
        const LumaveilFormat format = ratio && *ratio >= Format::ultrawideThreshold ? LumaveilFormat::ultrawide : LumaveilFormat::standard;
        if (!m_formats.contains(format))
            return false;
    }
    if (!m_colors.isEmpty()) {
        const QStringList colors = record.colors();
        if (std::none_of(m_colors.begin(), m_colors.end(), [&colors](const QString& c) { return colors.contains(c); }))
            return false;
    }
    if (!m_motionLevels.isEmpty()) {
        const auto motion = record.motionLevel();
        if (!motion || !m_motionLevels.contains(*motion))
            return false;
    }
    if (!m_blockedTags.isEmpty()) {
        for (const QString& keyword : recordKeywords) {
            if (m_blockedTags.contains(keyword))
                return false;
        }
    }
    return true;
}

namespace {

// What browseIsOrderedBefore compares, read from a record once.
struct OrderKey {
    std::int64_t popularity = 0;
    // The smallest possible value places records without a valid date after all dated ones, since
    // newer records come first.
    qint64 createdMs = std::numeric_limits<qint64>::min();
    QString name;

    explicit OrderKey(const LumaveilRecord& record) : popularity(record.popularityScore()), name(record.recordID().recordName)
    {
        const auto date = record.creationDate();
        if (date && date->isValid())
            createdMs = date->toMSecsSinceEpoch();
    }
};

bool sortsByPopularity(BrowseSortOption sortOption)
{
    return sortDescriptor(sortOption).key == QStringLiteral("popularityScore");
}

// Higher popularity first if asked for, then the newer record, then the record name. The name
// settles ties, so records with different names get the same order on each run. Equal keys give
// false both ways, as std::sort-like algorithms require.
bool isOrderedBefore(const OrderKey& a, const OrderKey& b, bool byPopularity)
{
    if (byPopularity && a.popularity != b.popularity)
        return a.popularity > b.popularity;
    if (a.createdMs != b.createdMs)
        return a.createdMs > b.createdMs;
    return a.name < b.name;
}

} // namespace

// Builds both keys on every call; browseRankedResults() builds one per record instead and compares
// those.
bool browseIsOrderedBefore(const LumaveilRecord& a, const LumaveilRecord& b, BrowseSortOption sortOption)
{
    return isOrderedBefore(OrderKey(a), OrderKey(b), sortsByPopularity(sortOption));
}

// Without a search, or with a single keyword, the records come back in the order given, because
// all scores would be 0.
std::vector<LumaveilRecord> browseRankedResults(
    std::vector<LumaveilRecord> records, const std::optional<BrowseSearchTerms>& search, BrowseSortOption sortOption)
{
    if (!search || search->keywords.size() < 2)
        return records;
    struct Ranked {
        int score;
        OrderKey key;
        size_t index;
    };
    std::vector<Ranked> ranked;
    ranked.reserve(records.size());
    // Scores and keys are computed once per record, not once per comparison, and the index leads
    // back to the record, so sorting moves only these small entries.
    for (size_t i = 0; i < records.size(); ++i)
        ranked.push_back({relevanceScore(records[i], search->query, search->keywords), OrderKey(records[i]), i});
    const bool byPopularity = sortsByPopularity(sortOption);
    std::stable_sort(ranked.begin(), ranked.end(), [byPopularity](const Ranked& x, const Ranked& y) {
        // The score outranks the chosen sort: a record with 300 precedes one with 150 however
        // popular or recent the latter is. Entries equal in all respects keep their incoming
        // order.
        if (x.score != y.score)
            return x.score > y.score;
        return isOrderedBefore(x.key, y.key, byPopularity);
    });
    std::vector<LumaveilRecord> result;
    result.reserve(records.size());
    // Each index occurs exactly once, so no record is moved from twice.
    for (const Ranked& entry : ranked)
        result.push_back(std::move(records[entry.index]));
    return result;
}

} // namespace lumaveil
