#pragma once
// Texts measured as the user sees them: in extended grapheme clusters (an emoji family or CR LF is one).
#include <QString>

namespace tovrani {

qsizetype graphemeCount(const QString& text);
// The first `count` grapheme clusters of `text`.
QString graphemePrefix(const QString& text, qsizetype count);
// `text` when it has at most `maximum` grapheme clusters, else its first `maximum - 1` followed by "…":
// for texts read from outside that are shown whole (window titles, tooltips), which may be any length.
QString elidedText(const QString& text, qsizetype maximum);

} // namespace tovrani
