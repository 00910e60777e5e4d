#include "Lumaveil/App/Launch/WallpaperDiagnosticsAttachment.h"

#include "Platform/Log/LogSink.h"
#include "TovraniFoundation/Concurrency/Task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>

using namespace lumaveil;
namespace Attachment = WallpaperDiagnosticsAttachment;

namespace {

// Steps whose "zip" writes an archive of exactly `size` bytes.
Attachment::Steps stepsWritingArchiveOf(qint64 size, const QString& temporaryDirectory)
{
    return Attachment::Steps{
        .gather =
            [](const QString& folder) {
                QFile copy(QDir(folder).filePath(QStringLiteral("Index.plist")));
                copy.open(QIODevice::WriteOnly);
                copy.write("plist");
                return nlohmann::json{{"wallpaperRoots", nlohmann::json::array({"/home/user/Library"})}, {"aerialGeneration", "legacy"}};
            },
        .zip =
            [size](const QString&, const QString& zipPath) {
                QFile file(zipPath);
                file.open(QIODevice::WriteOnly);
                file.write(QByteArray(size, 'z'));
            },
        .temporaryDirectory = temporaryDirectory,
    };
}

std::optional<FeedbackUploadAttachment> run(Attachment::Steps steps)
{
    auto task = Attachment::makeFeedbackAttachment(std::move(steps));
    return tovrani::waitFor(std::move(task));
}

QStringList leftovers(const QString& folder)
{
    return QDir(folder).entryList({Attachment::folderPrefix + QStringLiteral("*")}, QDir::AllEntries | QDir::NoDotAndDotDot);
}

} // namespace

TEST(LaunchDiagnosticsAttachment, TheUploadLimitIsInclusiveAndNoFolderIsLeft)
{
    QTemporaryDir temporary;
    const auto fits = run(stepsWritingArchiveOf(8'000'000, temporary.path()));
    ASSERT_TRUE(fits.has_value());
    EXPECT_EQ(fits->filename, QStringLiteral("wallpaper-diagnostics.zip"));
    EXPECT_EQ(fits->contentType, QStringLiteral("application/zip"));
    EXPECT_EQ(fits->data.size(), 8'000'000);
    EXPECT_TRUE(leftovers(temporary.path()).isEmpty());

    platform::ScopedLogCapture capture;
    EXPECT_FALSE(run(stepsWritingArchiveOf(8'000'001, temporary.path())).has_value());
    EXPECT_TRUE(leftovers(temporary.path()).isEmpty());
    bool warned = false;
    for (const auto& record : capture.records())
        warned = warned || record.message.contains(QStringLiteral("Wallpaper diagnostics zip too large for feedback upload: 8000001 bytes"));
    EXPECT_TRUE(warned);
}

TEST(LaunchDiagnosticsAttachment, AFailingStepLogsAndLeavesNothing)
{
    QTemporaryDir temporary;
    auto failingZip = stepsWritingArchiveOf(10, temporary.path());
    failingZip.zip = [](const QString&, const QString&) { throw std::runtime_error("zip failed with status 9"); };
    auto unwritable = stepsWritingArchiveOf(10, temporary.filePath(QStringLiteral("file")));
    QFile(temporary.filePath(QStringLiteral("file"))).open(QIODevice::WriteOnly);

    platform::ScopedLogCapture capture;
    EXPECT_FALSE(run(failingZip).has_value());
    EXPECT_FALSE(run(unwritable).has_value());
    EXPECT_TRUE(leftovers(temporary.path()).isEmpty());
    int failures = 0;
    for (const auto& record : capture.records())
        failures += record.message.contains(QStringLiteral("Unable to collect wallpaper diagnostics: "));
    EXPECT_EQ(failures, 2);
}

TEST(LaunchDiagnosticsAttachment, TheMainLoopKeepsServingWhileItRuns)
{
    QTemporaryDir temporary;
    std::atomic<bool> release = false;
    auto steps = stepsWritingArchiveOf(100, temporary.path());
    const Qt::HANDLE mainThread = QThread::currentThreadId();
    std::atomic<bool> gatheredOffMain = false;
    steps.gather = [&](const QString&) {
        gatheredOffMain = QThread::currentThreadId() != mainThread;
        while (!release)
            QThread::yieldCurrentThread();
        return nlohmann::json::object();
    };
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks == 3)
            release = true;
    });
    timer.start(1);
    const auto attachment = run(steps);
    EXPECT_TRUE(attachment.has_value());
    EXPECT_GE(ticks, 3);
    EXPECT_TRUE(gatheredOffMain);
}
