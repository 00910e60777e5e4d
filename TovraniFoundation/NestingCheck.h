#pragma once

// Checks of stored JSON trees on their bytes, before any parser builds them: the parsers and the walks
// over what they build recurse once per level, so a hostile file nested deeply enough ends the process.
// A file that fails is refused whole. Property lists are checked by platform::plistNestingProblem.

#include <QByteArray>

namespace tovrani::NestingCheck {

// Nesting that every reader of stored trees accepts; deeper is refused.
inline constexpr int maxDepth = 512;

// True when the JSON text nests at most `depth` arrays and objects deep. Only the nesting is looked
// at; the parser still judges the rest.
bool jsonFits(const QByteArray& data, int depth = maxDepth);

} // namespace tovrani::NestingCheck
