/*
 * Checks the geometry helpers, the animations that show, hide, add and replace items, and the
 * constraint functions that place and size items. The animation tests start a short animation and
 * then run the event loop until a completion callback or a final opacity arrives. The constraint
 * tests build Constraint values, activate them, and compare the resulting rectangles as well as
 * the constraints listed for an item. Constraints are compared by their contents, so expected
 * lists are written out as fresh values, and a constraint equal to the held one is enough to
 * deactivate it.
 */
#include "TovraniCore/Animation/ViewAnimation.h"
#include "TovraniCore/Geometry/Geometry.h"
#include "TovraniCore/Views/LayoutConstraints.h"

#include "Testing/QuickTest.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace tovrani;

TEST(GeometryTest, PointAndSizeArithmetic)
{
    EXPECT_EQ(friendlyString({1.5, 2}), QStringLiteral("(1.50, 2.00)"));
    EXPECT_DOUBLE_EQ(distance({0, 0}, {3, 4}), 5.0);
    EXPECT_DOUBLE_EQ(length({-3, 4}), 5.0);
    EXPECT_EQ(midpoint({0, 0}, {2, 4}), QPointF(1, 2));
    // At 0.5 the three points weigh 0.25, 0.5 and 0.25: x is 0.5 * 1 + 0.25 * 2 = 1 and y is 0.5 *
    // 2 = 1.
    EXPECT_EQ(quadBezier(0.5, QPointF(0, 0), QPointF(1, 2), QPointF(2, 0)), QPointF(1, 1));
    // Values past the second are ignored, here the 5, while an array too short for a point throws.
    EXPECT_EQ(pointFromArray({3, 4, 5}), QPointF(3, 4));
    EXPECT_THROW(pointFromArray({1}), std::invalid_argument);
    EXPECT_EQ(rounded({1.5, -1.5}), QPointF(2, -2));
    // 1.5 goes to 2 under either nearest rule, so it takes 2.5 to show the even one, which gives 2
    // and not 3. awayFromZero below moves even 1.2 out to 2.
    EXPECT_EQ(rounded({2.5, -2.5}, RoundingRule::toNearestOrEven), QPointF(2, -2));
    EXPECT_EQ(rounded({1.2, -1.2}, RoundingRule::awayFromZero), QPointF(2, -2));
    // Each side is limited by itself and the proportions are not kept: 10 is cut to 5, while 2
    // already fits.
    EXPECT_EQ(constrained({10, 2}, {5, 5}), QSizeF(5, 2));
    EXPECT_EQ(divided({10, 6}, {2, 3}), QSizeF(5, 2));
    EXPECT_FALSE(isNonZero({0, 3}));
    // -0.0 and 0.0 compare equal, so the two sizes are equal and must hash alike, or a hashed
    // lookup could miss one of them.
    EXPECT_EQ(qHash(QSizeF(-0.0, 1)), qHash(QSizeF(0.0, 1)));
}

TEST(GeometryTest, BoundingBoxOfRectangles)
{
    EXPECT_EQ(boundingBox({}), QRectF());
    // Everything lies left of and above the origin, so a box grown from a default QRectF would
    // wrongly reach to 0. The right edge is the larger of -8 and -5 and the bottom the larger of
    // -8 and -7, which makes the box 5 by 3.
    const QRectF negative[] = {{-10, -10, 2, 2}, {-6, -8, 1, 1}};
    const QRectF box = boundingBox(negative);
    EXPECT_EQ(box, QRectF(-10, -10, 5, 3));
    EXPECT_LT(box.right(), 0);
}

TEST(ViewAnimationTest, ShowingAndHidingEndInAConsistentState)
{
    QuickHarness harness;
    QObject* root =
        harness.loadData("import QtQuick\nItem { Rectangle { objectName: \"r\"; width: 10; height: 10; visible: false } }\n", {}, {50, 50});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    QQuickItem* item = harness.item(QStringLiteral("r"));
    bool called = false;
    // Already hidden: nothing, not even the completion.
    animateShowing(item, false, 10, [&] { called = true; });
    // Gives a completion that was queued, and not called at once, the chance to show up before the
    // check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);

    bool shown = false;
    animateShowing(item, true, 10, [&] { shown = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown; }, 5000));
    EXPECT_TRUE(item->isVisible());
    EXPECT_EQ(item->opacity(), 1.0);

    bool hidden = false;
    animateShowing(item, false, 10, [&] { hidden = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return hidden; }, 5000));
    // Hiding leaves both properties changed. Setting only visible back to true afterwards would
    // give an item that is still fully transparent.
    EXPECT_FALSE(item->isVisible());
    EXPECT_EQ(item->opacity(), 0.0);
}

TEST(ViewAnimationTest, ReplaceFadesTheOldOutThenTheNewIn)
{
    QuickHarness harness;
    QObject* root = harness.loadData(R"(
import QtQuick
Item {
    Item { objectName: "container"; width: 100; height: 80
        Rectangle { objectName: "old"; width: 100; height: 80 } }
    Rectangle { objectName: "new"; width: 20; height: 10; parent: null }
}
)",
        {}, {100, 80});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    QQuickItem* container = harness.item(QStringLiteral("container"));
    QQuickItem* oldItem = harness.item(QStringLiteral("old"));
    // This item has a null visual parent, so it is not in the item tree; findChild goes by QObject
    // ownership, which still reaches it.
    auto* newItem = root->findChild<QQuickItem*>(QStringLiteral("new"));
    ASSERT_TRUE(container && oldItem && newItem);
    bool replaced = false;
    replaceAnimated(container, oldItem, newItem, 10, LayoutConstraint::center, true, [&] { replaced = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return replaced; }, 5000));
    EXPECT_EQ(oldItem->parentItem(), nullptr);
    // The old item is left moved out to the left by 100. The container and the old item are both
    // 100 wide, so this does not tell which of the two widths counts.
    EXPECT_EQ(oldItem->x(), -100.0);
    EXPECT_EQ(newItem->parentItem(), container);
    // Centred, keeping its own size.
    EXPECT_EQ(newItem->size(), QSizeF(20, 10));
    // (100 - 20) / 2 = 40 and (80 - 10) / 2 = 35.
    EXPECT_EQ(newItem->position(), QPointF(40, 35));
    // The completion is not taken as the end of the new item's fade, so its opacity is awaited
    // separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return newItem->opacity() == 1.0; }, 5000));
    EXPECT_FALSE(cursorNamed(QStringLiteral("noSuchCursor")).has_value());
    EXPECT_EQ(cursorNamed(QStringLiteral("_windowResizeEastWestCursor"))->shape(), Qt::SizeHorCursor);
}

TEST(LayoutConstraintsTest, SetsPlaceTheItemWhileActiveAndLeaveItWhereItIsAfterwards)
{
    struct Case {
        ConstraintsSet set;
        QRectF activated;
        // After the parent became 300 × 200 and the item's implicit size 60 × 30.
        QRectF followed;
        // Deactivated, then the parent 100 × 60 and the implicit size 50 × 50.
        QRectF released;
    };
    // Centred, the 40 by 20 item starts at (200 - 40) / 2 = 80 and (100 - 20) / 2 = 40, then moves
    // to (300 - 60) / 2 = 120 and (200 - 30) / 2 = 85. Once released it keeps that position but
    // still takes its implicit size, 50 by 50. A filled item keeps its last size, 300 by 200, as
    // its own. A pinned item ignores the implicit size only while the set is active.
    const Case cases[] = {
        {ConstraintsSet::centerInSuperview, {80, 40, 40, 20}, {120, 85, 60, 30}, {120, 85, 50, 50}},
        {ConstraintsSet::fillSuperview, {0, 0, 200, 100}, {0, 0, 300, 200}, {0, 0, 300, 200}},
        {ConstraintsSet::pinToSize, {5, 5, 40, 20}, {5, 5, 40, 20}, {5, 5, 50, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.set));
        QQuickItem parent;
        parent.setSize({200, 100});
        QQuickItem item(&parent);
        item.setParentItem(&parent);
        item.setPosition({5, 5});
        // Only the implicit size is given, so the item's size follows it unless a constraint sets
        // an explicit one. The three cases differ in just that.
        item.setImplicitWidth(40);
        item.setImplicitHeight(20);

        activateConstraints(&item, c.set);
        activateConstraints(&item, c.set); // again: the same placement
        EXPECT_TRUE(hasConstraints(&item, c.set));
        EXPECT_EQ(QRectF(item.position(), item.size()), c.activated);
        parent.setSize({300, 200});
        item.setImplicitWidth(60);
        item.setImplicitHeight(30);
        EXPECT_EQ(QRectF(item.position(), item.size()), c.followed);

        // One deactivation undoes both activations above: a set is either held or not, and
        // activations are not counted.
        deactivateConstraints(&item, c.set);
        EXPECT_FALSE(hasConstraints(&item, c.set));
        parent.setSize({100, 60});
        item.setImplicitWidth(50);
        item.setImplicitHeight(50);
        EXPECT_EQ(QRectF(item.position(), item.size()), c.released);
    }
}

TEST(LayoutConstraintsTest, ParentRelativeSetsNeedAParentAndAnEmptyItemPinsToNothing)
{
    QQuickItem orphan;
    orphan.setSize({30, 30});
    EXPECT_THROW(activateConstraints(&orphan, ConstraintsSet::fillSuperview), std::logic_error);
    EXPECT_THROW(activateConstraints(&orphan, ConstraintsSet::centerInSuperview), std::logic_error);
    // The refused activations must leave the item as it was.
    EXPECT_EQ(orphan.size(), QSizeF(30, 30));

    QQuickItem empty;
    // Pinning fixes the size the item has at this moment, here 0 by 0. Without the pin, the
    // implicit size set next would make the item 10 by 10.
    activateConstraints(&empty, ConstraintsSet::pinToSize);
    empty.setImplicitWidth(10);
    empty.setImplicitHeight(10);
    EXPECT_EQ(empty.size(), QSizeF(0, 0));
}

TEST(LayoutConstraintsTest, TheSetsBuildTheirLinesInOrderWithoutActivatingThem)
{
    QQuickItem parent;
    parent.setSize({200, 100});
    QQuickItem item(&parent);
    item.setParentItem(&parent);
    item.setSize({30, 0});
    using L = AnchorLine;
    // The vectors are compared element by element, so the order of the lines counts. A size line
    // has no second item: the target is null and the constant carries the value.
    const std::vector<Constraint> expected[] = {
        {{&item, L::horizontalCenter, &parent, L::horizontalCenter}, {&item, L::verticalCenter, &parent, L::verticalCenter}},
        {{&item, L::top, &parent, L::top}, {&item, L::left, &parent, L::left}, {&item, L::right, &parent, L::right},
            {&item, L::bottom, &parent, L::bottom}},
        // An item of no height pins to it.
        {{&item, L::width, nullptr, L::width, 30}, {&item, L::height, nullptr, L::height, 0}},
    };
    const ConstraintsSet sets[] = {ConstraintsSet::centerInSuperview, ConstraintsSet::fillSuperview, ConstraintsSet::pinToSize};
    for (size_t i = 0; i < std::size(sets); ++i) {
        SCOPED_TRACE(i);
        const std::vector<Constraint> built = constraints(&item, sets[i]);
        EXPECT_EQ(built, expected[i]);
        for (const Constraint& c : built)
            EXPECT_FALSE(c.isActive());
        // Building a set only describes it. The parent holds nothing until the constraints are
        // activated.
        EXPECT_TRUE(heldConstraints(&parent).empty());
    }
}

TEST(LayoutConstraintsTest, LinesActivateOneByOneAndAreListedByWhoHoldsThem)
{
    QQuickItem root;
    root.setSize({400, 300});
    QQuickItem parent(&root);
    parent.setParentItem(&root);
    QQuickItem a(&parent);
    a.setParentItem(&parent);
    QQuickItem b(&parent);
    b.setParentItem(&parent);
    using L = AnchorLine;

    // The parent fills the root; a is pinned to its size and sits at the parent's top left, 10 in; b
    // keeps to a's right edge, 5 beyond it, and is centred vertically on the parent.
    activate(constraintsForPinningEdgesToParent(&parent));
    a.setSize({50, 40});
    const Constraint aSize[] = {{&a, L::width, nullptr, L::width, 50}, {&a, L::height, nullptr, L::height, 40}};
    const Constraint aPlace[] = {{&a, L::left, &parent, L::left, 10}, {&a, L::top, &parent, L::top, 10}};
    const Constraint bPlace[] = {{&b, L::left, &a, L::right, 5}, {&b, L::verticalCenter, &parent, L::verticalCenter}};
    for (const auto* list : {&aSize, &aPlace})
        for (const Constraint& c : *list)
            c.activate();
    for (const Constraint& c : bPlace)
        c.activate();
    // Sized after its centre line became active, so the placement must also follow later changes
    // of the item's own size.
    b.setSize({20, 20});
    EXPECT_EQ(QRectF(a.position(), a.size()), QRectF(10, 10, 50, 40));
    // a ends at 10 + 50 = 60, and 5 more gives 65. The vertical centre gives (300 - 20) / 2 = 140.
    EXPECT_EQ(QRectF(b.position(), b.size()), QRectF(65, 140, 20, 20));
    // The change travels from the root through the pinned parent to b, which ends at (500 - 20) /
    // 2 = 240.
    root.setSize({400, 500});
    EXPECT_EQ(b.position(), QPointF(65, 240)) << "b follows the parent's centre";

    // The listing goes left, right, top, bottom, which is not the order in which fillSuperview
    // builds its lines.
    const std::vector<Constraint> rootHeld{{&parent, L::left, &root, L::left}, {&parent, L::right, &root, L::right}, {&parent, L::top, &root, L::top},
        {&parent, L::bottom, &root, L::bottom}};
    // A line between an item and its parent, or between two siblings, is held by the parent, and a
    // plain size by the item itself. So the line tying b to a's right edge belongs here and not to
    // a or b.
    const std::vector<Constraint> parentHeld{aPlace[0], aPlace[1], bPlace[0], bPlace[1]};
    struct Case {
        const char* name;
        std::vector<Constraint> listed, expected;
    };
    // The immediate constraints are those the item holds plus those its parent holds that name it
    // on either side. That is why a's list includes b's left line, which targets a; the list
    // affecting a drops it, since it moves only b. The full list takes the constraints naming the
    // item, wherever they are held, so the parent's leaves out the line between a and b, although
    // the parent holds it.
    const Case cases[] = {
        {"held by the root", heldConstraints(&root), rootHeld},
        {"held by the parent", heldConstraints(&parent), parentHeld},
        {"held by a", heldConstraints(&a), {aSize[0], aSize[1]}},
        {"a's immediate", immediateConstraints(&a), {aSize[0], aSize[1], aPlace[0], aPlace[1], bPlace[0]}},
        {"a's immediate affecting a", immediateConstraintsAffectingSelf(&a), {aSize[0], aSize[1], aPlace[0], aPlace[1]}},
        {"the parent's immediate", immediateConstraints(&parent),
            {aPlace[0], aPlace[1], bPlace[0], bPlace[1], rootHeld[0], rootHeld[1], rootHeld[2], rootHeld[3]}},
        {"the parent's own only", immediateConstraintsAffectingSelf(&parent), rootHeld},
        {"b's all", allConstraints(&b), {bPlace[0], bPlace[1]}},
        {"the parent's all", allConstraints(&parent), {aPlace[0], aPlace[1], bPlace[1], rootHeld[0], rootHeld[1], rootHeld[2], rootHeld[3]}},
        {"the root without a parent", immediateConstraints(&root), rootHeld},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.listed, c.expected) << c.name;

    // One line away: the rest stay, the item stays where it is.
    bPlace[1].deactivate();
    EXPECT_FALSE(bPlace[1].isActive());
    EXPECT_TRUE(bPlace[0].isActive());
    root.setSize({400, 100});
    // Still centred, b would now be at (100 - 20) / 2 = 40. With the line gone it keeps its y of
    // 240, even though that lies below the parent.
    EXPECT_EQ(b.position(), QPointF(65, 240));
    // A constraint that is not the one held takes nothing away.
    Constraint{&a, L::left, &parent, L::left, 99}.deactivate();
    // The constant is part of the match: 99 is not the 10 that is held, so the left line stays
    // active.
    EXPECT_TRUE(aPlace[0].isActive());
}

TEST(LayoutConstraintsTest, FillAndCenterInAreListedAsTheirLinesAndGiveUpOneLineAtATime)
{
    QQuickItem parent;
    parent.setSize({200, 100});
    QQuickItem item(&parent);
    item.setParentItem(&parent);
    QObject* anchors = item.property("anchors").value<QObject*>();
    // Set the way QML sets it, without activateConstraints, so the constraint functions must
    // recognise anchors they did not create themselves.
    anchors->setProperty("fill", QVariant::fromValue(&parent));
    EXPECT_TRUE(hasConstraints(&item, ConstraintsSet::fillSuperview));
    EXPECT_EQ(immediateConstraintsAffectingSelf(&item).size(), 4u);

    // The bottom edge goes; the three others hold on their own.
    Constraint{&item, AnchorLine::bottom, &parent, AnchorLine::bottom}.deactivate();
    // Qt Quick's fill covers all four edges or none. Giving up one edge therefore means clearing
    // it and anchoring the other three one by one.
    EXPECT_EQ(anchors->property("fill").value<QQuickItem*>(), nullptr);
    const std::vector<Constraint> rest{{&item, AnchorLine::left, &parent, AnchorLine::left}, {&item, AnchorLine::right, &parent, AnchorLine::right},
        {&item, AnchorLine::top, &parent, AnchorLine::top}};
    EXPECT_EQ(immediateConstraintsAffectingSelf(&item), rest);
    parent.setSize({300, 50});
    // Left and right still hold, so the width follows to 300. The height stays at 100 although the
    // parent is now only 50 high.
    EXPECT_EQ(QRectF(item.position(), item.size()), QRectF(0, 0, 300, 100));

    anchors->setProperty("centerIn", QVariant::fromValue(&parent));
    EXPECT_TRUE(hasConstraints(&item, ConstraintsSet::centerInSuperview));
}

TEST(LayoutConstraintsTest, LinesOfTwoAxesOrASizeWithATargetAreRefused)
{
    QQuickItem parent;
    QQuickItem item(&parent);
    item.setParentItem(&parent);
    // In order: a horizontal line against a vertical one, a position with no item to refer to, a
    // width tied to another item's width, and a size with no item to apply it to. Sizes take a
    // constant and nothing else.
    const Constraint refused[] = {
        {&item, AnchorLine::left, &parent, AnchorLine::top},
        {&item, AnchorLine::left, nullptr, AnchorLine::left},
        {&item, AnchorLine::width, &parent, AnchorLine::width},
        {nullptr, AnchorLine::width, nullptr, AnchorLine::width, 5},
    };
    for (const Constraint& c : refused)
        EXPECT_THROW(c.activate(), std::invalid_argument);
    // A refused constraint must not be recorded either.
    EXPECT_TRUE(immediateConstraints(&item).empty());
}

TEST(ViewAnimationTest, AddingPinnedToTheEdgesFillsTheContainerAndFollowsIt)
{
    QQuickItem container;
    container.setSize({120, 90});
    QQuickItem child;
    child.setSize({10, 10});
    // The child is parented and placed by the time the call returns; only the opacity takes time,
    // so it alone is waited for at the end.
    addChildAnimated(&container, &child, 10, LayoutConstraint::pinToEdges);
    EXPECT_EQ(child.parentItem(), &container);
    EXPECT_EQ(QRectF(child.position(), child.size()), QRectF(0, 0, 120, 90));
    container.setSize({200, 50});
    EXPECT_EQ(child.size(), QSizeF(200, 50));
    ASSERT_TRUE(QTest::qWaitFor([&] { return child.opacity() == 1.0; }, 5000));
}

TEST(ViewAnimationTest, DisablingActionsStopsGeometryAndContentAnimationsOnly)
{
    QuickHarness harness;
    QObject* root = harness.loadData(R"(
import QtQuick
Item {
    Rectangle {
        objectName: "layer"
        width: 10; height: 10
        Behavior on x { objectName: "x"; NumberAnimation { duration: 100000 } }
        Behavior on width { objectName: "width"; NumberAnimation { duration: 100000 } }
        Behavior on visible { objectName: "visible"; NumberAnimation { duration: 100000 } }
        Behavior on opacity { objectName: "opacity"; NumberAnimation { duration: 100000 } }
        Behavior on color { objectName: "color"; ColorAnimation { duration: 100000 } }
    }
    Column {
        objectName: "column"
        add: Transition { objectName: "add"; NumberAnimation { properties: "y"; duration: 100000 } }
        move: Transition { objectName: "move"; NumberAnimation { properties: "y"; duration: 100000 } }
    }
}
)",
        {}, {100, 100});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    QQuickItem* layer = harness.item(QStringLiteral("layer"));
    QQuickItem* column = harness.item(QStringLiteral("column"));
    disableActions(layer);
    disableActions(column);
    // A null item is accepted and ignored.
    disableActions(nullptr);

    // Behaviors and Transitions are plain QObjects and not items, so they are looked up by object
    // name through findChild.
    const auto isEnabled = [&](const char* name) { return root->findChild<QObject*>(QString::fromLatin1(name))->property("enabled").toBool(); };
    for (const char* name : {"x", "width", "visible", "add", "move"})
        EXPECT_FALSE(isEnabled(name)) << name;
    for (const char* name : {"opacity", "color"})
        EXPECT_TRUE(isEnabled(name)) << name;
    // Written as QML writes them, through the Behaviors.
    layer->setProperty("x", 40);
    layer->setProperty("width", 70);
    layer->setProperty("opacity", 0.5);
    EXPECT_EQ(layer->x(), 40.0);
    EXPECT_EQ(layer->width(), 70.0);
    // Opacity starts at 1 and takes 100000 ms to reach 0.5, so right after the write it must still
    // be above the target. x and width, with their Behaviors disabled, are already at theirs.
    EXPECT_GT(layer->opacity(), 0.5) << "still animating";
}
