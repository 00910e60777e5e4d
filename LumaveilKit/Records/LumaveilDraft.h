#pragma once

#include "LumaveilKit/Records/CatalogVocabularies.h"
#include "LumaveilKit/Records/VideoAsset.h"
#include "TovraniFoundation/TextEquality.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace lumaveil {

// What the editor fills while the user prepares a lumaveil.
struct LumaveilDraft {
    // The thumbnail images and preview clips of a draft.
    struct Thumbnail {
        QByteArray data;
        QByteArray largeData;
        double timestamp = 0;
        std::optional<QUrl> previewURL;
        std::optional<QUrl> largePreviewURL;

        bool operator==(const Thumbnail&) const = default;
    };

    std::optional<QString> identifier;
    QString title;
    QString details;
    std::optional<LumaveilCategory> category;
    QString tags;
    QString linkTitle;
    QString linkURL;
    std::optional<AnyAsset> asset;
    std::optional<Thumbnail> thumbnail;

    // Field by field; texts by their characters (canonically equivalent texts are equal).
    bool operator==(const LumaveilDraft& other) const
    {
        return tovrani::textsEqual(identifier, other.identifier) && tovrani::textsEqual(title, other.title)
               && tovrani::textsEqual(details, other.details) && category == other.category && tovrani::textsEqual(tags, other.tags)
               && tovrani::textsEqual(linkTitle, other.linkTitle) && tovrani::textsEqual(linkURL, other.linkURL) && asset == other.asset
               && thumbnail == other.thumbnail;
    }
};

} // namespace lumaveil
