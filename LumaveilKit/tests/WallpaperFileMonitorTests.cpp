/*
 * Checks that the monitor turns file changes into one callback after a quiet time, and that it
 * keeps its watches right when files vanish, appear or are not there yet. The tests change real
 * files in a temporary folder but use a fake clock, so no test waits for real time. Each step goes
 * through the fixture's advance, which takes in events, moves the clock and runs the callbacks
 * that have come due.
 */
#include "LumaveilKit/Wallpaper/WallpaperFileMonitor.h"

#include "TovraniFoundation/Concurrency/Clock.h"

#include "Testing/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace lumaveil;
using tovrani::Milliseconds;
using tovrani::testing::appendToFile;

namespace {

constexpr Milliseconds debounce{1000};

// The monitor comes last among the members, so it is destroyed first, while the clock and the
// callback's targets still exist.
struct MonitorFixture {
    MonitorFixture()
    {
        monitor = std::make_unique<WallpaperFileMonitor>(
            QCoreApplication::instance(), debounce,
            [this] {
                ++callbacks;
                if (onChange)
                    onChange();
            },
            clock);
    }

    // Lets the monitor handle what the kernel reported, then moves fake time on and delivers callbacks.
    void advance(Milliseconds delta)
    {
        // Draining must come before the clock moves: the quiet time counts from when a change is
        // handled, so a change taken in after the move would get a later deadline.
        monitor->drainEventsForTesting();
        clock.advance(delta);
        monitor->drainEventsForTesting();
        QCoreApplication::processEvents();
    }

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    tovrani::FakeClock clock;
    int callbacks = 0;
    std::function<void()> onChange;
    std::unique_ptr<WallpaperFileMonitor> monitor;
};

} // namespace

TEST(WallpaperFileMonitor, BurstOfWritesGivesOneCallbackAfterTheQuietTime)
{
    MonitorFixture fixture;
    const QString store = fixture.path("Index.plist");
    appendToFile(store, "x");
    fixture.monitor->startMonitoring({QUrl::fromLocalFile(store)});
    // An existing file is watched together with its folder.
    EXPECT_EQ(fixture.monitor->watchedPaths(), (QStringList{fixture.dir.path(), store}));

    // The tenth write is handled at 450 ms and the loop ends at 500 ms, so the deadline is 1450
    // ms. The next step stops at 1449 ms, and one more millisecond fires the callback.
    for (int i = 0; i < 10; ++i) {
        appendToFile(store, "x");
        fixture.advance(Milliseconds(50));
    }
    EXPECT_EQ(fixture.callbacks, 0);
    // The last write came 50 ms ago.
    fixture.advance(debounce - Milliseconds(51));
    EXPECT_EQ(fixture.callbacks, 0) << "the last write moves the deadline";
    fixture.advance(Milliseconds(1));
    EXPECT_EQ(fixture.callbacks, 1);
    fixture.advance(Milliseconds(10 * 1000));
    EXPECT_EQ(fixture.callbacks, 1) << "re-opening the watches is not itself a change";
}

TEST(WallpaperFileMonitor, DeletedAndRecreatedFileIsWatchedAgain)
{
    MonitorFixture fixture;
    const QString store = fixture.path("Index.plist");
    appendToFile(store, "x");
    fixture.monitor->startMonitoring({QUrl::fromLocalFile(store)});

    // Removal and re-creation fall within one quiet time and count as a single change.
    QFile::remove(store);
    appendToFile(store, "x");
    fixture.advance(debounce);
    EXPECT_EQ(fixture.callbacks, 1);
    EXPECT_EQ(fixture.monitor->watchedPaths(), (QStringList{fixture.dir.path(), store}));

    // Writing again shows that the new file is being watched, and not just the removed one.
    appendToFile(store, "x");
    fixture.advance(debounce);
    EXPECT_EQ(fixture.callbacks, 2);
}

TEST(WallpaperFileMonitor, MissingPathsAreWatchedThroughTheirNearestParent)
{
    MonitorFixture fixture;
    const QString store = fixture.path("Store/Index.plist");
    QDir().mkpath(fixture.path("Store"));
    // The same file twice (once with "." and ".."), a file below a missing folder, and a path whose only
    // parent is "/".
    fixture.monitor->startMonitoring({QUrl::fromLocalFile(store), QUrl::fromLocalFile(fixture.path("Store/./x/../Index.plist")),
        QUrl::fromLocalFile(fixture.path("Missing/Deeper/file")), QUrl::fromLocalFile(QStringLiteral("/lumaveil-no-such-path"))});
    // Four entries give two watches. Both spellings of the store file lead to "Store", the file
    // below "Missing" leads to the temporary folder, and the path directly under "/" adds nothing.
    EXPECT_EQ(fixture.monitor->watchedPaths(), (QStringList{fixture.dir.path(), fixture.path("Store")}));

    appendToFile(store, "x");
    fixture.advance(debounce);
    EXPECT_EQ(fixture.callbacks, 1);
    // Once the file exists it gets its own watch, and the folder watches stay.
    EXPECT_EQ(fixture.monitor->watchedPaths(), (QStringList{fixture.dir.path(), fixture.path("Store"), store}));

    // An empty list ends the monitoring, so the write that follows is not reported.
    fixture.monitor->startMonitoring({});
    EXPECT_TRUE(fixture.monitor->watchedPaths().isEmpty());
    appendToFile(store, "x");
    fixture.advance(debounce);
    EXPECT_TRUE(fixture.monitor->watchedPaths().isEmpty());
    EXPECT_EQ(fixture.callbacks, 1);
}

TEST(WallpaperFileMonitor, StoppingInsideTheCallbackReturns)
{
    MonitorFixture fixture;
    const QString store = fixture.path("Index.plist");
    appendToFile(store, "x");
    // The monitor is stopped from within its own callback; advance has to return and not wait for
    // itself.
    fixture.onChange = [&] { fixture.monitor->stopMonitoring(); };
    fixture.monitor->startMonitoring({QUrl::fromLocalFile(store)});
    appendToFile(store, "x");
    fixture.advance(debounce);
    EXPECT_EQ(fixture.callbacks, 1);
    EXPECT_TRUE(fixture.monitor->watchedPaths().isEmpty());

    // A restart drops what was gathered for the previous list without calling back.
    fixture.onChange = nullptr;
    fixture.monitor->startMonitoring({QUrl::fromLocalFile(store)});
    appendToFile(store, "x");
    // Takes the write in under the first list without moving the clock, so a callback is pending
    // when the restart comes.
    fixture.monitor->drainEventsForTesting();
    fixture.monitor->startMonitoring({QUrl::fromLocalFile(store)});
    fixture.advance(debounce);
    EXPECT_EQ(fixture.callbacks, 1);
}
