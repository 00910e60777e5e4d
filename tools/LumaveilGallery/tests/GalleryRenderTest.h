#pragma once
// A gallery page's render test, run in light and in dark: the gallery window opened on the page, its
// items found by name, the grab kept in LUMAVEIL_GALLERY_GRAB_DIR when that is set.
#include "Testing/QuickTest.h"
#include "TovraniCore/Theme/Theme.h"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <initializer_list>

class GalleryPageRenderTest : public ::testing::TestWithParam<bool> {
protected:
    void TearDown() override { tovrani::Theme::shared()->setForcedDark(std::nullopt); }

    bool dark() const { return GetParam(); }

    // Opens the gallery window at 1280×800 on `page` in this test's scheme and waits for the item `rootName`.
    ::testing::AssertionResult open(const char* page, const char* rootName)
    {
        tovrani::Theme::shared()->setForcedDark(dark());
        const QByteArray qml = QByteArray("import Lumaveil.Gallery\nGalleryWindow { initialPage: \"") + page + "\" }\n";
        if (!harness.loadData(qml, {}, {1280, 800}) || !harness.window())
            return ::testing::AssertionFailure() << harness.errors().toStdString();
        if (!QTest::qWaitFor([&] { return find(rootName) != nullptr; }, 10000))
            return ::testing::AssertionFailure() << rootName << " never appeared";
        return ::testing::AssertionSuccess();
    }

    QQuickItem* find(const char* name) const { return tovrani::QuickHarness::findItem(harness.window()->contentItem(), QString::fromLatin1(name)); }

    // Every named item shows (within 5 s: some parts fade in).
    void expectShown(std::initializer_list<const char*> names) const
    {
        for (const char* name : names)
            EXPECT_TRUE(QTest::qWaitFor([&] { return tovrani::QuickHarness::isShown(find(name)); }, 5000)) << name;
    }

    // The window's contents, saved as "<base>-dark.png" or "<base>-light.png".
    QImage grab(const char* base)
    {
        const QImage image = harness.grab();
        if (qEnvironmentVariableIsSet("LUMAVEIL_GALLERY_GRAB_DIR") && !image.isNull())
            image.save(qEnvironmentVariable("LUMAVEIL_GALLERY_GRAB_DIR") + QLatin1Char('/') + QString::fromLatin1(base)
                       + (dark() ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
        return image;
    }

    tovrani::QuickHarness harness;
};

#define LUMAVEIL_GALLERY_LIGHT_AND_DARK(Suite)                                                                                                       \
    INSTANTIATE_TEST_SUITE_P(LightAndDark, Suite, ::testing::Values(false, true), [](const auto& info) { return info.param ? "Dark" : "Light"; })
