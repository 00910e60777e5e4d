/*
 * Checks the tilt, lift, shadow and highlight of a hovered card. The first test passes rows of
 * inputs to a static calculation and compares the values it returns. The second sets the same
 * inputs one after another on a single object, so its later checks depend on what the earlier
 * setters left behind.
 */
#include "LumaveilUI/Cards/CardFace.h"

#include <gtest/gtest.h>

using namespace lumaveil;

TEST(CardFace, ParallaxTable)
{
    const CardParallax& parallax = CardParallax::defaultValue();
    const QSizeF size(200, 120);
    struct Case {
        const char* name;
        std::optional<CardParallax> parallax;
        bool hovered;
        std::optional<QPointF> location;
        QSizeF size;
        double rotationX, rotationY, scale;
        QPointF badge;
        double shadowOpacity;
    };
    // Tilt and badge follow the pointer's distance from the centre as a share of half the size. On
    // 200 × 120, (200, 0) is one full half-width right and one half-height up, which gives 10
    // degrees on both axes and a badge offset of (8, -8). Below the centre rotationX turns
    // negative.
    const Case cases[] = {
        {"top-right corner", parallax, true, QPointF(200, 0), size, 10, 10, 1.05, {8, -8}, 0.45},
        {"bottom edge", parallax, true, QPointF(100, 120), size, -10, 0, 1.05, {0, 8}, 0.45},
        {"beyond the edge is limited", parallax, true, QPointF(400, -90), size, 10, 10, 1.05, {8, -8}, 0.45},
        {"centre", parallax, true, QPointF(100, 60), size, 0, 0, 1.05, {0, 0}, 0.45},
        {"size 0: lifts without tilt", parallax, true, QPointF(200, 0), QSizeF(0, 0), 0, 0, 1.05, {0, 0}, 0.45},
        {"not hovered", parallax, false, QPointF(200, 0), size, 0, 0, 1, {0, 0}, 0},
        {"no parallax, hovered", std::nullopt, true, QPointF(200, 0), size, 0, 0, 1.05, {0, 0}, 0},
        {"no parallax, not hovered", std::nullopt, false, std::nullopt, size, 0, 0, 1, {0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CardFaceValues values = CardFaceValues::compute(c.parallax, c.hovered, c.location, c.size);
        EXPECT_DOUBLE_EQ(values.rotationXDegrees, c.rotationX);
        EXPECT_DOUBLE_EQ(values.rotationYDegrees, c.rotationY);
        EXPECT_DOUBLE_EQ(values.scale, c.scale);
        EXPECT_EQ(values.foregroundOffset, c.badge);
        EXPECT_DOUBLE_EQ(values.shadowOpacity, c.shadowOpacity);
        // Highlight and shadow radius need parallax and hover together; the size 0 row still
        // expects both although its tilt is gone.
        EXPECT_EQ(values.hasSpecular, c.parallax.has_value() && c.hovered);
        EXPECT_DOUBLE_EQ(values.shadowRadius, c.parallax && c.hovered ? 28 : 0);
    }
    // The highlight sits under the pointer; at the centre when the size is unknown.
    EXPECT_EQ(CardFaceValues::compute(parallax, true, QPointF(200, 0), size).specularCenter, QPointF(1, 0));
    // A default QSizeF is invalid, with sides of -1, so this covers negative sizes besides the
    // table's zero size.
    EXPECT_EQ(CardFaceValues::compute(parallax, true, QPointF(200, 0), QSizeF()).specularCenter, QPointF(0.5, 0.5));
}

TEST(CardFace, QmlValuesFollowTheInputs)
{
    CardFace face;
    EXPECT_TRUE(face.hasParallax());
    face.setSize(QSizeF(200, 120));
    face.setIsHovered(true);
    face.setHoverLocation(QPointF(200, 0));
    EXPECT_DOUBLE_EQ(face.rotationX(), 10);
    EXPECT_DOUBLE_EQ(face.rotationY(), 10);
    face.setHoverLocation(QVariant()); // no location: no tilt
    EXPECT_DOUBLE_EQ(face.rotationY(), 0);
    face.setParallax(QVariant());
    EXPECT_FALSE(face.hasParallax());
    EXPECT_DOUBLE_EQ(face.scale(), 1.05);
    // The location was cleared above and has to be set again before the new limit can show.
    face.setParallax(QVariantMap{{"maxTiltDegrees", 4.0}});
    face.setHoverLocation(QPointF(200, 0));
    EXPECT_DOUBLE_EQ(face.rotationY(), 4);
    EXPECT_DOUBLE_EQ(face.scale(), 1.05);
    // The transform keeps the centre in place.
    const QMatrix4x4 matrix = face.transformFor(10, 10, 1.05, QSizeF(200, 120));
    // QMatrix4x4 stores floats, hence the tolerance.
    EXPECT_NEAR(matrix.map(QPointF(100, 60)).x(), 100, 1e-4);
    EXPECT_NEAR(matrix.map(QPointF(100, 60)).y(), 60, 1e-4);
}
