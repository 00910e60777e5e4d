/*
 * Checks that libraries open once and stubs bind once, also under concurrent calls, and that a
 * missing library yields error values instead of a crash. The first tests use LazyLibrary objects
 * of their own; the others go through the process-wide ones behind mediaLibrary, whose state
 * carries over from test to test within one process. The attempt and lookup counters make the
 * "once" visible.
 */
#include "Platform/MediaLoader/LazyLibrary.h"
#include "Platform/MediaLoader/MediaLibraries.h"
#include "Platform/MediaLoader/MediaSonames.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/rational.h>
#include <libheif/heif.h>
#include <mpv/client.h>
}

#include <cstring>
#include <thread>
#include <vector>

using platform::LazyLibrary;
using platform::MediaLibrary;
using platform::mediaLibrary;

namespace {

// Runs `work` on `count` threads at the same time and returns when all have finished, so locals
// captured by reference stay alive.
template <typename F>
void onThreads(int count, F work)
{
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
        threads.emplace_back(work);
    for (auto& thread : threads)
        thread.join();
}

} // namespace

TEST(MediaLoaderLazyLibrary, AMissingLibraryIsTriedOnceAndGivesNoSymbols)
{
    LazyLibrary library("libLumaveilNoSuchLibrary.so.0");
    EXPECT_FALSE(library.load());
    onThreads(4, [&] { EXPECT_EQ(library.symbol("anything"), nullptr); });
    EXPECT_FALSE(library.isLoaded());
    // Five calls, one load and four lookups, share one attempt: a failure is remembered just like
    // a success.
    EXPECT_EQ(library.openAttempts(), 1);
}

TEST(MediaLoaderLazyLibrary, OpensOnceFromManyThreadsAndResolvesOnlyItsOwnSymbols)
{
    LazyLibrary library(LUMAVEIL_SONAME_AVUTIL);
    EXPECT_FALSE(library.isLoaded());
    onThreads(8, [&] { EXPECT_NE(library.symbol("av_version_info"), nullptr); });
    EXPECT_TRUE(library.isLoaded());
    EXPECT_EQ(library.openAttempts(), 1);
    EXPECT_EQ(library.symbol("lumaveil_no_such_function"), nullptr);
    // The program's own libraries are not searched.
    EXPECT_EQ(library.symbol("qVersion"), nullptr);
}

TEST(MediaLoaderStubs, AStubBindsItsFunctionOnceAndForwardsEveryCall)
{
    LazyLibrary& avutil = mediaLibrary(MediaLibrary::AvUtil);
    const int lookupsBefore = avutil.symbolLookups();
    onThreads(4, [] {
        for (int i = 0; i < 100; ++i) {
            const AVRational half = av_d2q(0.5, 100);
            EXPECT_EQ(half.num, 1);
            EXPECT_EQ(half.den, 2);
        }
    });
    // 400 calls on four threads add a single lookup. The difference is compared because other
    // stubs may have looked up symbols before.
    EXPECT_EQ(avutil.symbolLookups(), lookupsBefore + 1);
    EXPECT_EQ(avutil.openAttempts(), 1);
}

TEST(MediaLoaderStubs, CallsIntoAMissingLibraryFailAsTheLibraryReportsFailures)
{
    // Neither library is used by this program before.
    LazyLibrary& heif = mediaLibrary(MediaLibrary::Heif);
    LazyLibrary& mpv = mediaLibrary(MediaLibrary::Mpv);
    ASSERT_EQ(heif.openAttempts(), 0);
    ASSERT_EQ(mpv.openAttempts(), 0);
    // Must come before the first stub call, which opens the library and fixes the stub's pointer
    // for good.
    heif.setSonameForTesting("libLumaveilMissingHeif.so.1");
    mpv.setSonameForTesting("libLumaveilMissingMpv.so.2");

    EXPECT_EQ(heif_context_alloc(), nullptr);
    const heif_error error = heif_context_read_from_memory_without_copy(nullptr, "x", 1, nullptr);
    EXPECT_EQ(error.code, heif_error_Unsupported_feature);
    ASSERT_NE(error.message, nullptr);
    EXPECT_STREQ(error.message, "libheif is unavailable");
    EXPECT_EQ(heif_image_get_width(nullptr, heif_channel_interleaved), -1);
    heif_context_free(nullptr);

    EXPECT_EQ(mpv_create(), nullptr);
    EXPECT_EQ(mpv_initialize(nullptr), MPV_ERROR_UNSUPPORTED);
    ASSERT_NE(mpv_error_string(MPV_ERROR_UNSUPPORTED), nullptr);
    EXPECT_GT(std::strlen(mpv_error_string(MPV_ERROR_UNSUPPORTED)), 0u);
    mpv_terminate_destroy(nullptr);

    EXPECT_EQ(heif.openAttempts(), 1);
    EXPECT_EQ(mpv.openAttempts(), 1);
}

TEST(MediaLoaderWarmUp, OpensTheLibrariesOnAnotherThread)
{
    platform::warmMediaLibraries();
    platform::warmMediaLibraries();
    // The warm-up thread is detached and cannot be joined, so the test polls. Mpv and Heif are
    // left out: the test above may have pointed them at missing files.
    for (MediaLibrary library : {MediaLibrary::AvFormat, MediaLibrary::AvCodec, MediaLibrary::SwScale, MediaLibrary::SwResample})
        QTRY_VERIFY_WITH_TIMEOUT(mediaLibrary(library).isLoaded(), 30000);
    EXPECT_EQ(mediaLibrary(MediaLibrary::AvCodec).openAttempts(), 1);
}
