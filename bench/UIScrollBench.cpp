// Scrolling cost of the interface library's pages, each against a plain peer in a child process of the
// same invocation. Frame times come from the window's frameSwapped; a frame is asked for at every step.
// The subject and the peer run in alternating order for a number of rounds (3) and the frame times of
// all rounds are pooled, so a change in the machine's load falls on both.
//   UIScrollBench hero [--seconds N] [--rounds R]
//     A Discover-like page (five 1600 × 900 artworks in the hero carousel, six shelves) scrolled up and
//     down for N seconds (5), against the same page with LUMAVEIL_DISCOVER_PERF_MODE=flatAtmosphere.
//     Targets: p95 ≤ 1.25 × the flat page's, no artwork blurred while scrolling.
//   UIScrollBench hero --child --grab page.png [--scroll Y]   saves the page settled at content offset Y
//     (0) instead (looking at what is drawn).
//   UIScrollBench grid [--seconds N] [--rounds R]
//     A CollectionGrid of 10,000 tiles flung down for N seconds (5) against a GridView of the same
//     delegates. Targets: live delegates ≤ 3 × the visible tiles, p95 ≤ 1.2 × the GridView's.

#include "LumaveilUI/Artwork/ArtworkBlur.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Nearest-rank percentile with no interpolation: the result is a value that occurs in the list.
// For 10 values and 0.95, ceil(9.5) = 10 gives index 9, the largest; for 5 values and 0.5,
// ceil(2.5) = 3 gives index 2. The list is taken by value because it is sorted here while callers
// keep theirs in order of arrival.
double percentile(std::vector<double> values, double fraction)
{
    // A run with no measured frame reports 0 instead of reading past the end.
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // The rank counts from 1, hence the minus 1. Fraction 0 has rank 0, and subtracting there
    // would wrap the unsigned value round and pick the last element instead of the first.
    const size_t index = std::min(values.size() - 1, size_t(std::ceil(fraction * double(values.size()))) - (fraction > 0 ? 1 : 0));
    return values[index];
}

// CPU time of the whole process (every thread, the software rasteriser's too), in milliseconds.
double processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Depth-first search that tests an item before its children and returns the first match, so with
// equal names the earlier one in tree order wins. It follows childItems, the visual tree, not
// QObject ownership.
QQuickItem* findItem(QQuickItem* from, const QString& name)
{
    if (!from)
        return nullptr;
    if (from->objectName() == name)
        return from;
    for (QQuickItem* child : from->childItems())
        if (QQuickItem* found = findItem(child, name))
            return found;
    return nullptr;
}

// Writes the images as files and returns their URLs, so the page loads them from disk as it would
// real artwork. The files vanish with dir, which has to outlive the page that shows them.
QStringList makeArtworks(const QTemporaryDir& dir, int count)
{
    QStringList urls;
    for (int i = 0; i < count; ++i) {
        QImage image(1600, 900, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient g(0, 0, 1600, 900);
        g.setColorAt(0, QColor::fromHsvF(i / double(count), 0.7, 0.9));
        // fromHsvF takes a hue from 0 to 1, so the sum is wrapped: for image 4 of 5, 0.8 + 0.4 =
        // 1.2 becomes 0.2.
        g.setColorAt(1, QColor::fromHsvF(std::fmod(i / double(count) + 0.4, 1.0), 0.8, 0.4));
        p.fillRect(image.rect(), g);
        p.setPen(Qt::NoPen);
        for (int k = 0; k < 8; ++k) {
            p.setBrush(QColor::fromHsvF(std::fmod(0.12 * k + 0.2 * i, 1.0), 0.5, 1.0, 0.6));
            p.drawEllipse(QPointF(120 + 190 * k, 250 + 110 * (k % 3)), 110, 110);
        }
        p.end();
        const QString path = dir.filePath(QStringLiteral("artwork-%1.png").arg(i));
        image.save(path);
        urls << QUrl::fromLocalFile(path).toString();
    }
    return urls;
}

// runChild fills artworkUrls at creation. The scroll view it then looks up, heroScrollView, is not
// named in this text, so that name has to come from inside the library's own items.
const char* heroPage = R"(
import QtQuick
import Lumaveil.UI
import Tovrani.Core
Window {
    id: win
    width: 1280; height: 800; visible: true
    property var artworkUrls: []
    AtmosphericHeroScrollView {
        objectName: "page"
        anchors.fill: parent
        title: "Discover"
        items: win.artworkUrls.map((url, i) => ({ id: "item" + i, url: url }))
        backgroundImage: item => item.url
        hero: Component {
            HeroCarouselView {
                objectName: "carousel"
                items: parent.heroContext.items
                rendersPageLayer: true
                page: Component { Image { source: parent.modelItem.url; fillMode: Image.PreserveAspectCrop; sourceSize.width: 1280 } }
                onScrollProgress: (position) => parent.heroContext.updateHeroPageProgress(position)
                onScrollEngagementChange: (engaged) => parent.heroContext.updateHeroScrollEngagement(engaged)
            }
        }
        content: Component {
            Column {
                width: parent.width
                topPadding: 24
                spacing: 28
                Repeater {
                    model: 6
                    Column {
                        required property int index
                        x: 40
                        spacing: 12
                        Text { text: "Shelf " + (index + 1); font.pixelSize: 20; font.weight: Font.Bold; color: Theme.labelColor }
                        Row {
                            spacing: 18
                            Repeater {
                                model: 6
                                Rectangle {
                                    required property int index
                                    width: 220; height: 132; radius: 14
                                    color: Qt.hsla(((index + 3) * 0.13) % 1, 0.45, 0.55, 1)
                                    Text { x: 12; y: 100; color: "white"; text: "Lumaveil " + (parent.index + 1) }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
)";

// The margins, spacing and proportions used by the GridView here (28, 10, 180 and 0.625) appear
// again as numbers in runChild's count of visible tiles. Change them together, or the
// live-to-visible ratio loses its meaning.
const char* gridPage = R"(
import QtQuick
import Lumaveil.UI
Window {
    id: win
    width: 1280; height: 800; visible: true
    property bool useGridView: false
    readonly property var tiles: Array.from({ length: 10000 }, (_, i) => ({ title: "Lumaveil " + (i + 1), hue: (i * 37 % 360) / 360 }))
    Component {
        id: tile
        Rectangle {
            radius: 10
            color: Qt.hsla(parent.modelItem.hue, 0.5, 0.5, 1)
            Text { x: 10; y: parent.height - 26; color: "white"; text: parent.parent ? parent.parent.modelItem.title : "" }
        }
    }
    CollectionGrid {
        objectName: "scroller"
        visible: !win.useGridView
        enabled: visible
        anchors.fill: parent
        layout: 1
        minItemWidth: 180
        items: win.useGridView ? [] : win.tiles
        itemDelegate: tile
    }
    // The peer: the same delegates in cells of the grid's own size.
    Loader {
        anchors.fill: parent
        active: win.useGridView
        sourceComponent: GridView {
            objectName: "scroller"
            readonly property int columns: Math.max(1, Math.floor((width - 28 + 10) / (180 + 10)))
            readonly property real tileWidth: (width - 28 - (columns - 1) * 10) / columns
            cellWidth: tileWidth + 10
            cellHeight: tileWidth * 0.625 + 10
            leftMargin: 14
            model: win.tiles.length
            delegate: Loader {
                required property int index
                readonly property var modelItem: win.tiles[index]
                width: GridView.view.tileWidth
                height: GridView.view.tileWidth * 0.625
                sourceComponent: tile
            }
        }
    }
}
)";

// Tile delegates alive under the scroll view's content (both grids make each tile a Loader).
int liveDelegates(QQuickItem* scroller)
{
    QQuickItem* content = scroller->property("contentItem").value<QQuickItem*>();
    if (!content)
        return 0;
    int count = 0;
    // Only direct children of the content item count. The class name is searched for "Loader"
    // instead of compared, because QML appends a suffix to the class name of types it extends with
    // properties. Loaders without a size, or with y at 0 or above the top, are left out.
    for (QQuickItem* child : content->childItems())
        if (QByteArray(child->metaObject()->className()).contains("Loader") && child->width() > 0 && child->height() > 0 && child->y() > 0)
            ++count;
    return count;
}

// The measuring side, run in the child process. The order matters: create the page, let it settle,
// read its height, take the starting counters, and only then scroll. Each failure returns 1 before
// a RESULT line is printed, which runProcess turns into an empty object.
int runChild(QGuiApplication& app, const QString& scenario, double seconds)
{
    // Declared before the engine and so destroyed after it: the artwork files stay on disk as long
    // as anything in the page could still load them.
    QTemporaryDir dir;
    QQmlEngine engine;
    QQmlComponent component(&engine);
    const bool hero = scenario == QLatin1String("hero");
    component.setData(hero ? heroPage : gridPage, QUrl(QStringLiteral("qrc:/bench/UIScrollBench.qml")));
    if (component.isError()) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    QVariantMap initial;
    if (hero)
        initial.insert(QStringLiteral("artworkUrls"), makeArtworks(dir, 5));
    else
        initial.insert(QStringLiteral("useGridView"), qEnvironmentVariableIsSet("UISCROLLBENCH_GRIDVIEW"));
    // The initial values are in place before creation completes, so the page's bindings are first
    // evaluated with the artwork list or grid choice already set.
    QObject* root = component.createWithInitialProperties(initial);
    auto* window = qobject_cast<QQuickWindow*>(root);
    // The cast gives null both when creation failed and when the root is not a window, so one
    // check covers both.
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    // Let the page settle: the first two artworks blurred, the tiles laid out.
    const auto settle = [&app](int ms) {
        // Keeps the event loop turning for at least the given time, so loading, layout and
        // painting go on, which a plain sleep would prevent. The loop itself uses CPU time, one
        // reason the CPU counter is read only after settling.
        QElapsedTimer settling;
        settling.start();
        while (settling.elapsed() < ms)
            app.processEvents(QEventLoop::AllEvents, 50);
    };
    settle(3000);
    QQuickItem* scroller =
        hero ? findItem(window->contentItem(), QStringLiteral("heroScrollView")) : findItem(window->contentItem(), QStringLiteral("scroller"));
    if (!scroller) {
        std::fprintf(stderr, "no scroll view\n");
        return 1;
    }
    // --grab <file> [--scroll Y]: the settled page, to look at what the run draws.
    if (const qsizetype at = app.arguments().indexOf(QStringLiteral("--grab")); at > 0 && at + 1 < app.arguments().size()) {
        if (const qsizetype scroll = app.arguments().indexOf(QStringLiteral("--scroll")); scroll > 0 && scroll + 1 < app.arguments().size()) {
            // The position is used as given, not limited to the page's height. The further wait
            // lets the page redraw at the new offset before it is grabbed.
            scroller->setProperty("contentY", app.arguments().at(scroll + 1).toDouble());
            settle(500);
        }
        window->grabWindow().save(app.arguments().at(at + 1));
        return 0;
    }
    // Read after settling because the content height depends on the finished layout. A page
    // shorter than the viewport gives 0, not a negative range.
    const double maxY = std::max(0.0, scroller->property("contentHeight").toDouble() - scroller->height());

    std::vector<double> frameMs;
    QElapsedTimer frameClock;
    frameClock.start();
    // -1 means no frame seen yet. The first swap only sets the starting point: swaps at 10, 26 and
    // 43 ms yield two frame times, 16 and 17.
    qint64 lastFrame = -1;
    bool measuring = false;
    // With the threaded render loop the signal comes from the render thread. Having the window as
    // context makes Qt queue the call to the GUI thread, so frameMs needs no lock, and the time
    // taken is that of delivery there.
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        const qint64 now = frameClock.nsecsElapsed();
        if (measuring && lastFrame >= 0)
            frameMs.push_back(double(now - lastFrame) / 1e6);
        lastFrame = now;
    });

    // The counter keeps running, so the blur work done while settling is subtracted and only jobs
    // started during the scroll remain.
    const int jobsBefore = lumaveil::ArtworkBlurCache::jobsStarted();
    int mostLive = 0;
    measuring = true;
    const double cpuBefore = processCpuMs();
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer step;
    step.setInterval(16);
    QObject::connect(&step, &QTimer::timeout, window, [&] {
        // The position follows from elapsed time, not from the number of steps. A slow page
        // therefore jumps further per frame but covers the same path in the same time as a fast
        // one.
        const double t = double(elapsed.elapsed()) / 1000.0;
        // This test comes before the divisions by seconds below, so a duration of 0 ends at the
        // first tick without reaching them.
        if (t >= seconds) {
            step.stop();
            QCoreApplication::quit();
            return;
        }
        double y;
        if (hero) {
            // Down to the bottom and back up, twice.
            const double phase = std::fmod(t / seconds * 2, 1.0);
            // With 5 seconds each trip down and up takes 2.5: t = 0.625 gives phase 0.25 and half
            // of maxY, t = 1.25 gives phase 0.5 and the bottom, t = 1.875 is halfway up again.
            y = maxY * (phase < 0.5 ? phase * 2 : 2 - phase * 2);
        } else {
            // A fling: 4,000 points a second, slowing over the run.
            const double v0 = 4000;
            // The deceleration is chosen so that the speed has halved by the end. Over 5 seconds
            // it falls from 4000 to 2000, and the distance is 20000 - 5000 = 15000 points, unless
            // maxY stops it earlier.
            y = std::min(maxY, v0 * t - 0.5 * (v0 / (2 * seconds)) * t * t);
            mostLive = std::max(mostLive, liveDelegates(scroller));
        }
        scroller->setProperty("contentY", y);
        // Setting an unchanged contentY, as at the end of the content, would cause no repaint, and
        // the gap would then count as one long frame.
        window->update();
    });
    step.start();
    app.exec();
    measuring = false;
    const double cpuMs = processCpuMs() - cpuBefore;
    const int jobs = lumaveil::ArtworkBlurCache::jobsStarted() - jobsBefore;

    QJsonArray frames;
    for (double ms : frameMs)
        frames.append(ms);
    // The raw frame times go along with the percentiles because percentiles of separate rounds
    // cannot be combined; the parent computes them anew from the pooled times.
    QJsonObject result{{"p50", percentile(frameMs, 0.5)}, {"p95", percentile(frameMs, 0.95)}, {"frames", double(frameMs.size())}, {"blurJobs", jobs},
        {"cpuPerFrame", cpuMs / std::max<size_t>(1, frameMs.size())}, {"live", mostLive}, {"frameTimes", frames}};
    if (!hero) {
        // Visible tiles: the rows the viewport can show at once (one partly cut off at each edge) × columns.
        const double width = scroller->width() - 28;
        // At 1280 × 800 the width is 1252, giving 1262 / 190 = 6 columns and tiles about 125.2
        // high. Then 800 / 135.2 rounds up to 6 rows, plus one is 7, so 42 tiles are visible.
        const int columns = std::max(1, int(std::floor((width + 10) / (180 + 10))));
        const double tileHeight = (width - (columns - 1) * 10) / columns * 0.625;
        const int rows = int(std::ceil(scroller->height() / (tileHeight + 10))) + 1;
        result.insert("visible", columns * rows);
    }
    // Compact JSON holds no line breaks, which matters because runProcess reads the output line by
    // line and takes the first one with this prefix.
    std::printf("RESULT %s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
    // Deleted while the engine still exists. This also ends the connections whose lambdas refer to
    // local variables of this function.
    delete root;
    return 0;
}

QJsonObject runProcess(const QString& program, const QStringList& arguments, const std::function<void(QProcessEnvironment&)>& setUp)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both switches are cleared first, so one set in the caller's shell cannot turn the subject
    // into its own peer; setUp then adds what this run needs.
    environment.remove(QStringLiteral("LUMAVEIL_DISCOVER_PERF_MODE"));
    environment.remove(QStringLiteral("UISCROLLBENCH_GRIDVIEW"));
    setUp(environment);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The parent's own arguments are passed on, so the child sees the same scenario and seconds.
    // Without --child it would start children of its own.
    child.start(program, QStringList{QStringLiteral("--child")} + arguments);
    // The limit covers start-up, settling and scrolling together, so --seconds has to stay well
    // below 180. The outcome is judged by the RESULT line alone.
    child.waitForFinished(180000);
    for (const QByteArray& line : child.readAllStandardOutput().split('\n'))
        if (line.startsWith("RESULT "))
            return QJsonDocument::fromJson(line.mid(7)).object();
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    double seconds = 5;
    for (int i = 0; i + 1 < arguments.size(); ++i)
        if (arguments[i] == QLatin1String("--seconds"))
            seconds = arguments[i + 1].toDouble();
    // Any command line without the word grid runs the hero scenario, also one with no scenario at
    // all.
    const QString scenario = arguments.contains(QStringLiteral("grid")) ? QStringLiteral("grid") : QStringLiteral("hero");
    if (arguments.contains(QStringLiteral("--child")))
        return runChild(app, scenario, seconds);

    int rounds = 3;
    // A value that is not a number reads as 0 and is raised to 1, so at least one round is run.
    for (int i = 0; i + 1 < arguments.size(); ++i)
        if (arguments[i] == QLatin1String("--rounds"))
            rounds = std::max(1, arguments[i + 1].toInt());

    const bool hero = scenario == QLatin1String("hero");
    const auto runSubject = [&] { return runProcess(app.applicationFilePath(), arguments, [](QProcessEnvironment&) {}); };
    const auto runPeer = [&] {
        return runProcess(app.applicationFilePath(), arguments, [hero](QProcessEnvironment& e) {
            if (hero)
                e.insert(QStringLiteral("LUMAVEIL_DISCOVER_PERF_MODE"), QStringLiteral("flatAtmosphere"));
            else
                e.insert(QStringLiteral("UISCROLLBENCH_GRIDVIEW"), QStringLiteral("1"));
        });
    };
    // Pooled over the rounds: frame times, frames, CPU time, blur jobs and the most live delegates.
    struct Pool {
        std::vector<double> frameMs;
        double cpuMs = 0;
        int blurJobs = 0;
        int live = 0;
        int visible = 0;
        void add(const QJsonObject& r)
        {
            for (const QJsonValue& v : r["frameTimes"].toArray())
                frameMs.push_back(v.toDouble());
            // Turns the average back into a total so that rounds weigh by their frames: 300 frames
            // at 4 ms and 100 at 8 ms make 2000 ms over 400 frames, which is 5 ms per frame, not
            // 6.
            cpuMs += r["cpuPerFrame"].toDouble() * r["frames"].toDouble();
            blurJobs += r["blurJobs"].toInt();
            // The worst round counts here, while blur jobs add up over the rounds.
            live = std::max(live, r["live"].toInt());
            visible = std::max(visible, r["visible"].toInt());
        }
        // Uses the same keys as a child's result, so the printing below treats both alike.
        QJsonObject summary() const
        {
            return {{"p50", percentile(frameMs, 0.5)}, {"p95", percentile(frameMs, 0.95)}, {"frames", double(frameMs.size())},
                {"cpuPerFrame", cpuMs / std::max<size_t>(1, frameMs.size())}};
        }
    } subjectPool, peerPool;
    for (int round = 0; round < rounds; ++round) {
        // Alternate which runs first, so a drift in load does not favour either.
        QJsonObject subject, peer;
        if (round % 2 == 0) {
            subject = runSubject();
            peer = runPeer();
        } else {
            peer = runPeer();
            subject = runSubject();
        }
        // One failed child ends the whole benchmark with code 1, which keeps it apart from a
        // missed target, code 2.
        if (subject.isEmpty() || peer.isEmpty()) {
            std::fprintf(stderr, "UIScrollBench: a run failed\n");
            return 1;
        }
        // The ratio of a single round is only printed; the verdict comes from the pooled times.
        std::printf("round %d: p95 %6.2f / %6.2f ms = %.2f  (frames %3.0f / %3.0f, CPU %5.2f / %5.2f ms per frame)\n", round + 1,
            subject["p95"].toDouble(), peer["p95"].toDouble(), subject["p95"].toDouble() / std::max(1e-9, peer["p95"].toDouble()),
            subject["frames"].toDouble(), peer["frames"].toDouble(), subject["cpuPerFrame"].toDouble(), peer["cpuPerFrame"].toDouble());
        std::fflush(stdout);
        subjectPool.add(subject);
        peerPool.add(peer);
    }
    const QJsonObject subject = subjectPool.summary(), peer = peerPool.summary();
    const auto line = [](const char* name, const QJsonObject& r) {
        std::printf("%-28s frames %5.0f  p50 %6.2f ms  p95 %6.2f ms  CPU %6.2f ms per frame\n", name, r["frames"].toDouble(), r["p50"].toDouble(),
            r["p95"].toDouble(), r["cpuPerFrame"].toDouble());
    };
    // The lower bound keeps the division finite when the peer's p95 is 0.
    const double ratio = subject["p95"].toDouble() / std::max(1e-9, peer["p95"].toDouble());
    if (hero) {
        line("atmospheric hero page", subject);
        line("flatAtmosphere", peer);
        std::printf("p95 ratio %.2f (target <= 1.25); blur jobs started while scrolling: %d (target 0)\n", ratio, subjectPool.blurJobs);
        // Only the subject's blur jobs are judged, and a single one in any round misses the
        // target.
        return ratio <= 1.25 && subjectPool.blurJobs == 0 ? 0 : 2;
    }
    line("CollectionGrid, 10,000 tiles", subject);
    line("GridView, same delegates", peer);
    const int live = subjectPool.live, visible = subjectPool.visible;
    std::printf("p95 ratio %.2f (target <= 1.2); live delegates at most %d for %d visible tiles: %.2f× (target <= 3)\n", ratio, live, visible,
        double(live) / std::max(1, visible));
    // With 42 visible tiles, up to 126 live delegates pass.
    return ratio <= 1.2 && live <= 3 * visible ? 0 : 2;
}
