#include "Testing/GTestWaits.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Testing/QuickTest.h"
#include "TovraniCore/Theme/Theme.h"
#include "TovraniFoundation/Bundle.h"
#include "TovraniProduct/About/AboutWindowController.h"
#include "TovraniProduct/About/Markdown.h"

#include <QFile>
#include <QQuickItem>
#include <QTemporaryDir>

#include <QTest>

#include <gtest/gtest.h>

using namespace tovrani;

namespace {

class AboutWindowTest : public ::testing::Test {
protected:
    QTemporaryDir settingsDir;
    QTemporaryDir resources;
    platform::UserDefaults defaults{QStringLiteral("com.tovrani.Lumaveil"), settingsDir.path()};
    QuickHarness harness;
    AboutWindowController* controller = AboutWindowController::shared();

    void SetUp() override
    {
        useBundle(QStringLiteral("1.2"), QStringLiteral("34"));
        defaults.setValue(QStringLiteral("TovraniKit.websiteURL"), QStringLiteral("https://example.org"));
        defaults.setValue(QStringLiteral("TovraniKit.makerName"), QStringLiteral("Example Maker"));
        defaults.setValue(QStringLiteral("TovraniKit.developerName"), QStringLiteral("Ada"));
        controller->setDefaults(&defaults);
        controller->setEngine(&harness.engine());
    }
    void TearDown() override
    {
        if (controller->window())
            controller->window()->close();
        controller->setDefaults(nullptr);
        Bundle::setMainForTesting(std::nullopt);
    }
    void useBundle(std::optional<QString> version, std::optional<QString> build)
    {
        QVariantMap info{{QStringLiteral("CFBundleName"), QStringLiteral("Lumaveil")}};
        if (version)
            info.insert(QStringLiteral("CFBundleShortVersionString"), *version);
        if (build)
            info.insert(QStringLiteral("CFBundleVersion"), *build);
        Bundle bundle(QStringLiteral("com.tovrani.Lumaveil"), info);
        bundle.setResourceDirectory(resources.path());
        Bundle::setMainForTesting(bundle);
    }
    void writeAcknowledgements(const QByteArray& text)
    {
        QFile file(resources.filePath(QStringLiteral("Acknowledgements.md")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QQuickItem* find(const QString& name) const
    {
        return controller->window() ? QuickHarness::findItem(controller->window()->contentItem(), name) : nullptr;
    }
    bool shown(const QString& name) const
    {
        QQuickItem* item = find(name);
        return item && QuickHarness::isShown(item);
    }
};

} // namespace

TEST(Markdown, RendersTablesAutolinksAndTaskListsAndFiltersTags)
{
    const QString html =
        markdownToHtml(QStringLiteral("| a | b |\n|---|---|\n| 1 | 2 |\n\nsee https://example.org ~~old~~\n\n- [x] done\n\n<script>x</script>\n"));
    EXPECT_TRUE(html.contains(QStringLiteral("<table>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<a href=\"https://example.org\">")));
    EXPECT_TRUE(html.contains(QStringLiteral("<del>old</del>")));
    EXPECT_TRUE(html.contains(QStringLiteral("checkbox")));
    EXPECT_FALSE(html.contains(QStringLiteral("<script>")));
}

TEST_F(AboutWindowTest, ShowsVersionCreditsAndCopyright)
{
    EXPECT_EQ(controller->versionText(), QStringLiteral("Version 1.2 (34)"));
    EXPECT_EQ(controller->creditText(), QStringLiteral("Made with ❤️ for Linux\nBy Ada"));
    EXPECT_EQ(controller->copyrightText(), QStringLiteral("© %1 Example Maker").arg(QDate::currentDate().year()));
    useBundle(QStringLiteral("1.2"), std::nullopt);
    EXPECT_TRUE(controller->versionText().isEmpty());
    Bundle::setMainForTesting(Bundle(std::nullopt, {}));
    EXPECT_EQ(controller->productName(), QStringLiteral("Unknown"));
}

TEST_F(AboutWindowTest, SettingsDecideTheWebsiteAndNames)
{
    defaults.setValue(QStringLiteral("TovraniKit.developerName"), QString());
    defaults.setValue(QStringLiteral("TovraniKit.makerName"), QString());
    EXPECT_EQ(controller->creditText(), QStringLiteral("Made with ❤️ for Linux"));
    EXPECT_EQ(controller->copyrightText(), QStringLiteral("© %1").arg(QDate::currentDate().year()));
    for (const char* address : {"", "http://example.org", "file:///etc/passwd", "javascript:alert(1)"}) {
        defaults.setValue(QStringLiteral("TovraniKit.websiteURL"), QString::fromLatin1(address));
        EXPECT_TRUE(controller->websiteURL().isEmpty()) << address;
    }
}

TEST_F(AboutWindowTest, WithoutAcknowledgementsOnlyTheWebsiteButton)
{
    controller->showAbout();
    ASSERT_NE(controller->window(), nullptr);
    QTRY_VERIFY(controller->window()->isExposed());
    QTRY_VERIFY(shown(QStringLiteral("versionText")));
    EXPECT_FALSE(shown(QStringLiteral("acknowledgementsButton")));
    EXPECT_TRUE(shown(QStringLiteral("websiteButton")));
    EXPECT_EQ(find(QStringLiteral("versionText"))->property("text").toString(), QStringLiteral("Version 1.2 (34)"));

    // Escape closes it, as its close button does.
    QQuickWindow* window = controller->window();
    window->requestActivate();
    QTRY_VERIFY(window->isActive());
    QTest::keyClick(window, Qt::Key_Escape);
    QTRY_VERIFY(!window->isVisible());
}

TEST_F(AboutWindowTest, AcknowledgementsWindowIsMadeAnewAfterReopening)
{
    writeAcknowledgements("# Thanks\n\n| Project | Licence |\n|---|---|\n| Widget | MIT |\n");
    controller->showAbout();
    QTRY_VERIFY(shown(QStringLiteral("acknowledgementsButton")));
    QQuickItem* view = find(QStringLiteral("aboutView"));
    ASSERT_NE(view, nullptr);
    QMetaObject::invokeMethod(view, "showAcknowledgements");
    auto* first = view->property("acknowledgementsWindow").value<QQuickWindow*>();
    ASSERT_NE(first, nullptr);
    QTRY_VERIFY(first->isExposed());
    QQuickItem* text = QuickHarness::findItem(first->contentItem(), QStringLiteral("acknowledgementsText"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->property("text").toString().contains(QStringLiteral("<td>Widget</td>")));

    // The same view brings the same window forward.
    QMetaObject::invokeMethod(view, "showAcknowledgements");
    EXPECT_EQ(view->property("acknowledgementsWindow").value<QQuickWindow*>(), first);

    QPointer<QQuickWindow> firstWindow = first;
    QQuickWindow* aboutWindow = controller->window();
    controller->window()->close();
    controller->showAbout();
    EXPECT_EQ(controller->window(), aboutWindow);
    QTRY_VERIFY(find(QStringLiteral("aboutView")) && find(QStringLiteral("aboutView")) != view);
    QQuickItem* fresh = find(QStringLiteral("aboutView"));
    EXPECT_EQ(fresh->property("acknowledgementsWindow").value<QQuickWindow*>(), nullptr);
    QTRY_VERIFY(firstWindow.isNull());
    QMetaObject::invokeMethod(fresh, "showAcknowledgements");
    auto* second = fresh->property("acknowledgementsWindow").value<QQuickWindow*>();
    ASSERT_NE(second, nullptr);
    second->close();
}

TEST_F(AboutWindowTest, RendersInLightAndDark)
{
    writeAcknowledgements("# Thanks\n");
    ASSERT_TRUE(QFile::copy(QStringLiteral(LUMAVEIL_SOURCE_DIR "/share/lumaveil/AppIcon.svg"), resources.filePath(QStringLiteral("AppIcon.svg"))));
    for (const bool dark : {false, true}) {
        Theme::shared()->setForcedDark(dark);
        controller->showAbout();
        QQuickWindow* window = controller->window();
        ASSERT_NE(window, nullptr);
        QTRY_VERIFY(window->isExposed());
        QTRY_VERIFY(shown(QStringLiteral("acknowledgementsButton")));
        EXPECT_EQ(window->width(), 600);
        const QImage image = window->grabWindow();
        ASSERT_FALSE(image.isNull());
        if (const QByteArray out = qgetenv("LUMAVEIL_GRAB_DIR"); !out.isEmpty())
            image.save(QString::fromLocal8Bit(out) + (dark ? QStringLiteral("/about-dark.png") : QStringLiteral("/about.png")));
        // The icon column and the bottom bar draw something over their backgrounds.
        const auto drawnAlong = [&image](int y, int from, int to) {
            const QColor background = image.pixelColor(from, 4);
            for (int x = from; x < to; x += 2)
                if (image.pixelColor(x, y) != background && image.pixelColor(x, y) != image.pixelColor(2, image.height() - 2))
                    return true;
            return false;
        };
        EXPECT_TRUE(drawnAlong(117, 40, 240)) << "icon";
        EXPECT_TRUE(drawnAlong(image.height() - 25, 20, image.width())) << "bottom bar";
    }
    Theme::shared()->setForcedDark(std::nullopt);
}
