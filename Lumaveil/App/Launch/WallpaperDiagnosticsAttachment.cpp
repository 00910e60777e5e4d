/*
 * Builds the diagnostics archive in a new temporary folder on a worker, reads it into memory and
 * removes the folder again. Failures and oversized archives travel back as a warning text, which
 * is logged after the worker is done, and the caller then gets no attachment.
 */
#include "Lumaveil/App/Launch/WallpaperDiagnosticsAttachment.h"

#include "Lumaveil/App/Diagnostics/WallpaperDiagnosticsCollector.h"

#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Concurrency/OffMain.h"
#include "TovraniFoundation/Error.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace lumaveil::WallpaperDiagnosticsAttachment {

namespace {

// Holds either an attachment or a warning, never both.
struct Outcome {
    std::optional<FeedbackUploadAttachment> attachment;
    QString warning;
};

// A new folder that only the user can enter: the report holds their settings, paths and processes.
void makeFolder(const QString& path)
{
    // mkdir() also fails when the path already exists, so an existing folder is never taken over
    // with its wider permissions.
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0)
        throw tovrani::Error(
            QStringLiteral("The folder \u201C%1\u201D could not be created: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
}

Outcome assemble(const Steps& steps)
{
    const QString root = QDir(steps.temporaryDirectory).filePath(folderPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    // Tells the handler whether the folder was made here; if creating it failed, nothing at that
    // path may be removed.
    bool rootMade = false;
    try {
        makeFolder(root);
        rootMade = true;
        const QString folder = QDir(root).filePath(QStringLiteral("wallpaper-diagnostics"));
        makeFolder(folder);
        const nlohmann::json summary = steps.gather(folder);
        WallpaperDiagnosticsCollector::writeJSON(summary, QDir(folder).filePath(QStringLiteral("wallpaper-diagnostics.json")));
        // Placed beside the zipped folder, not in it, so the archive does not become part of its
        // own input.
        const QString archive = QDir(root).filePath(QStringLiteral("wallpaper-diagnostics.zip"));
        steps.zip(folder, archive);
        QFile file(archive);
        if (!file.open(QIODevice::ReadOnly))
            throw tovrani::Error(QStringLiteral("The archive could not be read: %1").arg(file.errorString()));
        const QByteArray data = file.readAll();
        file.close();
        // The bytes are in memory by now, so the folder can go before the size is judged, and both
        // returns below leave nothing to tidy up.
        QDir(root).removeRecursively();
        // The limit itself still passes: 8,000,000 bytes are attached, 8,000,001 give the warning.
        if (data.size() > uploadLimitBytes)
            return {std::nullopt, QStringLiteral("Wallpaper diagnostics zip too large for feedback upload: %1 bytes").arg(data.size())};
        return {FeedbackUploadAttachment{QStringLiteral("wallpaper-diagnostics.zip"), QStringLiteral("application/zip"), data}, {}};
    } catch (const std::exception& error) {
        if (rootMade)
            QDir(root).removeRecursively();
        const auto* known = dynamic_cast<const tovrani::Error*>(&error);
        const QString description = known ? known->localizedDescription() : QString::fromUtf8(error.what());
        return {std::nullopt, QStringLiteral("Unable to collect wallpaper diagnostics: ") + description};
    }
}

} // namespace

Steps defaultSteps()
{
    // Settings and screens are read here, on the main thread; the rest of the inputs on the worker.
    const nlohmann::json settings = WallpaperDiagnosticsCollector::currentSettingsInfo();
    const nlohmann::json screens = WallpaperDiagnosticsCollector::currentScreensInfo();
    return Steps{
        .gather =
            [settings, screens](const QString& folder) {
                // Runs on the worker; the two values captured by copy then replace the settings
                // and screens in these inputs.
                auto inputs = WallpaperDiagnosticsCollector::Inputs::current();
                inputs.settings = settings;
                inputs.screens = screens;
                return WallpaperDiagnosticsCollector::collectReport(folder, inputs);
            },
        .zip = &WallpaperDiagnosticsCollector::zipDirectory,
        .temporaryDirectory = QDir::tempPath(),
    };
}

tovrani::Task<std::optional<FeedbackUploadAttachment>> makeFeedbackAttachment(Steps steps)
{
    // The steps are moved into the lambda, so the worker has its own copy for as long as it runs.
    auto work = tovrani::offMain([steps = std::move(steps)] { return assemble(steps); });
    Outcome outcome = co_await std::move(work);
    if (!outcome.warning.isEmpty())
        tovrani::logWarn(outcome.warning);
    co_return outcome.attachment;
}

} // namespace lumaveil::WallpaperDiagnosticsAttachment
