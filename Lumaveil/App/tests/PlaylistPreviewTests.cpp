// Speed previews of library videos and the looping preview players of catalog clips.
#include "Lumaveil/Playback/PreparedWallpaperPreview.h"
#include "Lumaveil/Playback/PreviewManager.h"
#include "LumaveilKit/Catalog/CatalogMediaCache.h"
#include "Platform/Media/PlayerBackendFake.h"
#include "TovraniFoundation/SimpleError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumaveil;

namespace {

// The build directory macro must expand to a string literal, because QStringLiteral builds its
// data at compile time.
QString bundledVideo()
{
    return QStringLiteral(LUMAVEIL_BUILD_DIR) + QStringLiteral("/share/lumaveil/petals/3B2922AA-19BD-4D54-B43E-B45EE5DFA56E.mov");
}

// The outcome of a task: its value or the error it threw (waitFor hangs on a throwing task).
template <typename T>
struct Outcome {
    // Empty until the task finishes, so T needs no default constructor. After run() returns,
    // either this or error is set, not both.
    std::optional<T> value;
    std::exception_ptr error;
};

// Runs a task to its end on the calling thread and hands back its result. The wrapper catches
// whatever the task throws, so waitFor only ever sees a task that completes normally.
template <typename T>
Outcome<T> run(tovrani::Task<T> task)
{
    Outcome<T> outcome;
    // The task and the outcome pointer are passed as parameters, not captured. Parameters live in
    // the coroutine frame, while captures would die with the temporary lambda at the end of this
    // statement, before waitFor drives the wrapper.
    auto wrapper = [](tovrani::Task<T> task, Outcome<T>* outcome) -> tovrani::Task<> {
        try {
            outcome->value = co_await std::move(task);
        } catch (...) {
            outcome->error = std::current_exception();
        }
    }(std::move(task), &outcome);
    tovrani::waitFor(wrapper);
    return outcome;
}

// Rethrows the stored error to find its type. Returns non-null only if it is an E. The text is
// filled for a tovrani::Error or std::exception of another type too, and stays untouched if there
// was no error, so a null result alone does not prove that the task succeeded.
template <typename E, typename T>
const E* errorAs(const Outcome<T>& outcome, QString& text)
{
    if (!outcome.error)
        return nullptr;
    try {
        std::rethrow_exception(outcome.error);
    } catch (const E& e) {
        text = QString::fromUtf8(e.what());
        return &e;
    } catch (const tovrani::Error& e) {
        text = e.localizedDescription();
    } catch (const std::exception& e) {
        text = QString::fromUtf8(e.what());
    }
    return nullptr;
}

class ClipService : public PreviewMediaService {
public:
    // What each fetch returns; while it is empty, the manager finds no clip.
    std::optional<QUrl> clip;
    int calls = 0;
    tovrani::Task<std::optional<QUrl>> mediaFile(PreviewRecordID, QString suffix, QString field, QString extension) override
    {
        ++calls;
        // EXPECT rather than ASSERT, since ASSERT expands to a plain return, which a coroutine may
        // not contain.
        EXPECT_EQ(suffix, "-preview");
        EXPECT_EQ(field, "resource");
        EXPECT_EQ(extension, "mov");
        co_return clip;
    }
};

// A fake engine that counts the engines destroyed after being shut down.
class CountingBackend : public platform::PlayerBackendFake {
public:
    explicit CountingBackend(int* shutDownCount) : m_count(shutDownCount) {}
    ~CountingBackend() override
    {
        if (shutDown)
            ++*m_count;
    }

private:
    int* m_count;
};

} // namespace

TEST(PlaylistSpeedPreview, ALibraryVideoIsPlayedInPlaceAndOthersAreRefused)
{
    QTemporaryDir dir;
    const QStringList before = QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);

    // An HEVC clip: the file itself, no copy.
    auto hevc = run(PreparedWallpaperPreview::prepare(QUrl::fromLocalFile(bundledVideo())));
    ASSERT_FALSE(hevc.error);
    EXPECT_EQ((*hevc.value)->url, QUrl::fromLocalFile(bundledVideo()));
    EXPECT_FALSE((*hevc.value)->directory.has_value());
    // Drops the preview first, so the next check sees the state after its destructor has run.
    hevc.value.reset();
    EXPECT_TRUE(QFile::exists(bundledVideo())); // releasing the preview removes nothing

    // A text file named ".mov": damaged file, code 259.
    QFile text(dir.filePath("notes.mov"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("just some words, no movie here\n");
    text.close();
    QString message;
    auto corrupt = run(PreparedWallpaperPreview::prepare(QUrl::fromLocalFile(text.fileName())));
    ASSERT_NE(errorAs<MediaFileCorruptError>(corrupt, message), nullptr) << message.toStdString();
    EXPECT_EQ(MediaFileCorruptError::code, 259);

    // A missing file passes its own error on.
    auto missing = run(PreparedWallpaperPreview::prepare(QUrl::fromLocalFile(dir.filePath("gone.mov"))));
    // Checked separately, because errorAs also returns null when nothing was thrown.
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(errorAs<MediaFileCorruptError>(missing, message), nullptr);

    // Cancelled: the cancellation error, and nothing left behind.
    tovrani::CancellationToken token;
    // Cancelled before prepare is called, so the outcome does not depend on timing.
    token.cancel();
    auto cancelled = run(PreparedWallpaperPreview::prepare(QUrl::fromLocalFile(bundledVideo()), token));
    EXPECT_NE(errorAs<tovrani::CancellationError>(cancelled, message), nullptr);
    QStringList after = QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    // The test wrote this file itself after taking the first listing, so it is left out of the
    // comparison.
    after.removeAll("notes.mov");
    EXPECT_EQ(after, before);
}

TEST(PlaylistPreviewPlayers, FetchesMakeOwnPlayersAndReleasingThemEmptiesTheLoopers)
{
    PreviewManager::Restorer restorer;
    PreviewManager& manager = PreviewManager::shared();
    ClipService service;
    int shutDownCount = 0;
    int made = 0;
    manager.setMediaService(&service);
    // The factory holds references to made and shutDownCount, so both must outlive its last call.
    manager.setPlayerFactory([&] {
        ++made;
        return std::make_unique<CountingBackend>(&shutDownCount);
    });
    // The manager is shared, so loopers from elsewhere would upset the counts below.
    manager.loopers.clear();

    // No clip: the fetch fails with its message.
    QString message;
    auto none = run(manager.previewPlayer(PreviewRecordID{"record"}));
    EXPECT_NE(errorAs<tovrani::SimpleError>(none, message), nullptr);
    EXPECT_EQ(message, "Failed to fetch preview video");
    EXPECT_TRUE(manager.loopers.empty());

    service.clip = QUrl::fromLocalFile(bundledVideo());
    auto first = run(manager.previewPlayer(PreviewRecordID{"record"}));
    auto second = run(manager.previewPlayer(PreviewRecordID{"record"}));
    ASSERT_TRUE(first.value && second.value);
    // The same record fetched twice gives two separate players, each with its own looper.
    EXPECT_NE(first.value->get(), second.value->get());
    EXPECT_EQ(manager.loopers.size(), 2u);
    // The cast holds because the factory above makes nothing but CountingBackend.
    EXPECT_TRUE(static_cast<CountingBackend*>(first.value->get())->looping);
    first.value.reset();
    second.value.reset();
    EXPECT_TRUE(manager.loopers.empty());

    // Each player is released at the end of its pass, before the next fetch, so loopers must not
    // pile up.
    for (int i = 0; i < 200; ++i) {
        auto player = run(manager.previewPlayer(PreviewRecordID{"record"}));
        ASSERT_TRUE(player.value);
    }
    EXPECT_TRUE(manager.loopers.empty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // 2 players from the first fetches plus 200 from the loop; the failed fetch made none.
    EXPECT_EQ(made, 202);
    // Engines may go away later than their players, so this polls for up to 5 seconds, flushing
    // deferred deletions on each try, until all 202 were shut down and destroyed.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return shutDownCount == 202;
        },
        5000))
        << shutDownCount;
    // The shared manager outlives the local service, so its pointer is cleared before the service
    // goes out of scope.
    manager.setMediaService(nullptr);
}
