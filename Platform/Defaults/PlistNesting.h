#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform {

// Bounds on the tree a property list may build: its nesting depth and, with shared references of the
// binary form expanded, its number of nodes and the bytes of its texts and data (dictionary keys too).
struct PlistNestingLimits {
    int maxDepth = 512;
    qint64 maxNodes = qint64(1) << 22;
    qint64 maxBytes = qint64(64) << 20;
};

// Checks a binary or XML property list against `limits` in one linear pass over the data, before any
// parser builds a tree (libplist recurses once per level and copies shared objects once per reference).
// Returns why the data is refused, or none. Data this pass cannot make sense of is left for the parser
// to refuse, except a binary list whose references it cannot follow, which is refused here.
// Stored files (the wallpaper store, aerial preferences and manifests): a legitimate one holds a few
// thousand values.
inline constexpr PlistNestingLimits storedPlistLimits{512, qint64(1) << 18, qint64(32) << 20};

std::optional<QString> plistNestingProblem(const QByteArray& data, const PlistNestingLimits& limits = {});

} // namespace platform
