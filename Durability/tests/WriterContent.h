#pragma once

// What the crash-safety writer writes and how a survivor is checked: generation g of a store is one
// whole content, so a file that is neither an earlier nor a later generation, or mixes two, is caught.

#include <QString>

#include <memory>
#include <optional>

namespace lumaveil::durability {

// The stores rewritten whole: the settings suite, the wallpaper store Index.plist, the aerial
// "entries.json" and the embedded cloud store.
enum class Store { suite, index, entries, cloud };

std::optional<Store> storeNamed(const QString& name);
QString storeName(Store store);

// Writes successive generations of one store in `directory`, each one the store's own write path.
class Writer {
public:
    Writer(Store store, const QString& directory);
    ~Writer();
    // False when the store kept its old content because the write failed (the suite says so; the other
    // stores throw).
    bool write(qint64 generation);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The generation the store in `directory` holds; throws std::runtime_error saying what is wrong when
// it does not read or is not exactly one generation's content.
qint64 storedGeneration(Store store, const QString& directory);

// `count` locked updates of the suite in `directory`: `key` is set to 1..count and "counter" is
// incremented through update().
void updateSuite(const QString& directory, const QString& key, int count);

inline constexpr const char* suiteName = "com.tovrani.lumaveil.durability";

} // namespace lumaveil::durability
