/*
 * Supplies the fakes that aerial tests run a manager against, all over one temporary folder that
 * stands for the system root. AerialWorld owns the folder, the fake clock, the process table, the
 * store and the daemon, and passes them to a manager through its environment, so a test changes a
 * fake's fields and then reads its counters. Asynchronous calls go through drive, which turns the
 * event loop and moves the fake clock by hand. The environment holds raw pointers into the world,
 * so the world must outlive its managers.
 */
#pragma once

#include "LumaveilKit/Aerial/AerialManager.h"
#include "LumaveilKit/Aerial/AerialFiles.h"

#include "Platform/System/ProcessControl.h"
#include "Platform/System/RunningApplications.h"

#include "TovraniFoundation/Concurrency/Clock.h"
#include "TovraniFoundation/Concurrency/Task.h"

#include "Testing/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>

#include <stdexcept>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

namespace lumaveil::test {

using namespace std::chrono_literals;

// Runs a task to its end, letting fake time pass in small steps while it waits.
template <typename T>
T drive(tovrani::Task<T> task, tovrani::FakeClock& clock, tovrani::Milliseconds step = 50ms)
{
    // Nothing else moves the fake clock here, so a task that sleeps on it would wait for ever
    // under a plain event loop. The limit of 200000 steps of 50 ms amounts to 10000 s of fake
    // time, enough for the one-hour hang of FakeDaemon, which takes 72000 steps.
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    // The coroutine uses the lambda's captures after its first suspension, so the lambda must be a
    // named local that lives until the loop below has ended.
    auto runner = [&]() -> tovrani::Task<> {
        try {
            result.emplace(co_await std::move(task));
        } catch (...) {
            // Kept and thrown again after the loop, so that the caller of drive sees the task's
            // own exception.
            error = std::current_exception();
        }
        done = true;
    };
    auto running = runner();
    // Pending events run before time moves, so work that is already due gets its turn at the
    // present fake time. Once the task is done the clock stays where it is, and tests can compare
    // times afterwards.
    for (int k = 0; k < 200000 && !done; ++k) {
        QCoreApplication::processEvents();
        if (!done)
            clock.advance(step);
    }
    EXPECT_TRUE(done) << "task did not finish";
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

// Since drive stores its result in an optional, which cannot hold void, the task is wrapped in one
// that returns true after it.
inline void driveVoid(tovrani::Task<> task, tovrani::FakeClock& clock)
{
    // The lambda captures nothing and takes the task as a parameter, which moves it into the
    // coroutine's own frame.
    auto wrapped = [](tovrani::Task<> inner) -> tovrani::Task<bool> {
        co_await std::move(inner);
        co_return true;
    };
    drive(wrapped(std::move(task)), clock);
}

using tovrani::testing::readFile;
using tovrani::testing::writeFile;

inline QStringList temporaryFilesUnder(const QString& root)
{
    QStringList found;
    // Hidden files have to be asked for, as Qt's iterator otherwise skips names that begin with a
    // dot.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QStringLiteral(".tmp")))
            found << path;
    }
    return found;
}

// A temporary system root with a chosen system version.
struct TestSystemRoot {
    // Declared before root because members are initialised in declaration order and root takes its
    // path from this folder.
    QTemporaryDir directory;
    platform::SystemRoot root{directory.path(), QStringLiteral("/home/tester")};

    explicit TestSystemRoot(const QString& version = QStringLiteral("26.0")) { setVersion(version); }

    // Writes the whole property list anew, so a test can call it again to change the version under
    // the same root.
    void setVersion(const QString& version)
    {
        writeFile(root.resolve(QStringLiteral("/System/Library/CoreServices/SystemVersion.plist")),
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                           "<key>ProductVersion</key><string>%1</string></dict></plist>\n")
                .arg(version)
                .toUtf8());
    }
};

// The system store in memory: a selection map that is in place or not.
class FakeWallpaperStore : public AerialWallpaperStore {
public:
    // Holds what the last effective write left; tests may also set it directly to stage a store
    // that someone else changed.
    DisplayAerialSelection current;
    int writes = 0;
    int resets = 0;
    // When set, every write is undone at once (a system that keeps reverting the store).
    bool revertsWrites = false;
    WallpaperExternalChangeClassification classification =
        WallpaperExternalChangeClassification::likelySystemRewrite(QStringLiteral("store no longer names the lumaveils"));

    // Where the store's file is written (each write and reset leaves one there).
    QString folder = QStringLiteral("/store");

    QUrl storeURL() const override { return QUrl::fromLocalFile(folder + QStringLiteral("/Index.plist")); }
    QUrl storeDirectoryURL() const override { return QUrl::fromLocalFile(folder); }
    // The counter and the file change even when revertsWrites is set; only the selection stays as
    // it was. The write then looks successful to the caller, and the loss shows when
    // isConfiguredForAerials compares.
    tovrani::Task<> setWallpapersForDisplays(DisplayAerialSelection selection) override
    {
        ++writes;
        writeFile(storeURL().toLocalFile(), "store");
        if (!revertsWrites)
            current = selection;
        // With no await in the body, this statement is what makes the function a coroutine and
        // gives it a Task to return.
        co_return;
    }
    tovrani::Task<> resetToDefaults() override
    {
        ++resets;
        writeFile(storeURL().toLocalFile(), "store");
        current.clear();
        co_return;
    }
    // The whole map must match, so a display too many counts as not configured, just like one that
    // is missing.
    bool isConfiguredForAerials(const DisplayAerialSelection& expected) const override { return current == expected; }
    WallpaperConfigurationSnapshot configurationSnapshot() const override { return {}; }
    WallpaperExternalChangeClassification classify(const WallpaperConfigurationSnapshot&, const WallpaperChangeContext&) const override
    {
        // Ignores both arguments; the test decides the verdict beforehand through the
        // classification field.
        return classification;
    }
    QString configurationSummary(const DisplayAerialSelection&) const override { return QStringLiteral("summary"); }
};

// The calls count themselves first and only then fail when answers is false, so attempts on a dead
// helper still show in the counters. A false reply is a separate case: the helper was reached and
// said no.
class FakeDaemon : public AerialDaemonCalls {
public:
    bool killReply = true;
    bool permissionReply = true;
    // A client whose helper is not running: every call fails.
    bool answers = true;
    int pings = 0;
    int kills = 0;
    int permissionRepairs = 0;
    // Runs before the hang and before the reply, which lets a test apply the effect of the kill
    // even when the answer comes too late.
    std::function<void()> onKill;
    std::function<void()> onPermissionRepair;
    // A daemon that never answers: the call waits this long on this clock.
    tovrani::FakeClock* hangClock = nullptr;
    tovrani::Task<bool> killIdleassetsd() override
    {
        ++kills;
        if (!answers)
            throw std::runtime_error("the helper's socket refused the connection");
        if (onKill)
            onKill();
        // Only this call can hang. It sleeps for an hour on the fake clock, so a caller with a
        // shorter deadline on the same clock gives up first, without any real waiting.
        if (hangClock) {
            const std::chrono::hours hang(1);
            co_await tovrani::sleep(*hangClock, hang);
        }
        co_return killReply;
    }
    tovrani::Task<bool> ping() override
    {
        ++pings;
        if (!answers)
            throw std::runtime_error("the helper's socket refused the connection");
        co_return true;
    }
    tovrani::Task<bool> fixLegacyFilePermissions() override
    {
        ++permissionRepairs;
        if (!answers)
            throw std::runtime_error("the helper's socket refused the connection");
        if (onPermissionRepair)
            onPermissionRepair();
        co_return permissionReply;
    }
};

// A process table whose wallpaper processes come back under a new pid after each killall, as the
// system's launch daemon restarts them.
class RelaunchingProcessControl : public platform::ProcessControl {
public:
    platform::FakeProcessControl table;
    QStringList relaunched{QStringLiteral("WallpaperAgent"), QStringLiteral("WallpaperAerialsExtension")};

    std::function<void(const QString& name)> onKill;
    // A tool that hangs and is killed at its deadline, as SystemProcessControl reports it.
    QString hangingProgram;

    // Passes calls on to the table and adds the restart. For the relaunched names, the process is
    // put back right after a killall that found it running, so a test sees it running again as a
    // new process.
    platform::ProcessResult run(const QString& program, const QStringList& arguments) override
    {
        if (program == hangingProgram) {
            // Returned without touching the table, so the hung call does not appear among the
            // recorded calls and killCount does not include it.
            platform::ProcessResult hung;
            hung.started = hung.crashed = hung.timedOut = true;
            hung.errorText = program + QStringLiteral(" did not finish within 30 s");
            return hung;
        }
        if (program == QLatin1String(platform::killallPath) && onKill && !arguments.isEmpty())
            onKill(arguments.last());
        // Has to be read before the call, because the killall takes the process out of the table.
        // A kill that found nothing running must not bring a process into being.
        const bool wasRunning = !arguments.isEmpty() && table.isRunning(arguments.last());
        auto result = table.run(program, arguments);
        if (program == QLatin1String(platform::killallPath) && wasRunning && relaunched.contains(arguments.last()))
            table.addProcess(arguments.last());
        return result;
    }
    // Counts calls whose only argument is the name; a killall with further options is not
    // included.
    int killCount(const QString& name) const
    {
        int count = 0;
        for (const auto& call : table.calls()) {
            if (call.program == QLatin1String(platform::killallPath) && call.arguments == QStringList{name})
                ++count;
        }
        return count;
    }
};

// Everything a manager needs, fake, over one temporary system root.
struct AerialWorld {
    // Declared first and so destroyed last: the temporary folder is still there while the other
    // members go.
    TestSystemRoot system;
    tovrani::FakeClock clock;
    RelaunchingProcessControl processes;
    platform::FakeRunningApplications applications;
    std::shared_ptr<FakeWallpaperStore> store = std::make_shared<FakeWallpaperStore>();
    std::shared_ptr<FakeDaemon> daemon = std::make_shared<FakeDaemon>();
    // Looked up when the manager asks for a client, not when the environment is made, so a test
    // can take the daemon away from a manager that already exists. The step hook below works the
    // same way.
    bool daemonPresent = true;
    std::function<void(AerialRecoveryFailureDiagnostics::Step)> onStep;
    // Copied into the environment, so it must be set before the manager is made.
    AerialCatalogSettings catalogSettings;

    explicit AerialWorld(const QString& version = QStringLiteral("26.0")) : system(version)
    {
        // Moves the store's file from the default folder into the temporary one; otherwise each
        // write would land outside the test's root.
        store->folder = system.directory.path() + QStringLiteral("/store");
        processes.table.addProcess(QStringLiteral("WallpaperAgent"));
    }

    AerialManagerEnvironment environment()
    {
        AerialManagerEnvironment environment;
        environment.systemRoot = system.root;
        environment.wallpaperStore = store;
        environment.processControl = &processes;
        environment.runningApplications = &applications;
        environment.clock = &clock;
        // The return type is spelled out because the fake's pointer must be converted to one of
        // the interface, which the conditional expression alone would not give.
        environment.daemonClient = [this]() -> std::shared_ptr<AerialDaemonCalls> { return daemonPresent ? daemon : nullptr; };
        environment.defaultsDirectory = defaultsDirectory();
        environment.catalogSettings = catalogSettings;
        environment.stepObserver = [this](AerialRecoveryFailureDiagnostics::Step step) {
            if (onStep)
                onStep(step);
        };
        return environment;
    }

    // Each call builds a new manager over the same fakes and files, so two calls can play a
    // restart of the program.
    std::unique_ptr<AerialManager> manager(AerialSystemMode mode) { return std::make_unique<AerialManager>(mode, environment()); }
    // The defaults suites the managers of this world read.
    QString defaultsDirectory() const { return system.directory.path() + QStringLiteral("/defaults"); }

    // A library lumaveil: a video and a thumbnail outside the stores.
    CustomAerialDefinition lumaveil(const QString& id, const QString& screen, const QByteArray& video = {})
    {
        const QString folder = system.directory.path() + QStringLiteral("/library/");
        // The default content contains the id, so that the files of two lumaveils differ and a
        // mix-up would show.
        writeFile(folder + id + QStringLiteral(".mov"), video.isEmpty() ? QByteArray("video of ") + id.toUtf8() : video);
        writeFile(folder + id + QStringLiteral(".png"), QByteArray("thumbnail of ") + id.toUtf8());
        return CustomAerialDefinition{QStringLiteral("Title ") + id, QUrl::fromLocalFile(folder + id + QStringLiteral(".mov")),
            QUrl::fromLocalFile(folder + id + QStringLiteral(".png")), id, screen};
    }
};

// A small system catalog with one system asset and category, and a key the model does not know.
inline QByteArray systemCatalog(const QString& extraAssetID = {})
{
    QString assets = QStringLiteral(R"({"url-4K-SDR-240FPS":"https://example.invalid/a.mov","localizedNameKey":"Sea",
        "shotID":"SEA","showInTopLevel":true,"preferredOrder":0,"pointsOfInterest":{},"previewImage":"https://example.invalid/a.jpg",
        "accessibilityLabel":"Sea","id":"SYS-1","includeInShuffle":true,"subcategories":["SUB-1"],"categories":["CAT-1"],
        "variant":{"hdr":true},"videoGravity":"fill","systemOnlyKey":{"kept":1}})");
    // Any id is accepted, even SYS-1, which yields a catalog with a repeated id. The extra asset
    // has neither a variant nor a key unknown to the model, and initialAssetCount stays at 1.
    if (!extraAssetID.isEmpty())
        assets += QStringLiteral(R"(,{"url-4K-SDR-240FPS":"https://example.invalid/b.mov","localizedNameKey":"Hill","shotID":"HILL",
        "showInTopLevel":true,"preferredOrder":1,"pointsOfInterest":{},"previewImage":"https://example.invalid/b.jpg",
        "accessibilityLabel":"Hill","id":"%1","includeInShuffle":true,"subcategories":[],"categories":["CAT-1"]})")
                      .arg(extraAssetID);
    return QStringLiteral(R"({"localizationVersion":"1","initialAssetCount":1,"version":1,"systemTopLevel":"kept",
        "assets":[%1],
        "categories":[{"id":"CAT-1","preferredOrder":0,"localizedNameKey":"Landscapes","categoryOnlyKey":"kept",
        "subcategories":[{"id":"SUB-1","localizedNameKey":"Sea"}]}]})")
        .arg(assets)
        .toUtf8();
}

} // namespace lumaveil::test
