#pragma once

// Checks of stored trees on their bytes, before any parser builds them: the parsers and the walks over
// what they build recurse once per level, so a hostile file nested deeply enough ends the process
// (and a binary property list whose objects share children expands to far more nodes than its size
// suggests). A file that fails is refused whole.

#include <QByteArray>

namespace tovrani::NestingCheck {

// Nesting that every reader of stored trees accepts; deeper is refused.
inline constexpr int maxDepth = 512;
// Nodes a property list may expand to once every shared object is copied where it is referenced.
inline constexpr qint64 maxPropertyListNodes = 1 << 18;

// True when the binary or XML property list nests at most `depth` containers deep and, for the binary
// form, expands to at most `nodes` nodes. A binary list whose references point outside it or form a
// cycle is false as well (nothing could read it); other bytes are looked at as XML.
bool propertyListFits(const QByteArray& data, int depth = maxDepth, qint64 nodes = maxPropertyListNodes);

// True when the JSON text nests at most `depth` arrays and objects deep. Only the nesting is looked
// at; the parser still judges the rest.
bool jsonFits(const QByteArray& data, int depth = maxDepth);

} // namespace tovrani::NestingCheck
