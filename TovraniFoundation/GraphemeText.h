#pragma once
// Texts measured as the user sees them: in extended grapheme clusters (an emoji family or CR LF is one).
#include <QString>

namespace tovrani {

qsizetype graphemeCount(const QString& text);
// The first `count` grapheme clusters of `text`.
QString graphemePrefix(const QString& text, qsizetype count);

} // namespace tovrani
