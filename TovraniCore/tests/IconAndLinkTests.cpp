/*
 * Checks that icon names used in the source tree resolve to files in the build's icon directory,
 * and that links and reveal requests go only where they are allowed. Two scanners read the QML and
 * C++ sources with regular expressions and return sets of names, which the first test looks up in
 * a registry built on that directory. A drawing test then renders one icon and counts dark pixels.
 * The link tests pass the opener a handler that records URLs and a D-Bus connection that was never
 * opened, so nothing reaches a browser or file manager.
 */
#include "TovraniCore/Icons/IconRegistry.h"
#include "TovraniCore/Links/LinkOpener.h"

#include "Testing/QuickTest.h"

#include <QDBusConnection>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

using namespace tovrani;

namespace {

QString buildIconDirectory()
{
    // The macro must expand to a string literal, because it is joined to the path at compile time.
    return QStringLiteral(LUMAVEIL_BUILD_DIR "/share/lumaveil/icons");
}

// Every symbol name the tree's QML names: `systemName: "…"`, `Icon { … name: "…" }` and
// `IconRegistry.url("…")`.
std::set<QString> symbolNamesInQml()
{
    // In the second pattern `[^{}]*?` stops at any brace, so `name` is found only before a nested
    // object or block. `\bname` does not match inside `objectName`, so `Icon { objectName: "icon";
    // name: "play.fill" }` yields only `play.fill`.
    static const QRegularExpression patterns[] = {
        QRegularExpression(QStringLiteral("\\bsystemName\\s*:\\s*\"([^\"]+)\"")),
        QRegularExpression(QStringLiteral("\\bIcon\\s*\\{[^{}]*?\\bname\\s*:\\s*\"([^\"]+)\"")),
        QRegularExpression(QStringLiteral("IconRegistry\\.url\\(\\s*\"([^\"]+)\"")),
    };
    std::set<QString> names;
    const QString root = QStringLiteral(LUMAVEIL_SOURCE_DIR);
    QDirIterator files(root, {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString relative = QDir(root).relativeFilePath(path);
        // Build trees and hidden directories are skipped by the start of the path relative to the
        // root, so `build-debug/…` is left out as well. Copies of QML files there could otherwise
        // demand names the sources no longer use.
        if (relative.startsWith(QLatin1String("build")) || relative.startsWith(QLatin1Char('.')))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (const QRegularExpression& pattern : patterns) {
            for (auto it = pattern.globalMatch(text); it.hasNext();)
                names.insert(it.next().captured(1));
        }
    }
    return names;
}

// Symbol names that C++ hands to QML: the strings returned by functions named …symbol(…).
std::set<QString> symbolNamesFromCpp()
{
    // A body ends at the first closing brace in column zero. Indented braces of a `switch` or `if`
    // inside the function therefore do not cut it short, and the lazy match keeps two functions
    // from being merged.
    static const QRegularExpression function(
        QStringLiteral("QString\\s+[\\w:]*[sS]ymbol\\s*\\([^)]*\\)\\s*(?:const\\s*)?\\{(.*?)\\n\\}"), QRegularExpression::DotMatchesEverythingOption);
    // Accepts only lower-case letters and digits in parts joined by single dots: `"play.fill"` is
    // taken, while `""` and `"Play.Fill"` are not.
    static const QRegularExpression literal(QStringLiteral("\"([a-z0-9]+(?:\\.[a-z0-9]+)*)\""));
    std::set<QString> names;
    const QString root = QStringLiteral(LUMAVEIL_SOURCE_DIR);
    QDirIterator files(root, {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString relative = QDir(root).relativeFilePath(path);
        if (relative.startsWith(QLatin1String("build")) || relative.startsWith(QLatin1Char('.')) || relative.contains(QLatin1String("/tests/")))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        // Two passes are needed: the outer one isolates each function body, and the inner one
        // collects every literal in it, so a function choosing between several symbols contributes
        // all of them.
        for (auto body = function.globalMatch(text); body.hasNext();) {
            const QString code = body.next().captured(1);
            for (auto it = literal.globalMatch(code); it.hasNext();)
                names.insert(it.next().captured(1));
        }
    }
    return names;
}

} // namespace

TEST(IconRegistryTest, EveryIconNameTheQmlUsesResolves)
{
    IconRegistry registry(buildIconDirectory());
    // Stops at once when the directory holds no icons; otherwise each name below would fail
    // separately and hide the real cause.
    ASSERT_FALSE(registry.names().isEmpty());
    for (const QString& name : symbolNamesInQml())
        EXPECT_TRUE(registry.contains(name)) << "no icon for \"" << name.toStdString() << "\"";
    for (const QString& name : symbolNamesFromCpp())
        EXPECT_TRUE(registry.contains(name)) << "no icon for the symbol \"" << name.toStdString() << "\" (C++)";
}

TEST(IconRegistryTest, NamesResolveToTheirFileOrTheirTwinAndNeverToAPath)
{
    IconRegistry registry(buildIconDirectory());
    EXPECT_EQ(registry.url(QStringLiteral("chevron.left")).toLocalFile(), buildIconDirectory() + QStringLiteral("/chevron.left.svg"));
    // "backward" falls back to "backward.fill"; "star.fill" (absent) to its plain twin only when that is absent too.
    EXPECT_TRUE(registry.url(QStringLiteral("backward")).toLocalFile().endsWith(QLatin1String("backward.fill.svg")));
    EXPECT_TRUE(registry.url(QStringLiteral("star.fill")).toLocalFile().endsWith(QLatin1String("star.fill.svg")));
    // `../icons/play.fill` would lead back to a real file if it were simply appended to the
    // directory, so checking that the file exists is not enough to refuse it. `Play.Fill` shows
    // that case matters.
    for (const char* bad : {"no.such.symbol", "../icons/play.fill", "/etc/passwd", "", "Play.Fill"})
        EXPECT_TRUE(registry.url(QString::fromLatin1(bad)).isEmpty()) << bad;
}

TEST(IconRegistryTest, QmlIconDrawsTheSymbol)
{
    QuickHarness harness;
    IconRegistry* registry = IconRegistry::shared();
    ASSERT_TRUE(registry->contains(QStringLiteral("play.fill"))) << registry->directory().toStdString();
    QObject* root = harness.loadData(R"(
import QtQuick
import Tovrani.Core
Rectangle {
    color: "white"
    Icon { objectName: "icon"; name: "play.fill"; size: 64; color: "black" }
}
)",
        {}, {64, 64});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    const QImage image = harness.grab();
    // Black on white gives grey values near 0 and 255, so the limit of 100 counts well-covered
    // pixels and leaves out pale antialiased edges. More than 409 (4096 / 10, cut to an integer)
    // must be dark, which a blank image cannot reach.
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
    EXPECT_GT(dark, 64 * 64 / 10) << "the symbol was not drawn";
}

TEST(LinkOpenerTest, OnlyHttpsLeavesAndOurOwnSchemeStaysInside)
{
    QList<QUrl> opened;
    LinkOpener opener(QDBusConnection(QStringLiteral("none")), [&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    QSignalSpy inside(&opener, &LinkOpener::internalLinkRequested);
    EXPECT_TRUE(opener.open(QUrl(QStringLiteral("https://example.com/a?b=c"))));
    EXPECT_TRUE(opener.open(QUrl(QStringLiteral("lumaveil://wallpaper/123"))));
    struct Refused {
        const char* url;
    };
    // `https:relative` has the right scheme but no host, and `HTTPS//missing-colon` parses as a
    // relative path without a scheme. Comparing the start of the text or the scheme alone would
    // not refuse both.
    for (const char* url :
        {"http://example.com", "file:///etc/passwd", "javascript:alert(1)", "https:relative", "smb://host/share", "", "HTTPS//missing-colon"})
        EXPECT_FALSE(opener.open(QUrl(QString::fromLatin1(url)))) << url;
    // Comparing the whole list also proves that the `lumaveil` link never reached the handler,
    // although `open` returned true for it.
    EXPECT_EQ(opened, QList<QUrl>({QUrl(QStringLiteral("https://example.com/a?b=c"))}));
    ASSERT_EQ(inside.count(), 1);
    EXPECT_EQ(inside.at(0).at(0).toUrl(), QUrl(QStringLiteral("lumaveil://wallpaper/123")));
}

TEST(LinkOpenerTest, RevealWithoutFileManagerOpensTheFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("clip.mov"));
    // The file must exist, since a local path that does not is refused just below; its content
    // does not matter.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QList<QUrl> opened;
    // A bus without a file manager: the call fails and the folder opens instead.
    LinkOpener opener(QDBusConnection(QStringLiteral("none")), [&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    QSignalSpy finished(&opener, &LinkOpener::revealFinished);
    EXPECT_FALSE(opener.revealInFolder(QUrl(QStringLiteral("https://example.com/clip.mov"))));
    EXPECT_FALSE(opener.revealInFolder(QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing")))));
    ASSERT_TRUE(opener.revealInFolder(QUrl::fromLocalFile(path)));
    // The signal may already have been emitted inside `revealInFolder`, and `wait` sees only later
    // emissions, so the count is tested first.
    ASSERT_TRUE(finished.count() == 1 || finished.wait(5000));
    EXPECT_FALSE(finished.at(0).at(1).toBool());
    // The folder is opened, not the file, and the two refused calls have added nothing to the
    // list.
    EXPECT_EQ(opened, QList<QUrl>({QUrl::fromLocalFile(dir.path())}));
}
