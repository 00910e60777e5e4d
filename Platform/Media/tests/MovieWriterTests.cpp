#include "Platform/Media/MovieWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <vector>

using namespace platform;

namespace {

// A short PCM movie at `path`.
void writeMovie(const QString& path, int packets)
{
    MovieWriter writer(path);
    const int audio = writer.addPcmAudioStream(48000, 2);
    writer.start();
    std::vector<uint8_t> samples(4 * 480, 0);
    for (int i = 0; i < packets; ++i) {
        auto packet = ffmpeg::makePacket();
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
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(dir.path()).constData(), IN_DELETE | IN_MOVED_TO), 0);
    writeMovie(path, 50);
    bool targetDeleted = false;
    bool movedIn = false;
    alignas(inotify_event) char buffer[8192];
    for (ssize_t length; (length = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            const bool isTarget = event->len > 0 && QString::fromUtf8(event->name) == QLatin1String("out.mov");
            targetDeleted = targetDeleted || (isTarget && (event->mask & IN_DELETE));
            movedIn = movedIn || (isTarget && (event->mask & IN_MOVED_TO));
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    EXPECT_FALSE(targetDeleted) << "the old output was removed before the new one was moved in";
    EXPECT_TRUE(movedIn);
    EXPECT_GT(QFileInfo(path).size(), firstSize);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.mov")}) << "no temporary file is left";
}
