/*
 * Writes a short movie twice to the same path and watches the folder to see that the second
 * replaces the first by a rename. The watch starts between the two writes, so it sees only the
 * events of the replacement.
 */
#include "Platform/Media/MovieWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Testing/FolderEvents.h"

#include <algorithm>
#include <vector>

using namespace platform;

namespace {

// A short PCM movie at `path`.
void writeMovie(const QString& path, int packets)
{
    MovieWriter writer(path);
    const int audio = writer.addPcmAudioStream(48000, 2);
    writer.start();
    // 480 stereo frames of 4 bytes, two per channel: 10 ms of silence at 48 kHz.
    std::vector<uint8_t> samples(4 * 480, 0);
    for (int i = 0; i < packets; ++i) {
        auto packet = ffmpeg::makePacket();
        // The packet only points at the samples and does not own them, so the buffer is declared
        // outside the loop and outlives each push.
        packet->data = samples.data();
        packet->size = int(samples.size());
        packet->pts = packet->dts = int64_t(i) * 480;
        packet->duration = 480;
        ASSERT_TRUE(writer.push(audio, packet.get()));
    }
    writer.finishStream(audio);
    writer.finish();
}

} // namespace

TEST(MovieWriterTest, AFinishedMovieReplacesTheOldOutputInOneStep)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.mov"));
    writeMovie(path, 5);
    const qint64 firstSize = QFileInfo(path).size();
    ASSERT_GT(firstSize, 0);

    // Watch the folder while the second movie lands: the old output must never be deleted first.
    using tovrani::testing::FolderEvents;
    // A rename over an existing file reports IN_MOVED_TO for its name and no IN_DELETE; deleting
    // first and then moving would report both.
    FolderEvents watch(dir.path(), IN_DELETE | IN_MOVED_TO);
    ASSERT_TRUE(watch.isWatching());
    writeMovie(path, 50);
    const auto events = watch.take();
    const auto deleted = FolderEvents::names(events, IN_DELETE);
    EXPECT_EQ(std::count(deleted.begin(), deleted.end(), QStringLiteral("out.mov")), 0)
        << "the old output was removed before the new one was moved in";
    EXPECT_EQ(FolderEvents::names(events, IN_MOVED_TO), std::vector<QString>{QStringLiteral("out.mov")});
    // 50 packets against 5: the larger size shows that the new content is in place.
    EXPECT_GT(QFileInfo(path).size(), firstSize);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.mov")}) << "no temporary file is left";
}
