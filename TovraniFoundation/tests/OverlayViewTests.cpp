/*
 * Tests the overlay's model alone and then the QML view bound to it. Scene builds a small QML tree
 * from text, hands it the C++ model as a context property and places it in a window. Geometry is
 * read through rectIn without showing the window, whereas the click tests first show it and wait
 * until it is exposed. Closing is a request: the model signals it, and the overlay itself stays in
 * place.
 */
#include "TovraniFoundation/OverlayViewModel.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace tovrani;

namespace {

QUrl qmlFolder()
{
    // CTest sets the source folder; run by hand, the program is started from it.
    return QUrl::fromLocalFile(qEnvironmentVariable("LUMAVEIL_SOURCE_DIR", QDir::currentPath()) + QStringLiteral("/TovraniFoundation/qml/"));
}

// An overlay over a click counter, with a 300 × 120 content item, in an 800 × 600 window.
struct Scene {
    explicit Scene(bool showCloseButton, int contentWidth = 300) : model(showCloseButton)
    {
        // The text gets a base address inside the QML folder, so OverlayView resolves as a
        // neighbouring type without an import.
        QQmlComponent component(&engine);
        component.setData(QStringLiteral(R"(
            import QtQuick
            Item {
                width: 800; height: 600
                property int clicksBehind: 0
                MouseArea { anchors.fill: parent; onClicked: parent.clicksBehind++ }
                OverlayView {
                    objectName: "overlay"
                    anchors.fill: parent
                    model: overlayModel
                    Rectangle { objectName: "content"; width: %1; height: 120; color: "teal" }
                }
            })")
                              .arg(contentWidth)
                              .toUtf8(),
            qmlFolder().resolved(QUrl(QStringLiteral("Scene.qml"))));
        // This must precede create(), because the binding to overlayModel is evaluated while the
        // objects are being built.
        engine.rootContext()->setContextProperty(QStringLiteral("overlayModel"), &model);
        root.reset(qobject_cast<QQuickItem*>(component.create()));
        // A constructor cannot use ASSERT to stop the test, so it records the failure, and each
        // test checks root before going on.
        if (!root)
            ADD_FAILURE() << component.errorString().toStdString();
        else
            root->setParentItem(window.contentItem());
        window.resize(800, 600);
    }

    QQuickItem* find(const char* name) const { return root->findChild<QQuickItem*>(QString::fromLatin1(name)); }
    // Gives an item's rectangle in the reference item's coordinates, including the offsets of the
    // items between them. Both names must exist, since find returns null for an unknown one.
    QRectF rectIn(const char* name, const char* reference) const
    {
        QQuickItem* item = find(name);
        return item->mapRectToItem(find(reference), QRectF(0, 0, item->width(), item->height()));
    }

    // Members are destroyed in reverse order: the item tree goes first, while the window, model
    // and engine it uses still exist.
    QQmlEngine engine;
    OverlayViewModel model;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
};

} // namespace

TEST(OverlayViewModelTest, AppearingShowsTheCardAndCloseOnlyAsksForDismissal)
{
    OverlayViewModel model(true);
    QSignalSpy visibility(&model, &OverlayViewModel::isVisibleChanged);
    QSignalSpy dismissals(&model, &OverlayViewModel::dismissRequested);
    EXPECT_FALSE(model.isVisible());
    model.appear();
    EXPECT_TRUE(model.isVisible());
    model.pressClose();
    EXPECT_EQ(dismissals.count(), 1);
    EXPECT_TRUE(model.isVisible()) << "the overlay stays until the presenter removes it";
    model.disappear();
    model.appear();
    // The three changes are shown, hidden and shown; pressing close adds none.
    EXPECT_EQ(visibility.count(), 3) << "shown again, it springs in again";
}

TEST(OverlayViewTest, WithoutCloseButtonTheCardFitsTheContentExactly)
{
    Scene scene(false);
    ASSERT_TRUE(scene.root);
    // Nothing here calls appear(), so creating the view has already made the model visible.
    EXPECT_TRUE(scene.model.isVisible());
    EXPECT_EQ(scene.rectIn("content", "card"), QRectF(0, 0, 300, 120));
    EXPECT_EQ(scene.rectIn("card", "cardFrame"), QRectF(32, 32, 300, 120));
    EXPECT_FALSE(scene.find("closeButton")->isVisible());
    // Centred in the overlay.
    EXPECT_EQ(scene.rectIn("cardFrame", "overlay").center(), QPointF(400, 300));
}

TEST(OverlayViewTest, CloseButtonSitsAtTheTopLeadingCornerAndAsksForDismissal)
{
    Scene scene(true);
    ASSERT_TRUE(scene.root);
    const QRectF button = scene.rectIn("closeButton", "card");
    EXPECT_EQ(button.topLeft(), QPointF(20, 20));
    EXPECT_NEAR(scene.rectIn("content", "card").top(), button.bottom() + 8, 1e-9);

    scene.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scene.window));
    QSignalSpy dismissals(&scene.model, &OverlayViewModel::dismissRequested);
    const QRectF buttonInWindow = scene.rectIn("closeButton", "overlay");
    // The overlay fills the window from its origin, so overlay coordinates serve as window
    // coordinates.
    QTest::mouseClick(&scene.window, Qt::LeftButton, {}, buttonInWindow.center().toPoint());
    EXPECT_EQ(dismissals.count(), 1);
    EXPECT_NE(scene.root->findChild<QQuickItem*>(QStringLiteral("overlay")), nullptr);
}

TEST(OverlayViewTest, ClicksBesideTheCardReachNothing)
{
    Scene scene(true);
    ASSERT_TRUE(scene.root);
    scene.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scene.window));
    QSignalSpy dismissals(&scene.model, &OverlayViewModel::dismissRequested);
    // The point lies over the click counter but outside the centred card, so a count of 0 shows
    // that the overlay swallows the click.
    QTest::mouseClick(&scene.window, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(scene.root->property("clicksBehind").toInt(), 0);
    EXPECT_EQ(dismissals.count(), 0);
}

TEST(OverlayViewTest, WideContentKeepsItsOwnSize)
{
    Scene scene(false, 1200);
    ASSERT_TRUE(scene.root);
    // The content is wider than the 800 pixel window, yet card and content both keep 1200.
    EXPECT_EQ(scene.rectIn("content", "card").size(), QSizeF(1200, 120));
    EXPECT_EQ(scene.find("card")->width(), 1200);
}
