/*
 * Registers builders on a NavigationRouter by route type, then resolves routes both as a View and
 * as a page item. A builder may return either kind, and the tests check that the router converts
 * to the kind asked for. The log is part of the checked behaviour: the fixture captures it from
 * before the first router exists, and tests compare the router's lines exactly and in order. Some
 * tests clear the capture after registering, so that just the resolutions are compared.
 */
#include "NavigationTestSupport.h"

#include "TovraniCore/Navigation/NavigationRouter.h"

#include <QQmlComponent>
#include <QQmlEngine>

#include <gtest/gtest.h>

#include <memory>

using namespace tovrani;
using namespace navtest;

namespace {

// Base and Derived hold the same int and hash alike, so a router that went by content could mix
// them up. They can be told apart by type alone.
struct Base {
    int value = 0;
    bool operator==(const Base&) const = default;
};
struct Derived : Base {
    bool operator==(const Derived&) const = default;
};
size_t qHash(const Base& b, size_t seed = 0)
{
    return ::qHash(b.value, seed);
}
size_t qHash(const Derived& d, size_t seed = 0)
{
    return ::qHash(d.value, seed);
}

// Matched against the end of a record's file path, which keeps lines logged by other sources out
// of the comparisons.
const QString routerFile = QStringLiteral("NavigationRouter.cpp");

class NavigationRouterTest : public ::testing::Test {
protected:
    platform::ScopedLogCapture capture;
    QQmlEngine engine;
};

TEST_F(NavigationRouterTest, EveryRouterLogsItsCreationOnce)
{
    NavigationRouter first;
    NavigationRouter second;
    EXPECT_TRUE(linesEndWith(
        linesFrom(capture, routerFile), {QStringLiteral("Initialized NavigationRouter"), QStringLiteral("Initialized NavigationRouter")}));
    // linesEndWith looks at the end of a line, so the prefix needs this check of its own. It stops
    // at the colon to stay independent of the line number.
    EXPECT_TRUE(linesFrom(capture, routerFile).first().contains(QStringLiteral("🧭 [NavigationRouter.cpp:")));
}

TEST_F(NavigationRouterTest, ALaterRegistrationReplacesTheEarlierOfEitherKind)
{
    NavigationRouter router;
    QQuickItem page;
    int viewBuilds = 0;
    router
        .navigationDestination<Page>([&](const Page&) {
            ++viewBuilds;
            return View();
        })
        .navigationDestination<Page>([&](const Page&) { return &page; });

    // The helper is qualified because the local item named page hides it.
    EXPECT_EQ(router.viewController(navtest::page("A")), &page);
    // Neither registering nor replacing a builder runs it, so the View builder was not called at
    // all.
    EXPECT_EQ(viewBuilds, 0);
    EXPECT_TRUE(linesEndWith(linesFrom(capture, routerFile), {
                                                                 QStringLiteral("Initialized NavigationRouter"),
                                                                 QStringLiteral("Registered View destination for Page"),
                                                                 QStringLiteral("Registered ViewController destination for Page"),
                                                                 QStringLiteral("Resolved ViewController for route page(A)"),
                                                             }));
}

TEST_F(NavigationRouterTest, AViewOfAPageDestinationEmbedsTheOnePageTheBuilderMade)
{
    NavigationRouter router;
    int builds = 0;
    // The test keeps ownership of the page; the builder lends out a raw pointer, and the View must
    // hand back that same pointer.
    auto page = std::make_unique<QQuickItem>();
    router.navigationDestination<Page>([&](const Page&) {
        ++builds;
        return page.get();
    });
    capture.sink().clear();

    const View view = router.view(navtest::page("A"));
    // Checked before createItem: the builder already ran inside view(), and the View carries the
    // finished page rather than a recipe for it.
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(view.item, page.get());
    EXPECT_EQ(view.identity, navtest::page("A"));
    EXPECT_EQ(view.createItem(&engine), page.get());
    EXPECT_TRUE(linesEndWith(linesFrom(capture, routerFile), {QStringLiteral("Resolved ViewController for route page(A), wrapping in AnyView")}));
}

TEST_F(NavigationRouterTest, ViewDestinationsGiveEachValueItsIdentityAndHostTheirComponentAsAPage)
{
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nItem { property string title }", QUrl());
    NavigationRouter router;
    // Both views share one component and differ just in the title, so their identity has to come
    // from the route value.
    router.navigationDestination<Page>([&](const Page& p) { return View::fromComponent(&component, {{QStringLiteral("title"), p.name}}); });
    const View a = router.view(navtest::page("A"));
    const View b = router.view(navtest::page("B"));
    EXPECT_EQ(a.component, &component);
    EXPECT_EQ(a.identity, navtest::page("A"));
    EXPECT_EQ(b.identity, navtest::page("B"));
    capture.sink().clear();

    // This item is built from the component for this call, so the test takes ownership. As the
    // last local it is deleted before the component and the engine.
    std::unique_ptr<QQuickItem> hosted(router.viewController(navtest::page("B")));
    ASSERT_TRUE(hosted);
    EXPECT_EQ(hosted->property("title").toString(), QStringLiteral("B"));
    EXPECT_TRUE(linesEndWith(linesFrom(capture, routerFile), {QStringLiteral("Resolved View for route page(B), wrapping in NSHostingController")}));
}

TEST_F(NavigationRouterTest, UnregisteredRoutesWarnOnEveryResolutionAndGiveEmptyResults)
{
    NavigationRouter router;
    // The address merely makes the View non-empty; the test never asks for an item from it.
    router.navigationDestination<Base>([](const Base&) { return View::fromUrl(QUrl(QStringLiteral("qrc:/x.qml"))); });
    capture.sink().clear();

    EXPECT_TRUE(router.view(navtest::page("A")).isEmpty());
    std::unique_ptr<QQuickItem> empty(router.viewController(navtest::page("A")));
    // An unknown route still gives a real item, one without children, instead of null.
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->childItems().isEmpty());
    // A subclass of a registered type has a key of its own.
    EXPECT_TRUE(router.view(Route(Derived{})).isEmpty());

    const QStringList lines = linesFrom(capture, routerFile);
    EXPECT_TRUE(linesEndWith(lines, {
                                        QStringLiteral("Attempting to present unregistered route: page(A)"),
                                        QStringLiteral("Attempting to present unregistered route: page(A)"),
                                        QStringLiteral("Attempting to present unregistered route: Derived"),
                                    }));
    // Goes through the records themselves because linesFrom keeps just the message and drops the
    // priority. The successful resolution of Base comes after this loop, so nothing it logs is
    // judged here.
    for (const auto& record : capture.records()) {
        if (record.file.endsWith(routerFile)) {
            EXPECT_EQ(record.priority, platform::LogPriority::warning);
        }
    }
    EXPECT_FALSE(router.view(Route(Base{})).isEmpty());
}

} // namespace
