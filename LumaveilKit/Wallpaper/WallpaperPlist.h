#pragma once

#include "Platform/IPC/IpcValue.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <plist/plist.h>

#include <optional>
#include <utility>
#include <vector>

// Typed access to property-list trees of the wallpaper store. Every reader treats a node of another type
// as absent.
namespace lumaveil::wallpaperplist {

using platform::PlistValue;

bool isDictionary(plist_t node);
bool isArray(plist_t node);
// The value under `key` when `dictionary` is a dictionary that has it.
plist_t item(plist_t dictionary, const char* key);
// item() when that value is a dictionary.
plist_t dictionaryItem(plist_t dictionary, const char* key);
uint32_t dictionarySize(plist_t node);
std::vector<std::pair<QString, plist_t>> entries(plist_t dictionary);
std::vector<plist_t> elements(plist_t array);
// True when no path from `node` passes through more than `maxDepth` arrays and dictionaries. Walked
// without recursion: it guards the copies and writers of libplist, which recurse once per level.
bool nestsAtMost(plist_t node, int maxDepth);
std::optional<QString> stringValue(plist_t node);
std::optional<QByteArray> dataValue(plist_t node);

plist_t newString(const QString& text);
plist_t newData(const QByteArray& bytes);
// A property-list date: seconds since 2001-01-01 00:00:00 UTC.
plist_t newDate(const QDateTime& date);
std::optional<QDateTime> dateValue(plist_t node);
// Sets `key` of `dictionary`, taking ownership of `value` and freeing what was there.
void set(plist_t dictionary, const QString& key, plist_t value);

// The binary form of a tree (version 1.0); throws PropertyListError when the tree cannot be written.
QByteArray toBinary(plist_t node);

} // namespace lumaveil::wallpaperplist
