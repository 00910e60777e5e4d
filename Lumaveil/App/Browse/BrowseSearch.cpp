#include "Lumaveil/App/Browse/BrowseSearch.h"

#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace lumaveil {

const QSet<QString>& searchStopWords()
{
    static const QSet<QString> words{QStringLiteral("the"), QStringLiteral("and"), QStringLiteral("a"), QStringLiteral("of"), QStringLiteral("to"),
        QStringLiteral("in"), QStringLiteral("on"), QStringLiteral("for"), QStringLiteral("with"), QStringLiteral("by")};
    return words;
}

namespace {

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

int graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

} // namespace

QString normalizedSearchText(const QString& text)
{
    QString lowered = foldedDiacritics(text).toLower();
    for (QChar& c : lowered) {
        if (c.isPunct())
            c = QLatin1Char(' ');
    }
    return searchWords(lowered).join(QLatin1Char(' '));
}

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
    if (!word.isEmpty())
        words.append(word);
    return words;
}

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

std::optional<BrowseSearchTerms> parseSearchQuery(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QString query = normalizedSearchText(*text);
    if (query.isEmpty())
        return std::nullopt;
    QStringList words;
    for (const QString& word : searchWords(query)) {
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
    if (keywords.isEmpty())
        keywords = words;
    return BrowseSearchTerms{query, uniqued(keywords)};
}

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
bool everyKeywordStartsAWord(const QStringList& keywords, const QStringList& words)
{
    return std::all_of(keywords.begin(), keywords.end(), [&words](const QString& keyword) {
        return std::any_of(words.begin(), words.end(), [&keyword](const QString& word) { return word.startsWith(keyword); });
    });
}
} // namespace

bool matchesAllKeywords(const LumaveilRecord& record, const QStringList& keywords)
{
    if (keywords.isEmpty())
        return true;
    return everyKeywordStartsAWord(keywords, searchTokens(record));
}

int relevanceScore(const LumaveilRecord& record, const QString& query, const QStringList& keywords)
{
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
    QStringList tagWords;
    for (const QString& tag : tags)
        tagWords += searchWords(tag);
    if (!tagWords.isEmpty() && everyKeywordStartsAWord(keywords, tagWords))
        return 100;
    return 0;
}

bool browseRecordMatches(const LumaveilRecord& record, const std::optional<BrowseSearchTerms>& search, const BrowseMatchRules& rules)
{
    if (search && !matchesAllKeywords(record, search->keywords))
        return false;
    const QStringList recordKeywords = [&record] {
        QStringList lowered;
        for (const QString& k : record.keywords())
            lowered.append(k.toLower());
        return lowered;
    }();
    if (!rules.baseKeywords.isEmpty()) {
        const bool any = std::any_of(recordKeywords.begin(), recordKeywords.end(), [&rules](const QString& keyword) {
            return std::any_of(
                rules.baseKeywords.begin(), rules.baseKeywords.end(), [&keyword](const QString& base) { return keyword.startsWith(base.toLower()); });
        });
        if (!any)
            return false;
    }
    const BrowseFilters& f = rules.filters;
    if (!f.categories.empty()) {
        const auto category = record.categoryIdentifier();
        if (!category
            || std::none_of(f.categories.begin(), f.categories.end(), [&category](LumaveilCategory c) { return rawValue(c).toLower() == *category; }))
            return false;
    }
    if (!f.resolutions.empty()) {
        const auto tier = record.resolutionTier();
        if (!tier || std::none_of(f.resolutions.begin(), f.resolutions.end(), [&tier](LumaveilResolution r) { return rawValue(r) == *tier; }))
            return false;
    }
    if (!f.formats.empty()) {
        const auto ratio = record.aspectRatio();
        const LumaveilFormat format = ratio && *ratio >= Format::ultrawideThreshold ? LumaveilFormat::ultrawide : LumaveilFormat::standard;
        if (!f.formats.contains(format))
            return false;
    }
    if (!f.colors.empty()) {
        const QStringList colors = record.colors();
        if (std::none_of(f.colors.begin(), f.colors.end(), [&colors](FilterColor c) { return colors.contains(rawValue(c)); }))
            return false;
    }
    if (!f.motionLevels.empty()) {
        const auto motion = record.motionLevel();
        if (!motion || std::none_of(f.motionLevels.begin(), f.motionLevels.end(), [&motion](MotionLevel m) { return rawValue(m) == *motion; }))
            return false;
    }
    if (!rules.blockedTags.isEmpty()) {
        for (const QString& keyword : recordKeywords) {
            if (rules.blockedTags.contains(keyword))
                return false;
        }
    }
    return true;
}

bool browseIsOrderedBefore(const LumaveilRecord& a, const LumaveilRecord& b, BrowseSortOption sortOption)
{
    if (sortDescriptor(sortOption).key == QStringLiteral("popularityScore") && a.popularityScore() != b.popularityScore())
        return a.popularityScore() > b.popularityScore();
    const auto dateA = a.creationDate();
    const auto dateB = b.creationDate();
    const qint64 msA = dateA && dateA->isValid() ? dateA->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    const qint64 msB = dateB && dateB->isValid() ? dateB->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    if (msA != msB)
        return msA > msB;
    return a.recordID().recordName < b.recordID().recordName;
}

std::vector<LumaveilRecord> browseRankedResults(
    std::vector<LumaveilRecord> records, const std::optional<BrowseSearchTerms>& search, BrowseSortOption sortOption)
{
    if (!search || search->keywords.size() < 2)
        return records;
    std::vector<std::pair<int, size_t>> scored;
    scored.reserve(records.size());
    for (size_t i = 0; i < records.size(); ++i)
        scored.emplace_back(relevanceScore(records[i], search->query, search->keywords), i);
    std::stable_sort(scored.begin(), scored.end(), [&](const auto& x, const auto& y) {
        if (x.first != y.first)
            return x.first > y.first;
        return browseIsOrderedBefore(records[x.second], records[y.second], sortOption);
    });
    std::vector<LumaveilRecord> ranked;
    ranked.reserve(records.size());
    for (const auto& [score, index] : scored)
        ranked.push_back(records[index]);
    return ranked;
}

} // namespace lumaveil
