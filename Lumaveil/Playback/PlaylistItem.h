#pragma once

#include "TovraniFoundation/Codable.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace lumaveil {

// The kind of a playlist item; "video" is the only one.
enum class LumaveilType { video };

namespace LumaveilTypes {
QString rawValue(LumaveilType type);
std::optional<LumaveilType> fromRawValue(const QString& text);
} // namespace LumaveilTypes

void to_json(tovrani::JSON& json, const LumaveilType& type);
void from_json(const tovrani::JSON& json, LumaveilType& type);

// One playable entry: a video of the user's library.
struct PlaylistItem {
    QString lumaveilId;
    QString title;
    QUrl url;
    QUrl thumbnailUrl;
    LumaveilType type = LumaveilType::video;
    QString appVersion;
    std::optional<QString> checksum;
    std::optional<double> duration;

    bool operator==(const PlaylistItem&) const = default;
};

void to_json(tovrani::JSON& json, const PlaylistItem& item);
// Strict: every required key, and any value present of the wrong type, fails the whole item.
void from_json(const tovrani::JSON& json, PlaylistItem& item);

} // namespace lumaveil
