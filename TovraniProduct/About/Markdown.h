#pragma once

#include <QString>

namespace tovrani {

// GitHub-flavoured Markdown (tables, autolinks, strikethrough, task lists, tag filter) as HTML for a
// rich-text view. Raw HTML in the source is left out.
QString markdownToHtml(const QString& markdown);

} // namespace tovrani
