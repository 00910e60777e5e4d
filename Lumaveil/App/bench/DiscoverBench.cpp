// The application itself (the program's own start-up) with a probe on its main window, for
// bench/discover-vs-mpv.sh and scripts/discover-window-check. The window is put at 1280 × 800 and Discover, the
// first page, is waited for.
//   DiscoverBench [--seed-user] play SECONDS       from the hero preview's first frame for SECONDS: prints
//                                                  "result: cpu_s= rss_mb= frames= window_frames= width= height= file="
//                                                  (frames: the preview's, window_frames: the window's)
//   DiscoverBench [--seed-user] minimized SECONDS  the same with the window minimised once the preview plays
//   DiscoverBench [--seed-user] run SECONDS        the page for SECONDS (its diagnostics lines come out as usual)
//   DiscoverBench [--seed-user] images SECONDS     Discover for SECONDS, then Browse for SECONDS: prints
//                                                  "result: discover_rss_mb= rss_mb=" (peak RSS after each page;
//                                                  bench/huge-thumbnails.sh compares catalogs by it)
//   DiscoverBench [--seed-user] grab DIR           saves the page at 1280 × 800 and at the window's minimum
//                                                  width, light and dark, as DIR/discover-app-<look>-<width>.png
// --seed-user marks the first-run flow as completed and picks three interests in the user's settings
// first, as a user who has just gone through it. Exit status 2: the page or its preview never showed
// (as with the performance words flatAtmosphere, noHeroMedia and noHeroPreview, which drop the preview).
// play and minimized also print "threads: NAME=SECONDS …", the CPU time of each thread name over the
// count. DISCOVER_BENCH_HIDE=objectName,… hides those items once the preview plays, to see their cost.

#include "bench/FrameTiming.h"
#include "Lumaveil/App/Launch/ApplicationMain.h"
#include "Lumaveil/App/Hero/DiscoverHeroPreviewPlayback.h"
#include "Lumaveil/App/Routing/OnboardingManager.h"
#include "Lumaveil/App/Routing/Router.h"
#include "Lumaveil/App/Services/AppServices.h"
#include "Lumaveil/Store/MainSettings.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Media/VideoRenderItem.h"
#include "TovraniCore/Theme/Theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

using namespace lumaveil;

namespace {

QQuickItem* findNamed(QQuickItem* item, const QString& name)
{
    if (!item)
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findNamed(child, name))
            return found;
    return nullptr;
}

int countShown(QQuickItem* item, const QString& name)
{
    if (!item || !item->isVisible() || item->opacity() <= 0)
        return 0;
    int count = item->objectName() == name && item->width() > 0 ? 1 : 0;
    for (QQuickItem* child : item->childItems())
        count += countShown(child, name);
    return count;
}

platform::VideoRenderItem* findRenderItem(QQuickItem* item)
{
    if (auto* render = qobject_cast<platform::VideoRenderItem*>(item))
        return render;
    for (QQuickItem* child : item->childItems())
        if (auto* found = findRenderItem(child))
            return found;
    return nullptr;
}

void seedUser()
{
    platform::UserDefaults suite(MainSettings::suiteName);
    MainSettings settings(suite);
    settings.onboardingCompleted().set(OnboardingManager::currentVersion);
    settings.interests().set({LumaveilInterest::nature, LumaveilInterest::abstract, LumaveilInterest::scifi});
    // Picked before the account was confirmed: the device's choice is sent to the profile, not replaced by it.
    settings.pendingInterestsSync().set(true);
}

// Polls every 50 ms until `ready` holds, then runs `then`; gives up after `timeoutMs` with exit status 2.
void whenReady(QObject* context, std::function<bool()> ready, std::function<void()> then, int timeoutMs, const char* what)
{
    auto* timer = new QTimer(context);
    auto waited = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, context, [=] {
        if (ready()) {
            timer->deleteLater();
            then();
        } else if ((*waited += 50) > timeoutMs) {
            std::fprintf(stderr, "DiscoverBench: %s did not show\n", what);
            QCoreApplication::exit(2);
        }
    });
    timer->start(50);
}

struct Probe {
    QString mode;
    double seconds = 0;
    QString folder;

    QPointer<QQuickWindow> window;
    QPointer<platform::VideoRenderItem> player;
    double cpuStart = 0;
    std::map<QString, double> threadsStart;
    int frames = 0;
    std::atomic<int> swaps = 0;

    QQuickItem* root() const { return window ? window->contentItem() : nullptr; }
    bool pageIsShown() const
    {
        QQuickItem* page = findNamed(root(), QStringLiteral("discoverView"));
        return page && page->isVisible() && countShown(root(), QStringLiteral("discoverHeroTitle")) > 0
               && countShown(root(), QStringLiteral("discoverSectionTitle")) >= 3;
    }
    // The hero's player once it shows its first frame.
    bool previewIsPlaying()
    {
        QQuickItem* host = findNamed(root(), QStringLiteral("discoverHeroPreviewPlayer"));
        auto* controller = host ? host->property("controller").value<DiscoverHeroPreviewPlaybackController*>() : nullptr;
        if (!controller || !controller->hasPresentedFrame())
            return false;
        player = findRenderItem(host);
        return player != nullptr;
    }
    QString previewFile() const
    {
        QQuickItem* host = findNamed(root(), QStringLiteral("discoverHeroPreviewPlayer"));
        auto* controller = host ? host->property("controller").value<DiscoverHeroPreviewPlaybackController*>() : nullptr;
        return controller && controller->currentURL() ? controller->currentURL()->toLocalFile() : QString();
    }

    void start(QQuickWindow& main)
    {
        window = &main;
        main.resize(1280, 800);
        whenReady(
            &main, [this] { return pageIsShown(); },
            [this] {
                if (mode == QLatin1String("grab"))
                    grabAll();
                else if (mode == QLatin1String("images"))
                    QTimer::singleShot(int(seconds * 1000), window, [this] { showBrowse(); });
                else if (mode == QLatin1String("run"))
                    QTimer::singleShot(int(seconds * 1000), window, [this] { finish(); });
                else
                    whenReady(
                        window, [this] { return previewIsPlaying(); }, [this] { measure(); }, 30000, "the hero preview");
            },
            60000, "the Discover page");
    }

    // The card pictures of Discover, then of Browse, each page given `seconds` to load them.
    void showBrowse()
    {
        const long discoverPeak = benchframes::peakResidentKiB();
        AppServices::shared().router().navigate(BrowserRoute::browse());
        whenReady(
            window,
            [this] {
                QQuickItem* page = findNamed(root(), QStringLiteral("browseView"));
                return page && page->isVisible();
            },
            [this, discoverPeak] {
                QTimer::singleShot(int(seconds * 1000), window, [discoverPeak] {
                    std::printf(
                        "result: discover_rss_mb=%.1f rss_mb=%.1f\n", double(discoverPeak) / 1024.0, double(benchframes::peakResidentKiB()) / 1024.0);
                    std::fflush(stdout);
                    QCoreApplication::exit(0);
                });
            },
            60000, "the Browse page");
    }

    void measure()
    {
        // DISCOVER_BENCH_HIDE=name,…: items hidden once the preview plays, to see what each one costs.
        for (const QString& name : qEnvironmentVariable("DISCOVER_BENCH_HIDE").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            QQuickItem* item = findNamed(root(), name);
            if (item)
                item->setVisible(false);
            else
                std::fprintf(stderr, "DiscoverBench: no item named %s\n", qPrintable(name));
        }
        QObject::connect(player, &platform::VideoRenderItem::framePresented, window, [this] { ++frames; });
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window, [this] { ++swaps; }, Qt::DirectConnection);
        if (mode == QLatin1String("minimized"))
            window->showMinimized();
        // The minimised window settles before the count starts.
        QTimer::singleShot(mode == QLatin1String("minimized") ? 1000 : 0, window, [this] {
            frames = 0;
            swaps = 0;
            cpuStart = benchframes::cpuSeconds();
            threadsStart = benchframes::threadSeconds();
            QTimer::singleShot(int(seconds * 1000), window, [this] { finish(); });
        });
    }

    void finish()
    {
        const qreal ratio = window->devicePixelRatio();
        std::printf("result: cpu_s=%.3f rss_mb=%.1f frames=%d window_frames=%d width=%d height=%d file=%s\n", benchframes::cpuSeconds() - cpuStart,
            double(benchframes::peakResidentKiB()) / 1024.0, frames, int(swaps), player ? int(player->width() * ratio) : 0,
            player ? int(player->height() * ratio) : 0, qPrintable(previewFile().isEmpty() ? QStringLiteral("-") : previewFile()));
        // Where the time went, by thread name (threads that ended in between are not counted).
        std::printf("threads:");
        for (const auto& [name, total] : benchframes::threadSeconds()) {
            const double spent = total - (threadsStart.count(name) ? threadsStart.at(name) : 0.0);
            if (spent >= 0.05)
                std::printf(" %s=%.2f", qPrintable(QString(name).replace(QLatin1Char(' '), QLatin1Char('_'))), spent);
        }
        std::printf("\n");
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }

    // Light and dark at 1280 × 800, then at the window's minimum width.
    void grabAll()
    {
        struct Shot {
            bool dark;
            int width;
        };
        auto shots = std::make_shared<std::vector<Shot>>(
            std::vector<Shot>{{false, 1280}, {true, 1280}, {false, window->minimumWidth()}, {true, window->minimumWidth()}});
        auto next = std::make_shared<std::function<void()>>();
        *next = [this, shots, next] {
            if (shots->empty()) {
                tovrani::Theme::shared()->setForcedDark(std::nullopt);
                QCoreApplication::exit(0);
                return;
            }
            const Shot shot = shots->front();
            shots->erase(shots->begin());
            tovrani::Theme::shared()->setForcedDark(shot.dark);
            window->resize(shot.width, 800);
            // Images and the hero preview settle for a moment after a change of size or look.
            QTimer::singleShot(1500, window, [this, shot, next] {
                const QString file = QDir(folder).filePath(
                    QStringLiteral("discover-app-%1-%2.png").arg(shot.dark ? QStringLiteral("dark") : QStringLiteral("light")).arg(window->width()));
                const bool saved = window->grabWindow().save(file);
                std::printf(
                    "%s %s (preview %s)\n", saved ? "saved" : "could not save", qPrintable(file), previewIsPlaying() ? "playing" : "not playing");
                std::fflush(stdout);
                (*next)();
            });
        };
        // The first preview gets a few seconds to show.
        whenReady(
            window, [this] { return previewIsPlaying(); }, [next] { (*next)(); }, 10000, "the hero preview");
    }
};

} // namespace

int main(int argc, char* argv[])
{
    std::vector<char*> args(argv, argv + argc);
    bool seed = false;
    if (args.size() > 1 && QByteArray(args[1]) == "--seed-user") {
        seed = true;
        args.erase(args.begin() + 1);
    }
    if (args.size() < 3) {
        std::fputs("usage: DiscoverBench [--seed-user] (play|minimized|run|images) SECONDS | grab DIR\n", stderr);
        return 64;
    }
    auto probe = std::make_shared<Probe>();
    probe->mode = QString::fromLocal8Bit(args[1]);
    if (probe->mode == QLatin1String("grab"))
        probe->folder = QString::fromLocal8Bit(args[2]);
    else
        probe->seconds = QByteArray(args[2]).toDouble();
    if (seed)
        seedUser();
    int count = 1;
    ApplicationMainOptions options;
    options.onMainWindow = [probe](QQuickWindow& window) { probe->start(window); };
    return applicationMain(count, args.data(), options);
}
