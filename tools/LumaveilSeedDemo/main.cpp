// Demo catalog for the embedded record store (LumaveilKit/Catalog/DemoCatalog.h).
//   LumaveilSeedDemo [--root DIR] --list        the demo media, one "<media> <ffmpeg source>" a line
//   LumaveilSeedDemo [--root DIR] --names       the record names of the demo lumaveils, "<media> <name>" a line
//   LumaveilSeedDemo [--root DIR] --is-empty    exit 0 when the store needs seeding (it holds no catalog
//                                               records, or a demo catalog of old record names), else 3
//   LumaveilSeedDemo [--root DIR] --media DIR   writes the records; DIR holds <media>.mp4, <media>-preview.mp4
//                                               and <media>-thumb.heic (or -thumb.jpg) for every entry. A
//                                               store that already holds a catalog only gets this week's
//                                               demo statistics when they are missing.
//   LumaveilSeedDemo --heic-thumbnails DIR      makes every <media>-thumb.jpg of DIR HEIC (the build's step)
#include "LumaveilKit/Catalog/DemoCatalog.h"
#include "LumaveilKit/Cloud/CloudKitManager.h"
#include "Platform/Cloud/EmbeddedCloudContainer.h"
#include "Platform/Cloud/EmbeddedCloudDatabase.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>
#include <stdexcept>

using namespace lumaveil;

namespace {

struct Options {
    QString root = platform::EmbeddedCloudContainer::defaultRootPath(CloudKitManager::containerIdentifier);
    QString media;
    QString heicThumbnails;
    bool list = false;
    bool names = false;
    bool isEmpty = false;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options options;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--root" && i + 1 < args.size())
            options.root = args[++i];
        else if (args[i] == "--media" && i + 1 < args.size())
            options.media = args[++i];
        else if (args[i] == "--heic-thumbnails" && i + 1 < args.size())
            options.heicThumbnails = args[++i];
        else if (args[i] == "--list")
            options.list = true;
        else if (args[i] == "--names")
            options.names = true;
        else if (args[i] == "--is-empty")
            options.isEmpty = true;
        else {
            std::fprintf(stderr, "usage: LumaveilSeedDemo [--root DIR] (--list | --names | --is-empty | --media DIR | --heic-thumbnails DIR)\n");
            return 2;
        }
    }
    if (options.list) {
        for (const DemoCatalog::MediaEntry& entry : DemoCatalog::media())
            std::printf("%s %s\n", qPrintable(entry.name), qPrintable(entry.source));
        return 0;
    }
    if (options.names) {
        for (const DemoCatalog::MediaEntry& entry : DemoCatalog::media())
            std::printf("%s %s\n", qPrintable(entry.name), qPrintable(DemoCatalog::recordName(entry.name)));
        return 0;
    }
    try {
        if (!options.heicThumbnails.isEmpty()) {
            DemoCatalog::makeHeicThumbnails(options.heicThumbnails);
            return 0;
        }
        platform::EmbeddedCloudDatabase database(options.root, [] { return std::optional<QString>(DemoCatalog::creatorName); });
        const bool needed = DemoCatalog::needsSeeding(database);
        if (options.isEmpty)
            return needed ? 0 : 3;
        if (options.media.isEmpty()) {
            std::fprintf(stderr, "LumaveilSeedDemo: --media DIR is required\n");
            return 2;
        }
        const QString done = DemoCatalog::prepare(database, options.media, QDateTime::currentDateTimeUtc());
        std::printf("%s\n", done.isEmpty() ? "ℹ️ The record store already holds a catalog; nothing seeded" : qPrintable("✅ " + done));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "❌ Seeding failed: %s\n", error.what());
        return 1;
    }
}
