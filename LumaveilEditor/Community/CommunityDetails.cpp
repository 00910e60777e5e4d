/*
 * Turns what a user enters as the community details of a lumaveil into storable values, and
 * decides whether those values suffice for publishing. The functions hold no state and can be
 * called in any order. Text passes through sanitizedTags or normalizedLinkURL on its way in, while
 * isPublishFormComplete judges the stored values afterwards using the looser tagCount and the same
 * isValidLinkURL that the address filter ends with.
 */
#include "LumaveilEditor/Community/CommunityDetails.h"

#include "TovraniFoundation/GraphemeText.h"

#include <QStringList>
#include <QTextBoundaryFinder>
#include <QUrl>

#include <unicode/uchar.h>

namespace lumaveil::PublishLumaveilView {

namespace {

// Every grapheme cluster starts with a code point of the Unicode Alphabetic property.
bool isAllLetters(const QString& piece)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, piece);
    qsizetype start = 0;
    while (start < piece.size()) {
        const qsizetype next = finder.toNextBoundary();
        // toNextBoundary returns -1 when no boundary is left; stopping on any position that does
        // not advance keeps the loop finite.
        if (next <= start)
            return false;
        // Only the first code point of a cluster is tested, so "e" followed by a combining accent
        // passes while a digit or an emoji fails. A letter beyond U+FFFF must first be joined from
        // its two surrogates, because a lone surrogate is never alphabetic.
        char32_t codePoint = piece.at(start).unicode();
        if (QChar::isHighSurrogate(codePoint) && start + 1 < piece.size() && piece.at(start + 1).isLowSurrogate())
            codePoint = QChar::surrogateToUcs4(piece.at(start), piece.at(start + 1));
        if (!u_hasBinaryProperty(static_cast<UChar32>(codePoint), UCHAR_ALPHABETIC))
            return false;
        start = next;
    }
    return true;
}

// Blank characters that are not line breaks (spaces, tabs and other horizontal white space).
bool isHorizontalBlank(QChar c)
{
    if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x0B) || c == QChar(0x0C) || c == QChar(0x85) || c == QChar(0x2028)
        || c == QChar(0x2029))
        return false;
    // Tab needs its own test: Unicode files it under control characters, not under
    // Separator_Space.
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString trimmedOfBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isHorizontalBlank(text.at(begin)))
        ++begin;
    while (end > begin && isHorizontalBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

QString categoryIdentifier(LumaveilCategory category)
{
    switch (category) {
    case LumaveilCategory::scifi: return QStringLiteral("sci-fi");
    case LumaveilCategory::moviesTv: return QStringLiteral("movies-tv");
    default: return rawValue(category).toLower();
    }
}

QString categoryTitle(LumaveilCategory category)
{
    switch (category) {
    case LumaveilCategory::scifi: return QStringLiteral("Sci-Fi");
    case LumaveilCategory::moviesTv: return QStringLiteral("Movies & TV");
    default: break;
    }
    QStringList words = rawValue(category).split(QLatin1Char(' '));
    for (QString& word : words) {
        word = word.toLower();
        // Consecutive spaces in the raw value give empty words, which have no first character to
        // index.
        if (!word.isEmpty())
            word[0] = word[0].toUpper();
    }
    return words.join(QLatin1Char(' '));
}

std::optional<LumaveilCategory> categoryForIdentifier(const QString& identifier)
{
    // Searching through categoryIdentifier keeps both directions in step when a category is added.
    // The comparison is exact, so "sci-fi" is found and "Sci-Fi" is not.
    for (LumaveilCategory category : allCases<LumaveilCategory>()) {
        if (categoryIdentifier(category) == identifier)
            return category;
    }
    return std::nullopt;
}

QString sanitizedTags(const QString& text)
{
    // The cut comes before the split, so a tag that straddles the limit is judged by the part that
    // remains. For example, "cat, dog cat a b2" becomes "cat,,dog,cat,a,b2" and ends as "cat,dog":
    // the empty piece and "a" are too short, the second "cat" is a repeat and "b2" contains a
    // digit.
    QString limited = tovrani::graphemePrefix(text, tagsInputLimit);
    limited.replace(QLatin1Char(' '), QLatin1Char(','));
    QStringList kept;
    for (const QString& piece : limited.split(QLatin1Char(','))) {
        const qsizetype length = tovrani::graphemeCount(piece);
        if (length < minimumTagLength || length > maximumTagLength || !isAllLetters(piece))
            continue;
        // The comparison is case-sensitive, so "Cat" and "cat" count as two tags.
        if (kept.contains(piece))
            continue;
        kept << piece;
        if (kept.size() == maximumTagCount)
            break;
    }
    return kept.join(QLatin1Char(','));
}

QString normalizedLinkURL(const QString& text)
{
    if (text.isEmpty())
        return text;
    QString result = text.trimmed();
    const QString https = QStringLiteral("https://");
    const QString http = QStringLiteral("http://");
    const QString separator = QStringLiteral("://");
    if (result.startsWith(https)) {
        // Kept as it is.
    } else if (result.startsWith(http)) {
        // Only the scheme is upgraded: an "http://" inside the query is data of the link.
        result.replace(0, http.size(), https);
    } else if (result.startsWith(separator)) {
        // "://host/page" lacks only the scheme name, whereas "host/page" needs the whole prefix.
        result.prepend(QStringLiteral("https"));
    } else if (!result.contains(separator)) {
        result.prepend(https);
    }
    return isValidLinkURL(result) ? result : QString();
}

bool isValidLinkURL(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    return !url.host().isEmpty();
}

int tagCount(const QString& tags)
{
    int count = 0;
    for (const QString& piece : tags.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // Length, letters and repeats are not checked here: "a,a" counts as 2 and "cat, ,dog" also
        // as 2.
        if (!trimmedOfBlanks(piece).isEmpty())
            ++count;
    }
    return count;
}

bool hasValidTagCount(const QString& tags)
{
    const int count = tagCount(tags);
    return count >= minimumTagCount && count <= maximumTagCount;
}

bool isPublishFormComplete(const QString& title, const std::optional<LumaveilCategory>& category, const QString& tags, const QString& linkURL)
{
    if (title.trimmed().isEmpty() || !category || !hasValidTagCount(tags))
        return false;
    // The link is optional, so an empty one passes without reaching the URL check, which would
    // reject it.
    return linkURL.isEmpty() || isValidLinkURL(linkURL);
}

} // namespace lumaveil::PublishLumaveilView
