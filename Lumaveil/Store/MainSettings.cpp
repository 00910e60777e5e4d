/*
 * Converts the application's preferences to and from the forms kept in the defaults suite, and
 * defines the name and default of every key. The bridges' serialize() functions build a QVariant
 * from a typed value; their deserialize() functions check the stored type and shape and return
 * nullopt for anything that doesn't fit. The MainSettings accessors at the end pass a slot, a name
 * and a default to make(), which builds the key on the first call. Raw values and key names are
 * part of the stored data, so changing one cuts the link to what users have already saved.
 */
#include "Lumaveil/Store/MainSettings.h"

#include <nlohmann/json.hpp>

namespace lumaveil {

// These texts are written to the preferences through BrowseSortOptionBridge, so rewording one
// makes values saved earlier unrecognisable.
QString rawValue(BrowseSortOption option)
{
    switch (option) {
    case BrowseSortOption::mostRecent: return QStringLiteral("Most Recent");
    case BrowseSortOption::mostPopular: return QStringLiteral("Most Popular (All Time)");
    case BrowseSortOption::popularThisWeek: return QStringLiteral("Most Popular (This Week)");
    case BrowseSortOption::popularThisMonth: return QStringLiteral("Most Popular (This Month)");
    }
    // Reached only for a value outside the enumeration; the switch has no default, so compilers
    // can warn about a case that was left out.
    return {};
}

// Every value other than all yields "Favorites", so a third section would need its own branch
// here.
QString rawValue(LibrarySection section)
{
    return section == LibrarySection::all ? QStringLiteral("All") : QStringLiteral("Favorites");
}

// The list is kept by hand: a new enumerator has to be added here as well as to rawValue().
template <>
const std::vector<BrowseSortOption>& allCases<BrowseSortOption>()
{
    static const std::vector<BrowseSortOption> cases{
        BrowseSortOption::mostRecent, BrowseSortOption::mostPopular, BrowseSortOption::popularThisWeek, BrowseSortOption::popularThisMonth};
    return cases;
}

template <>
const std::vector<LibrarySection>& allCases<LibrarySection>()
{
    static const std::vector<LibrarySection> cases{LibrarySection::all, LibrarySection::favorites};
    return cases;
}

QString rawValue(FilterColor color)
{
    // Indexed by the enumerator's number, so the order must match FilterColor exactly: teal is 4
    // and picks the fifth name. A colour added there without a name here would read past the end
    // of the table.
    static const char* const names[] = {"red", "orange", "yellow", "green", "teal", "blue", "purple", "pink", "brown", "black", "white"};
    return QString::fromLatin1(names[int(color)]);
}

template <>
const std::vector<FilterColor>& allCases<FilterColor>()
{
    static const std::vector<FilterColor> cases{FilterColor::red, FilterColor::orange, FilterColor::yellow, FilterColor::green, FilterColor::teal,
        FilterColor::blue, FilterColor::purple, FilterColor::pink, FilterColor::brown, FilterColor::black, FilterColor::white};
    return cases;
}

// std::set iterates in sorted order, so equal sets give the same array however they were filled.
// An empty set is stored as an empty array, not as a missing value.
std::optional<QVariant> StringSetBridge::serialize(const std::set<QString>& values)
{
    QVariantList list;
    for (const QString& value : values)
        list.append(value);
    return QVariant(list);
}

// The type check is left to the QStringList bridge, whose refusal is passed on. Repeated strings
// in the array collapse into one element.
std::optional<std::set<QString>> StringSetBridge::deserialize(const QVariant& stored)
{
    const auto list = platform::DefaultsBridge<QStringList>::deserialize(stored);
    if (!list)
        return std::nullopt;
    return std::set<QString>(list->begin(), list->end());
}

std::optional<QVariant> StringDictionaryBridge::serialize(const std::map<QString, QString>& values)
{
    QVariantMap map;
    for (const auto& [key, value] : values)
        map.insert(key, value);
    return QVariant(map);
}

// One value that is not a string rejects the whole dictionary: {"a": "x", "b": 3} gives nullopt,
// not a map with only "a". An empty dictionary is valid and gives an empty map.
std::optional<std::map<QString, QString>> StringDictionaryBridge::deserialize(const QVariant& stored)
{
    if (stored.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    std::map<QString, QString> values;
    const QVariantMap map = stored.toMap();
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (it.value().typeId() != QMetaType::QString)
            return std::nullopt;
        values.emplace(it.key(), it.value().toString());
    }
    return values;
}

// No frame gives nullopt, meaning there is no value to store, rather than some text that stands
// for "none".
std::optional<QVariant> WindowFrameBridge::serialize(const std::optional<QRectF>& frame)
{
    if (!frame)
        return std::nullopt;
    // The nested braces become an array of two arrays. The library would build an object only if
    // both pairs began with a string, and these begin with numbers. A frame at (10, 20) of 800 x
    // 600 becomes [[10.0,20.0],[800.0,600.0]].
    const nlohmann::json json = {{frame->x(), frame->y()}, {frame->width(), frame->height()}};
    return QVariant(QString::fromStdString(json.dump()));
}

// The outer optional tells whether the text was usable, the inner one whether there is a frame.
// Usable text always yields a frame here, since serialize() never writes text for an absent one.
std::optional<std::optional<QRectF>> WindowFrameBridge::deserialize(const QVariant& stored)
{
    if (stored.typeId() != QMetaType::QString)
        return std::nullopt;
    try {
        const auto json = nlohmann::json::parse(stored.toString().toStdString());
        // The shape is settled before any indexing, because operator[] on a constant array does
        // not check its bounds.
        if (!json.is_array() || json.size() != 2 || !json[0].is_array() || !json[1].is_array() || json[0].size() != 2 || json[1].size() != 2)
            return std::nullopt;
        // Integers pass as well as fractions, and get<double>() converts both, so
        // [[10,20],[800,600]] is accepted; a string or null in any place is refused.
        for (const auto& pair : json)
            for (const auto& number : pair)
                if (!number.is_number())
                    return std::nullopt;
        return std::optional<QRectF>(QRectF(json[0][0].get<double>(), json[0][1].get<double>(), json[1][0].get<double>(), json[1][1].get<double>()));
    } catch (const nlohmann::json::exception&) {
        // parse() throws on malformed text, which therefore counts as an unusable value instead of
        // reaching the caller as an exception.
        return std::nullopt;
    }
}

// dump() adds the quotation marks and any escapes, so the stored text is "Most Recent" including
// its quotes.
std::optional<QVariant> BrowseSortOptionBridge::serialize(const BrowseSortOption& option)
{
    const nlohmann::json json = rawValue(option).toStdString();
    return QVariant(QString::fromStdString(json.dump()));
}

// Expects the quoted JSON form: a bare Most Recent is not valid JSON, makes parse() throw and ends
// as nullopt.
std::optional<BrowseSortOption> BrowseSortOptionBridge::deserialize(const QVariant& stored)
{
    if (stored.typeId() != QMetaType::QString)
        return std::nullopt;
    try {
        const auto json = nlohmann::json::parse(stored.toString().toStdString());
        if (!json.is_string())
            return std::nullopt;
        return fromRawValue<BrowseSortOption>(QString::fromStdString(json.get<std::string>()));
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

MainSettings::MainSettings(platform::UserDefaults& suite) : m_suite(suite) {}

MainSettings& MainSettings::standard()
{
    // The suite is declared before the settings that refer to it. Static objects are destroyed in
    // reverse order, so it also outlives them.
    static platform::UserDefaults suite(suiteName);
    static MainSettings settings(suite);
    return settings;
}

// clang-format off
const MainSettings::Key<std::optional<QRectF>, WindowFrameBridge>& MainSettings::lastWindowFrame() { return make(m_lastWindowFrame, QStringLiteral("lastWindowFrame"), std::nullopt); }
// The literal is the name the value is stored under, so renaming it would leave the saved value
// behind and bring back the default. The default is given as qint64(0) to match the key's value
// type.
const MainSettings::Key<qint64>& MainSettings::onboardingCompleted() { return make(m_onboardingCompleted, QStringLiteral("onboardingCompleted"), qint64(0)); }
const MainSettings::Key<std::set<LumaveilInterest>, RawValueSetBridge<LumaveilInterest>>& MainSettings::interests() { return make(m_interests, QStringLiteral("interests"), std::set<LumaveilInterest>()); }
const MainSettings::Key<bool>& MainSettings::pendingInterestsSync() { return make(m_pendingInterestsSync, QStringLiteral("pendingInterestsSync"), false); }
// This and the other browseSelected keys start as empty sets and are stored as arrays of raw
// values through RawValueSetBridge.
const MainSettings::Key<std::set<LumaveilCategory>, RawValueSetBridge<LumaveilCategory>>& MainSettings::browseSelectedCategories() { return make(m_browseSelectedCategories, QStringLiteral("browseSelectedCategories"), std::set<LumaveilCategory>()); }
const MainSettings::Key<std::set<LumaveilResolution>, RawValueSetBridge<LumaveilResolution>>& MainSettings::browseSelectedResolutions() { return make(m_browseSelectedResolutions, QStringLiteral("browseSelectedResolutions"), std::set<LumaveilResolution>()); }
const MainSettings::Key<std::set<LumaveilFormat>, RawValueSetBridge<LumaveilFormat>>& MainSettings::browseSelectedFormats() { return make(m_browseSelectedFormats, QStringLiteral("browseSelectedFormats"), std::set<LumaveilFormat>()); }
const MainSettings::Key<std::set<FilterColor>, RawValueSetBridge<FilterColor>>& MainSettings::browseSelectedColors() { return make(m_browseSelectedColors, QStringLiteral("browseSelectedColors"), std::set<FilterColor>()); }
const MainSettings::Key<std::set<MotionLevel>, RawValueSetBridge<MotionLevel>>& MainSettings::browseSelectedMotionLevels() { return make(m_browseSelectedMotionLevels, QStringLiteral("browseSelectedMotionLevels"), std::set<MotionLevel>()); }
const MainSettings::Key<BrowseSortOption, BrowseSortOptionBridge>& MainSettings::browseSortOption() { return make(m_browseSortOption, QStringLiteral("browseSortOption"), BrowseSortOption::mostRecent); }
const MainSettings::Key<qint64>& MainSettings::profilePoints() { return make(m_profilePoints, QStringLiteral("profilePoints"), qint64(0)); }
const MainSettings::Key<bool>& MainSettings::enableTagBlocking() { return make(m_enableTagBlocking, QStringLiteral("enableTagBlocking"), false); }
// The only set here whose default is not empty: it holds one tag from the start, while
// enableTagBlocking starts as false.
const MainSettings::StringSetKey& MainSettings::blockedTags() { return make(m_blockedTags, QStringLiteral("blockedTags"), std::set<QString>{QStringLiteral("anime girl")}); }
const MainSettings::StringSetKey& MainSettings::pendingProfileLibraryRemovalIds() { return make(m_pendingProfileLibraryRemovalIds, QStringLiteral("pendingProfileLibraryRemovalIds"), std::set<QString>()); }
const MainSettings::StringSetKey& MainSettings::removedDefaultLumaveilIds() { return make(m_removedDefaultLumaveilIds, QStringLiteral("removedDefaultLumaveilIds"), std::set<QString>()); }
// Stored as the plain raw value, All, whereas browseSortOption stores quoted JSON text; the two
// bridges can't be swapped without losing saved choices.
const MainSettings::Key<LibrarySection, RawValueBridge<LibrarySection>>& MainSettings::librarySelectedSection() { return make(m_librarySelectedSection, QStringLiteral("librarySelectedSection"), LibrarySection::all); }
// The map's keys are plain strings, so the type does not tie them to LibrarySection.
const MainSettings::Key<std::map<QString, QString>, StringDictionaryBridge>& MainSettings::librarySelectedItemIdsBySection() { return make(m_librarySelectedItemIdsBySection, QStringLiteral("librarySelectedItemIdsBySection"), std::map<QString, QString>()); }
// clang-format on

} // namespace lumaveil
