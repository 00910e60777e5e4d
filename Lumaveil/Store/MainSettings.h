/*
 * Declares the typed preference keys of the main application and the bridges that translate their
 * values. A key joins a value type with a bridge: serialize() produces the stored QVariant, and
 * deserialize() returns nullopt when the stored value has the wrong type or content. MainSettings
 * holds a reference to one suite and a slot for each key; an accessor fills its slot through
 * make() on the first call and returns the same object afterwards.
 */
#pragma once
// The main application's own preferences, in its standard suite "com.tovrani.Lumaveil" (not the suite it
// shares with the agent). Each key is made on first use, which registers its default.
#include "LumaveilKit/Records/CatalogVocabularies.h"
#include "Platform/Defaults/DefaultsKey.h"

#include <QRectF>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <set>

namespace lumaveil {

// Both enumerations are saved as text, not as numbers, so reordering the enumerators does not
// change the meaning of saved values.
enum class BrowseSortOption { mostRecent, mostPopular, popularThisWeek, popularThisMonth };
enum class LibrarySection { all, favorites };
// The Browse page's colour filters; the raw values are the colour identifiers records carry.
enum class FilterColor { red, orange, yellow, green, teal, blue, purple, pink, brown, black, white };

QString rawValue(BrowseSortOption option);
// Looks the name up by the enumerator's position, so the order of FilterColor and that of the name
// table must change together.
QString rawValue(FilterColor color);
QString rawValue(LibrarySection section);
// Specializations have to be declared before anything uses them; otherwise a source file could
// instantiate the general template instead, which C++ does not allow.
template <>
const std::vector<BrowseSortOption>& allCases<BrowseSortOption>();
template <>
const std::vector<LibrarySection>& allCases<LibrarySection>();
template <>
const std::vector<FilterColor>& allCases<FilterColor>();

// A raw-value enumeration stored as its raw value.
template <typename E>
struct RawValueBridge {
    // rawValue() is found by overload on E, so an enumeration needs its own overload, and a
    // matching fromRawValue, to work with this bridge.
    static std::optional<QVariant> serialize(const E& value) { return QVariant(rawValue(value)); }
    static std::optional<E> deserialize(const QVariant& stored)
    {
        // Checked first because toString() would also turn a number or a boolean into text and
        // hide that the stored type is wrong.
        if (stored.typeId() != QMetaType::QString)
            return std::nullopt;
        return fromRawValue<E>(stored.toString());
    }
};

// A set stored as an array of its elements' stored forms; one unusable element makes it unusable.
template <typename E>
struct RawValueSetBridge {
    // The elements come out in enumerator order, not in the order they were picked: choosing blue
    // and then red stores ["red", "blue"].
    static std::optional<QVariant> serialize(const std::set<E>& values)
    {
        QVariantList list;
        for (const E& value : values)
            list.append(rawValue(value));
        return QVariant(list);
    }
    static std::optional<std::set<E>> deserialize(const QVariant& stored)
    {
        // Only a QVariantList passes; a variant holding a QStringList has another type id and is
        // refused. An empty list is valid and gives an empty set.
        if (stored.typeId() != QMetaType::QVariantList)
            return std::nullopt;
        std::set<E> values;
        for (const QVariant& item : stored.toList()) {
            if (item.typeId() != QMetaType::QString)
                return std::nullopt;
            const auto value = fromRawValue<E>(item.toString());
            // Refuses the whole set rather than dropping the element: ["red", "mauve"] gives
            // nullopt, not a set with only red.
            if (!value)
                return std::nullopt;
            values.insert(*value);
        }
        return values;
    }
};

// For free strings, which have no fixed vocabulary to check against; only the stored type decides
// whether a value is usable.
struct StringSetBridge {
    static std::optional<QVariant> serialize(const std::set<QString>& values);
    static std::optional<std::set<QString>> deserialize(const QVariant& stored);
};

// Both keys and values are strings; reading refuses the dictionary if any value has another type.
struct StringDictionaryBridge {
    static std::optional<QVariant> serialize(const std::map<QString, QString>& values);
    static std::optional<std::map<QString, QString>> deserialize(const QVariant& stored);
};

// The window frame as the JSON text of [[x, y], [width, height]].
struct WindowFrameBridge {
    static std::optional<QVariant> serialize(const std::optional<QRectF>& frame);
    // A nullopt in the outer optional means unusable text; the inner optional is the setting's own
    // "no frame" state.
    static std::optional<std::optional<QRectF>> deserialize(const QVariant& stored);
};

// The sort option as the JSON text of its raw value ("\"Most Recent\"").
struct BrowseSortOptionBridge {
    static std::optional<QVariant> serialize(const BrowseSortOption& option);
    static std::optional<BrowseSortOption> deserialize(const QVariant& stored);
};

// The unique_ptr slots make the class impossible to copy, so there is one set of key objects per
// instance. The accessors are not const because they may fill a slot. make() takes no lock, so the
// first use of a key must not happen on two threads at once.
class MainSettings {
public:
    static inline const QString suiteName = QStringLiteral("com.tovrani.Lumaveil");

    // Types the platform bridge handles, such as bool and qint64, need no second argument; the
    // others name their bridge here, and that choice fixes the stored format.
    template <typename T, typename Bridge = platform::DefaultsBridge<T>>
    using Key = platform::DefaultsKey<T, Bridge>;
    using StringSetKey = Key<std::set<QString>, StringSetBridge>;

    // The suite is borrowed, not owned, and has to outlive this object and every key made from it.
    explicit MainSettings(platform::UserDefaults& suite);
    // The keys over the process's standard suite.
    static MainSettings& standard();
    platform::UserDefaults& suite() const { return m_suite; }

    // The returned reference stays valid as long as this MainSettings lives, because a filled slot
    // is never reset or replaced.
    const Key<std::optional<QRectF>, WindowFrameBridge>& lastWindowFrame();
    const Key<qint64>& onboardingCompleted();
    const Key<std::set<LumaveilInterest>, RawValueSetBridge<LumaveilInterest>>& interests();
    const Key<bool>& pendingInterestsSync();
    const Key<std::set<LumaveilCategory>, RawValueSetBridge<LumaveilCategory>>& browseSelectedCategories();
    const Key<std::set<LumaveilResolution>, RawValueSetBridge<LumaveilResolution>>& browseSelectedResolutions();
    const Key<std::set<LumaveilFormat>, RawValueSetBridge<LumaveilFormat>>& browseSelectedFormats();
    const Key<std::set<FilterColor>, RawValueSetBridge<FilterColor>>& browseSelectedColors();
    const Key<std::set<MotionLevel>, RawValueSetBridge<MotionLevel>>& browseSelectedMotionLevels();
    const Key<BrowseSortOption, BrowseSortOptionBridge>& browseSortOption();
    const Key<qint64>& profilePoints();
    const Key<bool>& enableTagBlocking();
    const StringSetKey& blockedTags();
    const StringSetKey& pendingProfileLibraryRemovalIds();
    const StringSetKey& removedDefaultLumaveilIds();
    const Key<LibrarySection, RawValueBridge<LibrarySection>>& librarySelectedSection();
    const Key<std::map<QString, QString>, StringDictionaryBridge>& librarySelectedItemIdsBySection();

private:
    // The suite is appended as the last constructor argument, so onboardingCompleted() builds its
    // key from the name, 0 and m_suite. Callers evaluate the name and default on every call, but
    // they are used only while the slot is empty; a different default passed later would have no
    // effect.
    template <typename K, typename... A>
    const K& make(std::unique_ptr<K>& slot, A&&... arguments)
    {
        if (!slot)
            slot = std::make_unique<K>(std::forward<A>(arguments)..., m_suite);
        return *slot;
    }

    platform::UserDefaults& m_suite;
    // This slot and those below stay null until their accessor is first called, so they must be
    // reached through the accessors and not dereferenced directly.
    std::unique_ptr<Key<std::optional<QRectF>, WindowFrameBridge>> m_lastWindowFrame;
    std::unique_ptr<Key<qint64>> m_onboardingCompleted;
    std::unique_ptr<Key<std::set<LumaveilInterest>, RawValueSetBridge<LumaveilInterest>>> m_interests;
    std::unique_ptr<Key<bool>> m_pendingInterestsSync;
    std::unique_ptr<Key<std::set<LumaveilCategory>, RawValueSetBridge<LumaveilCategory>>> m_browseSelectedCategories;
    std::unique_ptr<Key<std::set<LumaveilResolution>, RawValueSetBridge<LumaveilResolution>>> m_browseSelectedResolutions;
    std::unique_ptr<Key<std::set<LumaveilFormat>, RawValueSetBridge<LumaveilFormat>>> m_browseSelectedFormats;
    std::unique_ptr<Key<std::set<FilterColor>, RawValueSetBridge<FilterColor>>> m_browseSelectedColors;
    std::unique_ptr<Key<std::set<MotionLevel>, RawValueSetBridge<MotionLevel>>> m_browseSelectedMotionLevels;
    std::unique_ptr<Key<BrowseSortOption, BrowseSortOptionBridge>> m_browseSortOption;
    std::unique_ptr<Key<qint64>> m_profilePoints;
    std::unique_ptr<Key<bool>> m_enableTagBlocking;
    std::unique_ptr<StringSetKey> m_blockedTags;
    std::unique_ptr<StringSetKey> m_pendingProfileLibraryRemovalIds;
    std::unique_ptr<StringSetKey> m_removedDefaultLumaveilIds;
    std::unique_ptr<Key<LibrarySection, RawValueBridge<LibrarySection>>> m_librarySelectedSection;
    std::unique_ptr<Key<std::map<QString, QString>, StringDictionaryBridge>> m_librarySelectedItemIdsBySection;
};

} // namespace lumaveil
