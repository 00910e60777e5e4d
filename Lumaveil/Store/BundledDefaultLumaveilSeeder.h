#pragma once
// Copies the lumaveil shipped in the application's resources (share/lumaveil/petals/) into the library,
// so a first run has something to play. Idempotent; an item the user removed stays removed.
#include "Lumaveil/Store/Library.h"

#include "TovraniFoundation/Codable.h"
#include "TovraniFoundation/Concurrency/Task.h"
#include "TovraniFoundation/Error.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace lumaveil {

// The seeder's own refusals: domain "DefaultLumaveilSeeder", code 1.
class DefaultLumaveilSeederError : public tovrani::Error {
public:
    explicit DefaultLumaveilSeederError(QString message) : tovrani::Error(std::move(message)) {}
    static constexpr const char* domain = "DefaultLumaveilSeeder";
    static constexpr int code = 1;
    QString typeName() const override { return QStringLiteral("DefaultLumaveilSeederError"); }
};

struct BundledLumaveilManifest {
    struct Files {
        QString asset;
        QString largeThumbnail;
        QString preview;
        QString largePreview;
    };
    QString id;
    QString title;
    QString details;
    QString categoryIdentifier;
    QString type;
    QString appVersion;
    std::int64_t version = 0;
    QString checksum;
    QString sourceChecksum;
    double duration = 0;
    std::int64_t fileSize = 0;
    std::int64_t bitrate = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    double thumbnailTimestamp = 0;
    QString contentRating;
    QString linkTitle;
    QString linkURL;
    QStringList keywords;
    QStringList tags;
    std::optional<QString> createdAt;
    std::optional<QString> modifiedAt;
    Files files;
};

void to_json(tovrani::JSON& json, const BundledLumaveilManifest::Files& files);
void from_json(const tovrani::JSON& json, BundledLumaveilManifest::Files& files);
void to_json(tovrani::JSON& json, const BundledLumaveilManifest& manifest);
void from_json(const tovrani::JSON& json, BundledLumaveilManifest& manifest);

class BundledDefaultLumaveilSeeder {
public:
    static inline const QString manifestName = Library::defaultLumaveilIdentifier + QStringLiteral("-manifest.json");
    static constexpr int smallThumbnailWidth = 640;
    static constexpr int smallThumbnailHeight = 400;

    // `resourceDirectory`: the application's resource folder; defaultResourceDirectory() when absent.
    explicit BundledDefaultLumaveilSeeder(Library& library, std::optional<QString> resourceDirectory = std::nullopt);

    // share/lumaveil beside the executable's bin/ folder; nothing when it does not exist.
    static std::optional<QString> defaultResourceDirectory();

    // Brings the library's copy up to date. File copies run on a worker thread; the row is written last.
    tovrani::Task<> seed();

    // The 640×400 small thumbnail from the large one: the centre cropped to 16:10, HEIC at quality 0.9
    // with an embedded thumbnail; nothing when the source is not an image or cannot be encoded.
    static std::optional<QByteArray> smallThumbnail(const QByteArray& largeThumbnail);

private:
    Library& m_library;
    std::optional<QString> m_resourceDirectory;
};

} // namespace lumaveil
