// Popover sections and rows as the pointer meets them: hover, press, the checked symbol, and a grab.
#include "TovraniCore/Theme/Theme.h"

#include "Testing/QuickTest.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using tovrani::QuickHarness;

namespace {

const QByteArray scene = R"(
import QtQuick
import QtQuick.Layouts
import Lumaveil.UI
import Tovrani.Core
Rectangle {
    color: Theme.windowBackgroundColor
    Rectangle {
        objectName: "popover"
        x: 20; y: 20
        width: 260; height: column.implicitHeight + 8
        radius: 10
        color: Theme.controlBackgroundColor
        ColumnLayout {
            id: column
            width: parent.width
            spacing: 0
            PopoverSection {
                objectName: "firstSection"
                title: "Display Mode"; isFirst: true
                PopoverRow { objectName: "mirrored"; label: "Mirrored Playback"; checked: true; leadingIcon: "display.2"; smallerIcon: true }
                PopoverRow { objectName: "perDisplay"; label: "Per Display"; leadingIcon: "display" }
            }
            PopoverSection {
                objectName: "secondSection"
                title: "Displays"
                PopoverRow { objectName: "plainChecked"; label: "Display"; checked: true }
                PopoverRow { objectName: "plain"; label: "Display" }
                PopoverRow { objectName: "disabled"; label: "Unavailable Display"; enabled: false }
            }
        }
    }
}
)";

int channelDifference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// `colour` at `alpha` over `under`, as the window draws it.
QRgb over(const QColor& colour, qreal alpha, QRgb under)
{
    const auto mix = [&](int top, int bottom) { return int(std::lround(top * alpha + bottom * (1 - alpha))); };
    return qRgb(mix(colour.red(), qRed(under)), mix(colour.green(), qGreen(under)), mix(colour.blue(), qBlue(under)));
}

class PopoverRowFixture : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        tovrani::Theme::shared()->setForcedDark(GetParam());
        root = harness.loadData(scene, {}, {300, 320});
        ASSERT_TRUE(root) << harness.errors().toStdString();
        window = harness.window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    void TearDown() override { tovrani::Theme::shared()->setForcedDark(std::nullopt); }

    QQuickItem* row(const char* name) const { return harness.find<QQuickItem>(name); }
    QQuickItem* highlight(const char* name) const { return QuickHarness::findItem(row(name), "popoverRowHighlight"); }
    QQuickItem* circle(const char* name) const { return QuickHarness::findItem(row(name), "popoverRowCircle"); }
    // A point of the row in the window; `x` from the row's left edge.
    QPoint at(const char* name, qreal x) const { return row(name)->mapToScene(QPointF(x, row(name)->height() / 2)).toPoint(); }
    bool hovered(const char* name) const { return row(name)->property("hovered").toBool(); }
    // The grabbed colour of a row's pixel, at `x` from its left edge.
    QRgb pixel(const QImage& image, const char* name, qreal x) const
    {
        const QPointF point = row(name)->mapToScene(QPointF(x, row(name)->height() / 2)) * window->devicePixelRatio();
        return image.pixel(int(point.x()), int(point.y()));
    }
    void save(const QImage& image, const QString& state) const
    {
        if (qEnvironmentVariableIsSet("LUMAVEIL_RENDER_OUTPUT"))
            image.save(QDir(qEnvironmentVariable("LUMAVEIL_RENDER_OUTPUT"))
                           .filePath(QStringLiteral("popover-rows-%1-%2.png").arg(state, GetParam() ? "dark" : "light")));
    }

    QuickHarness harness;
    QObject* root = nullptr;
    QQuickWindow* window = nullptr;
};

} // namespace

TEST_P(PopoverRowFixture, TheHoveredRowAloneLightsAndDimsWhilePressed)
{
    const QColor primary = tovrani::Theme::shared()->labelColor();
    const QRgb popover = tovrani::Theme::shared()->controlBackgroundColor().rgb();

    // Nothing under the pointer: every row clear.
    QTest::mouseMove(window, QPoint(290, 310));
    QImage image = harness.grab();
    for (const char* name : {"mirrored", "perDisplay", "plain"})
        EXPECT_LE(channelDifference(pixel(image, name, 10), popover), 2) << name;

    // The pointer on the empty end of a row lights it, 6 points short of each side.
    ASSERT_TRUE(QuickHarness::hoverUntil(window, at("perDisplay", 240), [&] { return hovered("perDisplay"); }));
    EXPECT_FALSE(hovered("mirrored"));
    image = harness.grab();
    save(image, "hovered");
    const QRgb lit = over(primary, 0.08, popover);
    EXPECT_LE(channelDifference(pixel(image, "perDisplay", 8), lit), 2);
    EXPECT_LE(channelDifference(pixel(image, "perDisplay", 250), lit), 2);
    EXPECT_LE(channelDifference(pixel(image, "perDisplay", 3), popover), 2) << "inset 6 at the leading side";
    EXPECT_LE(channelDifference(pixel(image, "perDisplay", 257), popover), 2) << "inset 6 at the trailing side";
    EXPECT_LE(channelDifference(pixel(image, "mirrored", 10), popover), 2);

    // Moving to the next row clears the first and lights the second.
    ASSERT_TRUE(QuickHarness::hoverUntil(window, at("plainChecked", 240), [&] { return hovered("plainChecked"); }));
    EXPECT_FALSE(hovered("perDisplay"));
    image = harness.grab();
    EXPECT_LE(channelDifference(pixel(image, "perDisplay", 10), popover), 2);
    EXPECT_LE(channelDifference(pixel(image, "plainChecked", 10), lit), 2);

    // Pressed, the highlight dims to 80 %; a click anywhere on the row (its empty end too) is the row's.
    QSignalSpy clicks(row("plainChecked"), SIGNAL(clicked()));
    QTest::mousePress(window, Qt::LeftButton, {}, at("plainChecked", 240));
    image = harness.grab();
    save(image, "pressed");
    EXPECT_LE(channelDifference(pixel(image, "plainChecked", 10), over(primary, 0.08 * 0.8, popover)), 2);
    QTest::mouseRelease(window, Qt::LeftButton, {}, at("plainChecked", 240));
    EXPECT_EQ(clicks.count(), 1);

    // Pressed and dragged off the row, it is no longer hovered: the dimmed clear fill shows nothing,
    // and the release there is no click.
    QTest::mousePress(window, Qt::LeftButton, {}, at("plain", 200));
    QSignalSpy plainClicks(row("plain"), SIGNAL(clicked()));
    QTest::mouseMove(window, QPoint(290, 310));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !hovered("plain"); }, 5000));
    image = harness.grab();
    EXPECT_LE(channelDifference(pixel(image, "plain", 10), popover), 2);
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(290, 310));
    EXPECT_EQ(plainClicks.count(), 0);

    // A disabled row neither lights nor clicks.
    QSignalSpy disabledClicks(row("disabled"), SIGNAL(clicked()));
    QTest::mouseMove(window, at("disabled", 200));
    QTest::mouseMove(window, at("disabled", 201));
    QTest::mouseClick(window, Qt::LeftButton, {}, at("disabled", 201));
    image = harness.grab();
    EXPECT_FALSE(hovered("disabled"));
    EXPECT_LE(channelDifference(pixel(image, "disabled", 10), popover), 2);
    EXPECT_EQ(disabledClicks.count(), 0);
}

TEST_P(PopoverRowFixture, TheSymbolShowsTheCheckedStateAndSectionsSpaceTheirTitles)
{
    const tovrani::Theme* theme = tovrani::Theme::shared();
    QTest::mouseMove(window, QPoint(290, 310));
    const QImage image = harness.grab();
    save(image, "rest");

    // Checked: the accent circle with a white symbol; unchecked: the faint secondary circle.
    EXPECT_EQ(circle("mirrored")->property("color").value<QColor>(), theme->controlAccentColor());
    const QColor secondary = theme->secondaryLabelColor();
    const QColor faint = circle("perDisplay")->property("color").value<QColor>();
    EXPECT_NEAR(faint.alphaF(), 0.15, 0.01);
    EXPECT_NEAR(faint.redF(), secondary.redF(), 0.01);
    const QRgb accentDrawn = pixel(image, "mirrored", 15 + 3);
    EXPECT_LE(channelDifference(accentDrawn, theme->controlAccentColor().rgb()), 3);
    // Both circles are 26 points; only the symbol is smaller (12 instead of 13).
    for (const char* name : {"mirrored", "perDisplay"}) {
        EXPECT_EQ(circle(name)->size(), QSizeF(26, 26)) << name;
        EXPECT_TRUE(QuickHarness::isShown(circle(name))) << name;
    }
    ASSERT_EQ(circle("mirrored")->childItems().size(), 1);
    QQuickItem* smallSymbol = circle("mirrored")->childItems().first();
    QQuickItem* symbol = circle("perDisplay")->childItems().first();
    EXPECT_EQ(smallSymbol->property("size").toReal(), 12);
    EXPECT_EQ(symbol->property("size").toReal(), 13);
    EXPECT_EQ(smallSymbol->property("color").value<QColor>(), QColor(Qt::white));
    EXPECT_EQ(symbol->property("color").value<QColor>(), secondary);
    // A row without a symbol shows no checked state at all: checked or not, it looks the same.
    EXPECT_FALSE(QuickHarness::isShown(circle("plainChecked")));
    for (qreal x = 2; x < 258; x += 1)
        EXPECT_EQ(pixel(image, "plainChecked", x), pixel(image, "plain", x)) << x;

    // The first section has no divider and 12 points above its title; the next one its divider and 4.
    QQuickItem* first = harness.find<QQuickItem>("firstSection");
    QQuickItem* second = harness.find<QQuickItem>("secondSection");
    EXPECT_FALSE(QuickHarness::isShown(QuickHarness::findItem(first, "popoverDivider")));
    EXPECT_TRUE(QuickHarness::isShown(QuickHarness::findItem(second, "popoverDivider")));
    EXPECT_EQ(QuickHarness::findItem(first, "popoverSectionTitle")->y(), 12);
    QQuickItem* divider = QuickHarness::findItem(second, "popoverDivider");
    EXPECT_EQ(divider->y(), 6);
    EXPECT_EQ(QuickHarness::findItem(second, "popoverSectionTitle")->y(), 6 + divider->height() + 6 + 4);
    EXPECT_EQ(divider->x(), 15);
    EXPECT_EQ(divider->width(), second->width() - 30);
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, PopoverRowFixture, ::testing::Bool(),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? std::string("Dark") : std::string("Light"); });
