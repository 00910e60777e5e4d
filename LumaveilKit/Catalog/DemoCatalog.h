#pragma once
// The demo catalog of the embedded record store: twelve lumaveils made from synthetic media, six
// variants of each, the Discover catalog with its pages and shelves (each shelf's "Show All" route lists
// what the shelf shows), the categories and resolutions,
// the popularity statistics of the last six weeks with the weekly trending history, and the keyword
// index of the search field. The application writes it at its first start into an empty store
// (share/lumaveil/demo-catalog holds the media); tools/LumaveilSeedDemo writes it from the command line.
//
// Lumaveil records are named by fixed UUIDs made from the media names, the same at every seed, since
// lumaveil: links name only UUIDs. A demo catalog of older seeds is replaced: one whose lumaveils were
// named after their media ("demo-arcade"), and one of an older seed version (its lumaveils keep their
// names and the library items that refer to them stay valid).
#include "Platform/Cloud/EmbeddedCloudDatabase.h"

#include <QDateTime>
#include <QString>

#include <vector>

namespace lumaveil::DemoCatalog {

struct MediaEntry {
    // The media's base name: the folder holds <name>.mp4, <name>-preview.mp4 and <name>-thumb.heic
    // (or <name>-thumb.jpg, made HEIC when seeding).
    QString name;
    // The FFmpeg synthetic source the build makes it from.
    QString source;
};

// The twelve media, in catalog order.
std::vector<MediaEntry> media();

// The record name of the demo lumaveil made from media `media` (and of its variants, "<media>-night").
QString recordName(const QString& media);

// The record creator of everything seeded.
inline const QString creatorName = QStringLiteral("_demoCatalog");

// The installed media: share/lumaveil/demo-catalog in the application's resources.
QString defaultMediaFolder();

// Whether the store needs the demo catalog: it holds no catalog records, or a demo catalog of old
// record names or of an older seed version. Throws the store's error.
bool needsSeeding(platform::EmbeddedCloudDatabase& database);

// Writes the whole demo catalog (replacing one of older record names) with the statistics of the six
// weeks up to `now`; returns the number of lumaveils. Throws std::runtime_error naming what failed:
// a missing media file, a record the store refused.
int seed(platform::EmbeddedCloudDatabase& database, const QString& mediaFolder, const QDateTime& now);

// A store that holds the demo catalog but not the statistics of the week of `now` (an earlier seed, or
// weeks have passed) gets those of the six weeks up to `now`, the trending history and the keyword
// index; returns whether it wrote them. Throws as seed() does.
bool refreshActivity(platform::EmbeddedCloudDatabase& database, const QDateTime& now);

// The first start's step, on the calling thread: seeds an empty store from `mediaFolder`, else
// refreshes the demo's statistics. Returns the log line of what was done (empty when nothing was).
QString prepare(platform::EmbeddedCloudDatabase& database, const QString& mediaFolder, const QDateTime& now);

// Makes <name>-thumb.heic beside every <name>-thumb.jpg of the folder and removes the JPEG (the build's
// media step). Throws std::runtime_error for a picture that cannot be made HEIC.
void makeHeicThumbnails(const QString& mediaFolder);

} // namespace lumaveil::DemoCatalog
