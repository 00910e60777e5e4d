/*
 * Checks the blend modes by their rendered result: each case builds a small QML scene with two
 * coloured rectangles and the effect over them, grabs the window and compares one pixel with the
 * expected colour.
 */
#include "Testing/QuickTest.h"

#include <gtest/gtest.h>

using namespace tovrani;

namespace {

// Samples (20, 20), the middle of the 40 by 40 scene, away from the edges. A scene that does not
// load records a failure and gives an invalid colour.
QColor blendedCentre(const QByteArray& mode, const char* source, const char* backdrop)
{
    QuickHarness harness;
    const QByteArray qml = "import QtQuick\nimport Tovrani.Core\nItem {\n"
                           " Rectangle { id: back; width: 40; height: 40; color: \""
                           + QByteArray(backdrop)
                           + "\" }\n"
                             " Rectangle { id: front; width: 40; height: 40; color: \""
                           + QByteArray(source)
                           + "\" }\n"
                             " BlendEffect { width: 40; height: 40; sourceItem: front; backdropItem: back; mode: BlendEffect.Mode."
                           + mode + " }\n}\n";
    if (!harness.loadData(qml, {}, {40, 40})) {
        ADD_FAILURE() << harness.errors().toStdString();
        return {};
    }
    return harness.grab().pixelColor(20, 20);
}

} // namespace

TEST(BlendEffectTest, ModesCombineSourceAndBackdrop)
{
    struct Case {
        const char* mode;
        const char* source;
        const char* backdrop;
        QColor expected;
    };
    // PlusLighter adds the channels and stops at 255: 128 + 128 gives 255. PlusDarker adds them
    // and takes 255 away: 128 + 128 - 255 = 1, and a white source leaves the backdrop as it is.
    const Case cases[] = {
        {"PlusLighter", "#808080", "#808080", QColor(255, 255, 255)},
        {"PlusLighter", "#400000", "#002000", QColor(0x40, 0x20, 0)},
        {"PlusDarker", "#808080", "#808080", QColor(1, 1, 1)},
        {"PlusDarker", "#ffffff", "#336699", QColor(0x33, 0x66, 0x99)},
        {"Lighten", "#ff0000", "#0000ff", QColor(255, 0, 255)},
        {"Darken", "#ff00ff", "#00ffff", QColor(0, 0, 255)},
        {"Normal", "#00ff00", "#0000ff", QColor(0, 255, 0)},
    };
    for (const Case& c : cases) {
        const QColor actual = blendedCentre(c.mode, c.source, c.backdrop);
        EXPECT_NEAR(actual.red(), c.expected.red(), 2) << c.mode << " " << c.source;
        EXPECT_NEAR(actual.green(), c.expected.green(), 2) << c.mode << " " << c.source;
        EXPECT_NEAR(actual.blue(), c.expected.blue(), 2) << c.mode << " " << c.source;
    }
}
