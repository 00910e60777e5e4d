#pragma once

// The community details of a lumaveil (title, category, tags, description, credit link): the input
// filters, the link-address check, the category vocabulary and the completeness rules that the publish
// form and the editor's inspector share.

#include "LumaveilKit/Records/CatalogVocabularies.h"

#include <QString>

#include <optional>

namespace lumaveil::PublishLumaveilView {

inline constexpr qsizetype tagsInputLimit = 100;
inline constexpr qsizetype minimumTagLength = 2;
inline constexpr qsizetype maximumTagLength = 20;
inline constexpr int maximumTagCount = 5;
inline constexpr int minimumTagCount = 2;
inline constexpr qsizetype descriptionLimit = 100;
inline constexpr qsizetype linkTitleLimit = 20;

// "sci-fi", "movies-tv", else the raw value lower-cased.
QString categoryIdentifier(LumaveilCategory category);
// "Sci-Fi", "Movies & TV", else the raw value with each word capitalised.
QString categoryTitle(LumaveilCategory category);
// The category whose identifier is `identifier`, or none.
std::optional<LumaveilCategory> categoryForIdentifier(const QString& identifier);

// The tag filter: at most 5 distinct tags of 2 to 20 letters from the first 100 characters, spaces
// and commas separating them, joined by single commas.
QString sanitizedTags(const QString& text);
// The address filter: trimmed, upgraded to https where it has no scheme or starts with "http://",
// and empty unless the result is a valid link address.
QString normalizedLinkURL(const QString& text);
// An absolute http or https URL with a host.
bool isValidLinkURL(const QString& text);

// The tags of a stored value as the completeness rule counts them: comma-separated, blank pieces dropped.
int tagCount(const QString& tags);
// From 2 to 5 tags.
bool hasValidTagCount(const QString& tags);

// The publish form's completeness: a title that is not blank, a category, 2 to 5 tags and an empty or
// valid link address.
bool isPublishFormComplete(const QString& title, const std::optional<LumaveilCategory>& category, const QString& tags, const QString& linkURL);

} // namespace lumaveil::PublishLumaveilView
