/*
 * Checks that preparing a video copies it to the destination, and that a refused or cancelled
 * preparation leaves the source and an existing destination as they were. A table of cases sets up
 * the files and token, runs the copy and compares the outcome and both files. A second test feeds
 * the copy from a named pipe to cancel it at a known point while it runs.
 */
#include "LumaveilKit/VideoPlaybackPreparation.h"

#include "TovraniFoundation/Error.h"
#include "TovraniFoundation/FileURL.h"

#include "Testing/TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace lumaveil;
using tovrani::testing::readFile;
using tovrani::testing::writeFile;

namespace {

// How a run ended: no exception, a CancellationError or a FileError.
enum class Outcome { copied, cancelled, fileError };

// The flags describe the state set up before the call; outcome is what the call must then produce.
struct PreparationCase {
    const char* name;
    bool cancelBefore;
    bool sourceMissing;
    bool destinationExists;
    bool destinationFolderMissing;
    Outcome outcome;
};

} // namespace

TEST(VideoPlaybackPreparationTest, CopiesOrFailsWithoutLosingAnything)
{
    const PreparationCase cases[] = {
        {"plain copy", false, false, false, false, Outcome::copied},
        {"cancelled before", true, false, false, false, Outcome::cancelled},
        {"destination exists", false, false, true, false, Outcome::fileError},
        {"source missing", false, true, false, false, Outcome::fileError},
        {"destination folder missing", false, false, false, true, Outcome::fileError},
    };
    // 3 MiB of one letter plus a distinct tail of three bytes, so a copy that loses its end
    // differs from the source.
    const QByteArray video = QByteArray(3 << 20, 'v') + "end";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("source.mov"));
        const QString destination =
            c.destinationFolderMissing ? dir.filePath(QStringLiteral("missing/copy.mov")) : dir.filePath(QStringLiteral("copy.mov"));
        if (!c.sourceMissing)
            writeFile(source, video);
        if (c.destinationExists)
            writeFile(destination, "existing");
        tovrani::CancellationToken token;
        if (c.cancelBefore)
            token.cancel();

        // prepare reports trouble by throwing, so the value stays "copied" unless one of the
        // handlers changes it.
        Outcome outcome = Outcome::copied;
        try {
            VideoPlaybackPreparation::prepare(QUrl::fromLocalFile(source), QUrl::fromLocalFile(destination), token);
        } catch (const tovrani::CancellationError&) {
            outcome = Outcome::cancelled;
        } catch (const tovrani::FileError& error) {
            outcome = Outcome::fileError;
            EXPECT_FALSE(error.localizedDescription().isEmpty());
        }
        EXPECT_EQ(outcome, c.outcome);

        if (!c.sourceMissing) {
            EXPECT_EQ(readFile(source), video) << "the source is never touched";
        }
        // An existing destination must keep its content. Otherwise the file is either the full
        // video or absent, so a failed run may not leave a partial file behind.
        if (c.destinationExists)
            EXPECT_EQ(readFile(destination), "existing");
        else if (c.outcome == Outcome::copied)
            EXPECT_EQ(readFile(destination), video);
        else
            EXPECT_FALSE(QFile::exists(destination));
    }
}

TEST(VideoPlaybackPreparationTest, CancellationDuringTheCopyKeepsTheCompleteCopy)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.fifo"));
    const QString destination = dir.filePath(QStringLiteral("copy.mov"));
    // A pipe ties the two threads together: opening it for reading waits for a writer and the
    // other way round, and the reader sees the end of the data only once the writer closes it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(source).constData(), 0600), 0);
    tovrani::CancellationToken token;
    const QByteArray video(1 << 20, 'x');

    // The writer cancels before it closes the pipe, so the copy is under way when cancellation comes.
    std::thread writer([&] {
        const int fd = ::open(QFile::encodeName(source).constData(), O_WRONLY);
        ASSERT_GE(fd, 0);
        // write may accept fewer bytes than it was given, so the loop continues from where the
        // last call stopped.
        for (qsizetype written = 0; written < video.size();)
            written += ::write(fd, video.constData() + written, size_t(video.size() - written));
        token.cancel();
        ::close(fd);
    });
    // The call must run on this thread while the writer is active; without a reader the writer
    // would stay blocked in open.
    EXPECT_THROW(VideoPlaybackPreparation::prepare(QUrl::fromLocalFile(source), QUrl::fromLocalFile(destination), token), tovrani::CancellationError);
    writer.join();
    // The exception does not mean the file is gone: all bytes had been delivered by the time of
    // the cancellation, and the finished copy stays.
    EXPECT_EQ(readFile(destination), video);
}
