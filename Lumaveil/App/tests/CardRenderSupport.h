#pragma once
// Render tests of pages with catalog cards: every card shows the bundled default lumaveil's picture, a
// grab waits for the pictures it shows, and LUMAVEIL_RENDER_OUTPUT=<dir> keeps the grabs.
#include "Lumaveil/App/CatalogCards/LumaveilCardSurface.h"
#include "Testing/QuickTest.h"

#include <QDir>
#include <QQuickItem>
#include <QTest>

namespace lumaveil::rendertest {

// Installs a card picture source that serves the bundled default's large thumbnail for every card.
struct BundledCardThumbnails {
    BundledCardThumbnails()
    {
        const QString folder = QStringLiteral(LUMAVEIL_BUILD_DIR "/share/lumaveil/petals");
        const QStringList found = QDir(folder).entryList({QStringLiteral("*-large.heic")}, QDir::Files);
        const QString path = found.isEmpty() ? QString() : QDir(folder).filePath(found.first());
        CardThumbnailSource source;
        source.cached = [path](const QString&) -> std::optional<CatalogThumbnail> {
            if (path.isEmpty())
                return std::nullopt;
            return CatalogThumbnail{path, {}};
        };
        source.load = [](QString) -> tovrani::Task<std::optional<CatalogThumbnail>> { co_return std::nullopt; };
        LumaveilCardSurface::setDefaultSource(source);
    }
    ~BundledCardThumbnails() { LumaveilCardSurface::setDefaultSource({}); }
    BundledCardThumbnails(const BundledCardThumbnails&) = delete;
    BundledCardThumbnails& operator=(const BundledCardThumbnails&) = delete;
};

inline void collectNamed(QQuickItem* item, const QString& objectName, QList<QQuickItem*>& found)
{
    if (!item)
        return;
    if (item->objectName() == objectName)
        found.append(item);
    for (QQuickItem* child : item->childItems())
        collectNamed(child, objectName, found);
}

// Whether the window shows at least one card picture and every one it shows has loaded and faded in.
inline bool shownCardPicturesReady(const tovrani::QuickHarness& harness)
{
    QList<QQuickItem*> pictures;
    collectNamed(harness.window() ? harness.window()->contentItem() : nullptr, QStringLiteral("catalogCardImage"), pictures);
    int shown = 0;
    for (QQuickItem* picture : pictures) {
        // The picture itself stays transparent until it has loaded: judge its card.
        if (!tovrani::QuickHarness::isShown(picture->parentItem()))
            continue;
        ++shown;
        if (picture->property("status").toInt() != 1 || picture->opacity() < 1)
            return false;
    }
    return shown > 0;
}

// Waits (up to `timeoutMs`) for the shown card pictures and a frame drawn after them; false on time-out.
inline bool waitForShownCardPictures(tovrani::QuickHarness& harness, int timeoutMs = 20000)
{
    return QTest::qWaitFor([&] { return shownCardPicturesReady(harness); }, timeoutMs) && harness.waitForFrame();
}

// Saves the window's contents as `name` in LUMAVEIL_RENDER_OUTPUT, when that is set.
inline void saveGrab(tovrani::QuickHarness& harness, const QString& name)
{
    const QString folder = qEnvironmentVariable("LUMAVEIL_RENDER_OUTPUT");
    if (!folder.isEmpty())
        harness.grab().save(QDir(folder).filePath(name));
}

} // namespace lumaveil::rendertest
