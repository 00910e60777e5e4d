// The publish form on the application's real window: its category list is drawn in the window's scheme,
// light and dark and across a scheme change while it is open, with every title readable on its row.
#include "AppFlowSupport.h"
#include "ContrastSupport.h"

#include "Lumaveil/App/Services/AppServices.h"
#include "Testing/QuickTest.h"
#include "TovraniCore/Theme/Theme.h"
#include "Testing/WindowGrabs.h"
#include "Testing/WindowManagerTest.h"

#include <QDir>
#include <QFontInfo>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace lumaveil;
using contrast::Ink;
using contrast::inkOf;
using tovrani::QuickHarness;

namespace {

// Adds to the application fixture a way to find the text inside a list row, whose own object name
// belongs to the row and not to its title.
struct PublishFormWindow : appflow::AppFlow {
    // The first shown text item below `root`.
    static QQuickItem* shownText(QQuickItem* root)
    {
        // Accepts null, so a row that was not found gives null back. A hidden item ends the search
        // for its whole subtree, which keeps texts inside invisible parents out.
        if (!root || !QuickHarness::isShown(root))
            return nullptr;
        // Compared by class name because QQuickText is not part of Qt's public headers; types
        // derived from it match too.
        if (root->inherits("QQuickText"))
            return root;
        // Depth first in child order: the first branch with a shown text wins, even if a later
        // sibling has one nearer the root.
        for (QQuickItem* child : root->childItems())
            if (QQuickItem* found = shownText(child))
                return found;
        return nullptr;
    }
};

TEST_F(PublishFormWindow, TheCategoryListIsInTheWindowsSchemeAndEveryTitleReadsWell)
{
    constexpr double minimumTextContrast = 4.5;
    const QString grabFolder = QStringLiteral(LUMAVEIL_BUILD_DIR "/tests/grabs/publish-form");
    // A fatal failure inside launch() returns from launch() alone; the wrapper stops the test
    // here, before the window is used.
    ASSERT_NO_FATAL_FAILURE(launch());
    Lumaveil row;
    row.identifier = QStringLiteral("PUBLISH1");
    row.title = QStringLiteral("Northern Lights");
    row.categoryIdentifier = QStringLiteral("sci-fi");
    row.tags = QStringLiteral("aurora,night");
    // The rows to be judged: the one for no category, the row's own choice "sci-fi", and others
    // around it. The last, "other", also serves below as the sign that the list is open or closed.
    const QStringList rowNames = {QStringLiteral("communityCategoryNone"), QStringLiteral("communityCategory_abstract"),
        QStringLiteral("communityCategory_movies-tv"), QStringLiteral("communityCategory_sci-fi"), QStringLiteral("communityCategory_other")};

    for (const contrast::SchemeCase& c : contrast::schemeCases) {
        SCOPED_TRACE(c.name);
        for (const QSize size : {QSize(1280, 800), QSize(980, 612)}) {
            SCOPED_TRACE(size.width());
            // Forced before the form is opened, so that the form comes up in the starting scheme
            // and any change happens later, on the open list.
            tovrani::Theme::shared()->setForcedDark(c.darkWhenOpened);
            window->resize(size);
            // A resize takes effect through the event loop, so the size is awaited before the form
            // is laid out in it.
            ASSERT_TRUE(QTest::qWaitFor([&] { return window->size() == size; }, 5000));
            services->router().setPublishLumaveil(row);
            QQuickItem* face = waitForShown(QStringLiteral("communityCategoryButton"));
            ASSERT_NE(face, nullptr) << "the publish form did not open";
            // The menu's face shows the chosen category in the form's scheme.
            Ink faceTitle;
            // Grabs again on each attempt, because an early picture may not show the form's final
            // colours yet. The ink is kept outside the lambda so that a failure can describe the
            // last one measured.
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    faceTitle = inkOf(item(QStringLiteral("communityCategoryTitle")), window->grabWindow());
                    return faceTitle.isDarkGround() == c.darkWhenOpened && faceTitle.contrast >= minimumTextContrast;
                },
                5000))
                << "the menu's face: " << faceTitle.describe();
            click(face);
            ASSERT_NE(waitForShown(QStringLiteral("communityCategory_other"), 10000), nullptr) << "the category list did not open";
            // Switches the scheme while the list is open; cases without a second scheme leave it
            // alone.
            if (c.darkAfterwards)
                tovrani::Theme::shared()->setForcedDark(*c.darkAfterwards);
            // The scheme to be expected from here on. Opened light and then switched to dark gives
            // dark; opened light with no switch falls back to light.
            const bool dark = c.darkAfterwards.value_or(c.darkWhenOpened);

            // Every row's ground is in the scheme shown now and its title stands out from it, the row
            // under the keyboard's highlight as well.
            QTest::keyClick(window, Qt::Key_Down);
            QImage grab;
            QStringList faults;
            // All rows of one attempt are read from the same picture. The fault list is emptied at
            // the start of each attempt; otherwise a fault seen once would stay and the wait could
            // never succeed.
            const bool readable = QTest::qWaitFor(
                [&] {
                    grab = window->grabWindow();
                    faults.clear();
                    for (const QString& name : rowNames) {
                        const Ink ink = inkOf(shownText(item(name)), grab);
                        if (ink.isDarkGround() != dark || ink.contrast < minimumTextContrast)
                            faults << name + QStringLiteral(": ") + QString::fromStdString(ink.describe());
                    }
                    return faults.isEmpty();
                },
                5000);
            // Saves the last picture judged, whether or not the rows were readable, so a failure
            // can be looked at.
            tovrani::grabs::save(grab, QStringLiteral("%1/categories-%2-%3.png").arg(grabFolder, QString::fromLatin1(c.name)).arg(size.width()));
            EXPECT_TRUE(readable) << faults.join(QStringLiteral("; ")).toStdString();

            // The list is closed before the form, and its row "other" must no longer show before
            // the route is cleared.
            QTest::keyClick(window, Qt::Key_Escape);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !QuickHarness::isShown(item(QStringLiteral("communityCategory_other"))); }, 5000))
                << "Escape left the list open";
            services->router().setPublishLumaveil(std::nullopt);
            // Waits for the button to be gone, not merely hidden. If the old form lingered, the
            // next pass could find its button and click on a form that is going away.
            ASSERT_TRUE(QTest::qWaitFor([&] { return item(QStringLiteral("communityCategoryButton")) == nullptr; }, 5000));
        }
    }
    // The theme object is shared by the whole process, so the forced scheme is lifted for the
    // tests that follow.
    tovrani::Theme::shared()->setForcedDark(std::nullopt);
}

// The category's face reads like the fields under it, in both looks at both sizes, with nothing chosen
// and with a choice: the same size of text, and its arrows inside its frame.
TEST_F(PublishFormWindow, TheCategoryFaceHasTheFieldsTextAndItsArrowsInside)
{
    const QString grabFolder = QStringLiteral(LUMAVEIL_BUILD_DIR "/tests/grabs/publish-form");
    ASSERT_NO_FATAL_FAILURE(launch());
    // QFontInfo gives the size of the font in use in pixels, also where the font was set in points
    // and QFont::pixelSize() would be -1.
    const auto pixelSize = [](QQuickItem* text) { return QFontInfo(text->property("font").value<QFont>()).pixelSize(); };
    // Maps to scene coordinates, so that items with different parents can be compared with each
    // other.
    const auto box = [](QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
    for (const bool dark : {false, true}) {
        for (const QSize size : {QSize(1280, 800), QSize(980, 612)}) {
            // The empty text stands for no choice and is stored as an empty category, not as an
            // absent one. With two looks and two sizes this makes eight passes.
            for (const char* category : {"", "movies-tv"}) {
                SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(dark ? "dark" : "light").arg(size.width()).arg(category).toStdString());
                tovrani::Theme::shared()->setForcedDark(dark);
                window->resize(size);
                ASSERT_TRUE(QTest::qWaitFor([&] { return window->size() == size; }, 5000));
                Lumaveil row;
                row.identifier = QStringLiteral("PUBLISH1");
                row.title = QStringLiteral("Northern Lights");
                row.categoryIdentifier = QString::fromLatin1(category);
                services->router().setPublishLumaveil(row);
                QQuickItem* face = waitForShown(QStringLiteral("communityCategoryButton"));
                ASSERT_NE(face, nullptr) << "the publish form did not open";
                QQuickItem* title = item(QStringLiteral("communityCategoryTitle"));
                QQuickItem* arrows = item(QStringLiteral("communityCategoryChevron"));
                QQuickItem* tags = item(QStringLiteral("communityTagsField"));
                // Checked together before the lambdas above read through the pointers.
                ASSERT_TRUE(title && arrows && tags);
                EXPECT_EQ(pixelSize(title), pixelSize(tags));
                // Once laid out: the arrows lie inside the face.
                EXPECT_TRUE(QTest::qWaitFor([&] { return box(face).contains(box(arrows)) && arrows->width() > 0; }, 5000))
                    << "the arrows at " << box(arrows).x() << "," << box(arrows).y() << " outside the face " << box(face).x() << "," << box(face).y()
                    << " " << box(face).width() << "x" << box(face).height();
                // Read once the wait above has seen the final layout. The title may touch the
                // arrows but not run under them: ending at 300 with the arrows starting at 300
                // passes, ending at 301 fails.
                EXPECT_LE(box(title).right(), box(arrows).left());
                // The empty category is written as "none", so a pass gives a name such as
                // category-face-dark-1280-none.png and no two passes share a file.
                tovrani::grabs::save(window->grabWindow(), QStringLiteral("%1/category-face-%2-%3-%4.png")
                                                               .arg(grabFolder, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                                               .arg(size.width())
                                                               .arg(*category ? QString::fromLatin1(category) : QStringLiteral("none")));
                services->router().setPublishLumaveil(std::nullopt);
                ASSERT_TRUE(QTest::qWaitFor([&] { return item(QStringLiteral("communityCategoryButton")) == nullptr; }, 5000));
            }
        }
    }
    tovrani::Theme::shared()->setForcedDark(std::nullopt);
}

} // namespace

namespace {

// The shown texts below `root` that are cut short.
void collectTruncated(QQuickItem* root, QStringList& cut)
{
    // A hidden parent hides its texts too, so the whole branch is passed over.
    if (!QuickHarness::isShown(root))
        return;
    // Text sets "truncated" when eliding or a line limit has cut it. The walk goes on into the
    // children afterwards and gathers all such texts instead of stopping at the first.
    if (root->inherits("QQuickText") && root->property("truncated").toBool())
        cut << root->property("text").toString();
    for (QQuickItem* child : root->childItems())
        collectTruncated(child, cut);
}

} // namespace

// Under a window manager at the smallest size and a large one: the description's placeholder shows
// whole in the field's two lines.
TEST_F(PublishFormWindow, TheDescriptionsPlaceholderShowsWhole)
{
    // Stands before launch(), so that the window comes up with the manager already there.
    START_WINDOW_MANAGER_OR_SKIP(manager);
    ASSERT_NO_FATAL_FAILURE(launch());
    // No description is set, which leaves the field empty and its placeholder in view.
    Lumaveil row;
    row.identifier = QStringLiteral("PUBLISH1");
    row.title = QStringLiteral("Northern Lights");
    for (const QSize size : {QSize(980, 612), QSize(1280, 800)}) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        // Waits on the content item and not on the window's own size, because the form is laid out
        // inside the content item.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->contentItem()->size() == QSizeF(size); }, 5000));
        services->router().setPublishLumaveil(row);
        QQuickItem* field = waitForShown(QStringLiteral("communityDescriptionField"));
        ASSERT_NE(field, nullptr) << "the publish form did not open";
        // Laid out at this width.
        grab(QStringLiteral("publish-description-%1").arg(size.width()));
        // Made anew for each size, since collectTruncated() appends to what it is given.
        QStringList cut;
        collectTruncated(field, cut);
        EXPECT_TRUE(cut.isEmpty()) << "cut short: " << cut.join(QStringLiteral(", ")).toStdString();
        // Needed beside the check above: hidden texts are not collected, so an empty list would
        // also result if the placeholder did not show at all.
        QQuickItem* placeholder = waitForShown(QStringLiteral("communityDescriptionPlaceholder"), 5000);
        ASSERT_NE(placeholder, nullptr) << "no placeholder shows";
        // Both rectangles are taken in scene coordinates; a placeholder that fills the field
        // exactly still counts as inside.
        const QRectF frame = field->mapRectToScene(QRectF(0, 0, field->width(), field->height()));
        EXPECT_TRUE(frame.contains(placeholder->mapRectToScene(QRectF(0, 0, placeholder->width(), placeholder->height()))))
            << "the placeholder runs out of the field";
        services->router().setPublishLumaveil(std::nullopt);
        // The form has to be gone before the next size, or the next pass could measure a field
        // laid out for this one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return item(QStringLiteral("communityDescriptionField")) == nullptr; }, 5000));
    }
}
