#pragma once
// The parts of an aerial manifest ("entries.json") that the diagnostics report describes, read in one
// pass over the text without building a document. The text is checked as strictly as nlohmann's
// parser does (RFC 8259, UTF-8, finite numbers), so a file either parser rejects is rejected here too;
// within an object the last of duplicate keys wins.
#include <QByteArray>

#include <optional>
#include <string>
#include <vector>

namespace lumaveil {

struct AerialManifestScan {
    struct Asset {
        std::optional<std::string> id;
        std::optional<std::string> localizedNameKey;
        std::optional<std::string> previewImage;
        std::optional<std::string> shotID;
        std::optional<std::string> videoURL; // "url-4K-SDR-240FPS"
        // "categories" is an array of texts, one of them `productCategory`.
        bool isProduct = false;
    };
    struct Category {
        std::optional<std::string> id;
        std::optional<std::string> representativeAssetID;
    };

    // False when the top-level value is not an object (the lists are then empty).
    bool rootIsObject = false;
    // Empty unless the member is an array whose every element is an object.
    std::vector<Asset> assets;
    std::vector<Category> categories;

    // None when `bytes` is not valid JSON.
    static std::optional<AerialManifestScan> scan(const QByteArray& bytes, const std::string& productCategory);
};

} // namespace lumaveil
