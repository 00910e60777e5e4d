/*
 * Builds records from plain values and gives a test its own settings storage. makeRecord writes a
 * RecordSpec into a new record through the record's setters, and named is its short form for a
 * name, a title and keywords. TestSettings relies on its member order: the folder comes first,
 * then the defaults kept in it, then the settings that read them.
 */
#pragma once
// Records and settings for the Browse tests.
#include "LumaveilKit/Records/LumaveilRecord.h"
#include "Lumaveil/Store/MainSettings.h"
#include "Platform/Defaults/UserDefaults.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace lumaveil::browsetest {

struct RecordSpec {
    QString name{};
    std::optional<QString> title{};
    QStringList tags{};
    QStringList keywords{};
    std::optional<QString> category{};
    std::int64_t popularity = 0;
    std::optional<QDateTime> created{};
    QStringList colors{};
    std::optional<QString> resolutionTier{};
    std::optional<QString> motionLevel{};
    std::optional<double> aspectRatio{};
};

inline LumaveilRecord makeRecord(const RecordSpec& spec)
{
    auto record = std::make_shared<platform::Record>(LumaveilRecord::recordType, platform::RecordID(spec.name));
    if (spec.created) {
        // The creation date is a system field, which the setters below do not cover, so it goes
        // onto the underlying record before that is wrapped.
        platform::Record::SystemFields system;
        system.creationDate = spec.created;
        record->setSystemFields(system);
    }
    LumaveilRecord lumaveil(record);
    // Optional fields are written only when given. Lists and the popularity are written in every
    // case, as an empty list or 0 by default.
    if (spec.title)
        lumaveil.setTitle(*spec.title);
    lumaveil.setTags(spec.tags);
    lumaveil.setKeywords(spec.keywords);
    if (spec.category)
        lumaveil.setCategoryIdentifier(*spec.category);
    lumaveil.setPopularityScore(spec.popularity);
    lumaveil.setColors(spec.colors);
    if (spec.resolutionTier)
        lumaveil.setResolutionTier(*spec.resolutionTier);
    if (spec.motionLevel)
        lumaveil.setMotionLevel(*spec.motionLevel);
    if (spec.aspectRatio)
        lumaveil.setAspectRatio(*spec.aspectRatio);
    return lumaveil;
}

inline LumaveilRecord named(const QString& name, const QString& title = {}, QStringList keywords = {})
{
    // An empty title counts as no title, so the field stays unset instead of holding an empty
    // string.
    return makeRecord({.name = name, .title = title.isEmpty() ? std::optional<QString>() : std::optional(title), .keywords = keywords});
}

// The main application's settings in a private folder.
struct TestSettings {
    QTemporaryDir dir;
    platform::UserDefaults suite{MainSettings::suiteName, dir.path()};
    MainSettings settings{suite};
};

} // namespace lumaveil::browsetest
