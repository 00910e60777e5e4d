// The editor page (asset pane and inspector, 1280 × 800, mpv inside Qt Quick) opening the same file again
// and again, as Browse does: each open waits until the clip is shown with its first frame, analysed, ready
// for trimming and has its automatic thumbnail, then for the work it started to end. Prints the resident
// memory after each open and, at the end, the figure after the first and the last open, the growth
// between them per open and the ratio of the last to the first (the first open is the baseline: it pays
// for mpv, the decoders and the page once).
// Runs twice, each in a process of its own: with glibc's malloc arenas capped as the application caps them
// (allocatorArenas in ApplicationMain.h) and, as the peer, with glibc's default arenas; prints both and the
// ratio of their growths.
// Usage: EditorReopenBench FILE [OPENS]   (20 opens by default)
// LUMAVEIL_BENCH_PAGE=engine runs the editor alone (no window; the thumbnail is asked for as the inspector
// asks), =asset shows only the asset pane: for telling where memory stays.

#include "bench/FrameTiming.h"
#include "LumaveilEditor/LumaveilEditor.h"

#include "Platform/Media/VideoRenderItem.h"
#include "bench/FindRenderItem.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThreadPool>

#include <malloc.h>

#include <cstdio>
#include <vector>

namespace {

using bench::findRenderItem;

double residentMiB()
{
    return double(benchframes::residentKiB()) / 1024.0;
}

// The application's cap (Lumaveil/App/Launch/ApplicationMain.h, allocatorArenas).
constexpr int applicationArenas = 2;

// Runs this program on one allocator setting; its summary line, or empty.
QString runChild(const QString& allocator, const QString& file, int opens)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--allocator"), allocator, file, QString::number(opens)});
    if (!child.waitForFinished(opens * 60000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "the %s run failed\n", qPrintable(allocator));
        return {};
    }
    QString summary;
    for (const QString& line : QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        std::printf("%s: %s\n", qPrintable(allocator), qPrintable(line));
        if (line.startsWith(QLatin1String("rss_open1_mb=")))
            summary = line;
    }
    return summary;
}

double valueOf(const QString& summary, const QString& key)
{
    for (const QString& pair : summary.split(QLatin1Char(' ')))
        if (pair.startsWith(key + QLatin1Char('=')))
            return pair.mid(key.size() + 1).toDouble();
    return 0;
}

int runBoth(const QString& file, int opens)
{
    const QString application = runChild(QStringLiteral("application"), file, opens);
    const QString peer = runChild(QStringLiteral("default"), file, opens);
    if (application.isEmpty() || peer.isEmpty())
        return 1;
    const double ours = valueOf(application, QStringLiteral("growth_mb"));
    const double theirs = valueOf(peer, QStringLiteral("growth_mb"));
    std::printf("growth over %d opens: application allocator %.1f MB, glibc default %.1f MB, ratio %.2f\n", opens, ours, theirs,
        theirs > 0 ? ours / theirs : 0.0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QStringList given;
    for (int i = 1; i < argc; ++i)
        given << QString::fromLocal8Bit(argv[i]);
    QString allocator;
    if (given.size() >= 2 && given[0] == QLatin1String("--allocator")) {
        allocator = given[1];
        given = given.mid(2);
        // First, before Qt starts any thread.
        if (allocator == QLatin1String("application"))
            mallopt(M_ARENA_MAX, applicationArenas);
    }
    platform::VideoRenderItem::useOpenGL();
    QGuiApplication app(argc, argv);
    if (given.isEmpty() || !QFileInfo(given[0]).isFile()) {
        std::fprintf(stderr, "usage: EditorReopenBench FILE [OPENS]\n");
        return 64;
    }
    const QString file = QFileInfo(given[0]).absoluteFilePath();
    const int opens = given.size() > 1 ? std::max(2, given[1].toInt()) : 20;
    if (allocator.isEmpty())
        return runBoth(file, opens);

    lumaveil::LumaveilEditor editor;
    // Alerts would wait for an answer: the bench has no one to give it.
    editor.dialogs.showWarning = [](QString message, QString text) -> tovrani::Task<> {
        std::fprintf(stderr, "alert: %s %s\n", qPrintable(message), qPrintable(text));
        co_return;
    };
    const QByteArray page = qgetenv("LUMAVEIL_BENCH_PAGE");
    const bool withWindow = page != "engine";
    const bool withInspector = page != "asset" && withWindow;
    QQmlApplicationEngine engine;
    if (withWindow)
        engine.loadData(QByteArray(R"(
import QtQuick
import QtQuick.Window
import QtQuick.Layouts
import Lumaveil.Editor
Window {
    width: 1280; height: 800; visible: true
    property var editor
    RowLayout {
        anchors.fill: parent
        spacing: 0
        EditorAssetView { editor: root.editor; Layout.fillWidth: true; Layout.fillHeight: true; toolbarTrailingInset: 270 }
        EditorInspectorView { editor: root.editor; Layout.preferredWidth: 270; Layout.fillHeight: true; visible: INSPECTOR }
    }
    id: root
}
)")
                            .replace("INSPECTOR", withInspector ? "true" : "false"));
    QQuickWindow* window = nullptr;
    if (withWindow) {
        if (engine.rootObjects().isEmpty())
            return 70;
        window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        window->setProperty("editor", QVariant::fromValue<QObject*>(&editor));
        // The preview plays only while the application is active.
        window->requestActivate();
    }

    // Set once the draft gets the thumbnail of the open under way.
    bool hasNewThumbnail = false;
    auto thumbnails = editor.draft.sink([&](const lumaveil::LumaveilDraft& draft) {
        if (draft.thumbnail)
            hasNewThumbnail = true;
    });
    std::vector<double> resident;
    for (int open = 1; open <= opens; ++open) {
        const platform::MediaAssetRef before = editor.currentAsset.value();
        hasNewThumbnail = false;
        editor.loadVideo(file);
        bool askedForThumbnail = false;
        const bool shown = benchframes::waitUntil(
            [&] {
                const platform::MediaAssetRef now = editor.currentAsset.value();
                if (!now || now == before || !editor.canBeginTrimming || !editor.videoEncoder.sourceAsset.isAnalyzed)
                    return false;
                if (!withInspector && !askedForThumbnail) {
                    askedForThumbnail = true;
                    tovrani::spawn(editor.generateThumbnails(3.0));
                }
                if (!hasNewThumbnail)
                    return false;
                if (!window)
                    return true;
                auto* render = findRenderItem(window->contentItem());
                return render && render->presentedFrameCount() > 0;
            },
            60000);
        if (!shown) {
            std::fprintf(stderr, "open %d: the clip was not shown\n", open);
            return 1;
        }
        // The work the open started off the main thread (key-frame checks, thumbnails) ends, and what it let
        // go of is deleted.
        QThreadPool::globalInstance()->waitForDone();
        benchframes::waitUntil([] { return false; }, 500);
        malloc_trim(0);
        resident.push_back(residentMiB());
        std::printf("open %2d: rss_mb=%.1f threads=%lld\n", open, resident.back(),
            static_cast<long long>(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()));
        std::fflush(stdout);
    }
    const double first = resident.front();
    const double last = resident.back();
    std::printf("rss_open1_mb=%.1f rss_open%d_mb=%.1f growth_mb=%.1f growth_per_open_mb=%.2f ratio_last_to_first=%.3f peak_rss_mb=%.1f\n", first,
        opens, last, last - first, (last - first) / double(opens - 1), last / first, double(benchframes::peakResidentKiB()) / 1024.0);
    return 0;
}
