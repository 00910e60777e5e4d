/*
 * Runs operations on the three navigator kinds and checks which route lists they publish. A table
 * holds most cases: a row gives a start list, an operation and the lists expected from it, and one
 * parameterized test runs them all. The separate tests cover the replay and signal order of the
 * publishers, the filtering of the top route, and the equality of Route values. An operation that
 * is rejected must publish nothing, which is a different result from publishing an unchanged list.
 */
#include "NavigationTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tovrani;
using namespace navtest;

namespace {

// One row of the table. The name also selects the navigator through its prefix, and an empty
// published list means that the operation must leave the navigator silent and unchanged.
struct PublicationCase {
    const char* name;
    Routes start;
    std::function<void(Navigator&)> operation;
    std::vector<Routes> published;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name for the parameter
// in its messages.
void PrintTo(const PublicationCase& c, std::ostream* os)
{
    *os << c.name;
}

class NavigatorPublications : public ::testing::TestWithParam<PublicationCase> {};

TEST_P(NavigatorPublications, PublishEachChangeOnceAndNothingWhenRejected)
{
    const PublicationCase& c = GetParam();
    // The operation decides the kind of navigator by what it casts to.
    CollectionNavigator collection(c.start);
    // All three kinds are built from the same start list, but the operation touches just the one
    // that target points to.
    QueueNavigator queue(c.start);
    RootStackNavigator stack(c.start);
    Navigator* target = nullptr;
    const QString name = QString::fromLatin1(c.name);
    // The prefix must agree with the type given to on(), because the static_cast there is
    // unchecked. A name with neither of these two prefixes gets the stack navigator.
    if (name.startsWith(QLatin1String("collection")))
        target = &collection;
    else if (name.startsWith(QLatin1String("queue")))
        target = &queue;
    else
        target = &stack;

    // Subscribes before the operation and drops the replayed start list, so what it records comes
    // from the operation alone.
    Publications publications(*target);
    c.operation(*target);
    EXPECT_EQ(publications.lists, c.published);
    // The list the navigator holds afterwards must be the last one it published, or the start list
    // if it published none.
    if (!c.published.empty())
        EXPECT_EQ(target->routes(), c.published.back());
    else
        EXPECT_EQ(target->routes(), c.start);
}

// Adapts an operation on one navigator kind to the common signature of the table. N has to be
// written out at the call, since it can't be deduced from a lambda. The closure keeps its own copy
// of f.
template <typename N>
std::function<void(Navigator&)> on(std::function<void(N&)> f)
{
    return [f](Navigator& n) { f(static_cast<N&>(n)); };
}

// A move is published as two steps, a removal and an insertion: move(0, 2) on A, B, C gives B, C
// and then B, C, A. The target index counts in the shortened list, so 2 is already the end there,
// and 3, the old count, is accepted as the end too.
INSTANTIATE_TEST_SUITE_P(Tables, NavigatorPublications,
    ::testing::Values(
        // CollectionNavigator
        PublicationCase{"collection_move_0_to_2", pages({"A", "B", "C"}), on<CollectionNavigator>([](auto& n) { n.move(0, 2); }),
            {pages({"B", "C"}), pages({"B", "C", "A"})}},
        PublicationCase{"collection_move_to_count_goes_last", pages({"A", "B", "C"}), on<CollectionNavigator>([](auto& n) { n.move(0, 3); }),
            {pages({"B", "C"}), pages({"B", "C", "A"})}},
        PublicationCase{"collection_move_out_of_range", pages({"A", "B"}), on<CollectionNavigator>([](auto& n) {
                            // With two routes the last valid source is 1 and the largest accepted
                            // target is 2. The bad targets must be refused before the route is
                            // taken out, or the shortened list would be published.
                            n.move(2, 0);
                            n.move(0, 3);
                            n.move(0, -1);
                        }),
            {}},
        PublicationCase{"collection_insert_at_count_appends", pages({"A"}), on<CollectionNavigator>([](auto& n) { n.insert(page("B"), 1); }),
            {pages({"A", "B"})}},
        PublicationCase{"collection_insert_out_of_range", pages({"A"}), on<CollectionNavigator>([](auto& n) {
                            // Index 1, the count, would append; 2 and -1 lie outside the range and
                            // are ignored.
                            n.insert(page("B"), 2);
                            n.insert(page("B"), -1);
                        }),
            {}},
        PublicationCase{
            "collection_remove_absent_publishes_once", pages({"A"}), on<CollectionNavigator>([](auto& n) { n.remove(page("Z")); }), {pages({"A"})}},
        PublicationCase{
            "collection_remove_every_equal", pages({"A", "B", "A"}), on<CollectionNavigator>([](auto& n) { n.remove(page("A")); }), {pages({"B"})}},
        PublicationCase{"collection_replace_and_remove_at_bounds", pages({"A", "B"}), on<CollectionNavigator>([](auto& n) {
                            // Unlike insert, replace and remove need an existing element, so index
                            // 2, the count, is refused by both. Just the replacement at 1 is
                            // published.
                            n.replace(2, page("C"));
                            n.remove(2);
                            n.replace(1, page("C"));
                        }),
            {pages({"A", "C"})}},
        PublicationCase{"collection_set_empty_empties", pages({"A"}), on<CollectionNavigator>([](auto& n) { n.setRoutes({}); }), {Routes{}}},
        // QueueNavigator
        PublicationCase{"queue_enqueue_present_does_nothing", pages({"A"}), on<QueueNavigator>([](auto& n) { n.enqueue(page("A")); }), {}},
        PublicationCase{"queue_dequeue_empty_does_nothing", {}, on<QueueNavigator>([](auto& n) { EXPECT_FALSE(n.dequeue()); }), {}},
        PublicationCase{"queue_enqueue_contents_twice_on_empty", {}, on<QueueNavigator>([](auto& n) {
                            // Both copies of A get in because new routes are compared with the
                            // queue as it was before the call, not with each other.
                            n.enqueue(pages({"A", "A"}));
                        }),
            {pages({"A", "A"})}},
        PublicationCase{"queue_enqueue_contents_skips_present", pages({"A"}), on<QueueNavigator>([](auto& n) {
                            // A is already queued and is left out, so B alone is added. If nothing
                            // is left to add, as in the next row, this overload still publishes
                            // the list, while enqueueing a single present route stays silent.
                            n.enqueue(pages({"A", "B"}));
                        }),
            {pages({"A", "B"})}},
        PublicationCase{"queue_enqueue_contents_nothing_new_republishes", pages({"A"}), on<QueueNavigator>([](auto& n) { n.enqueue(pages({"A"})); }),
            {pages({"A"})}},
        PublicationCase{
            "queue_dequeue_returns_first", pages({"A", "B"}), on<QueueNavigator>([](auto& n) { EXPECT_EQ(n.dequeue(), page("A")); }), {pages({"B"})}},
        PublicationCase{"queue_set_empty_empties", pages({"A"}), on<QueueNavigator>([](auto& n) { n.setRoutes({}); }), {Routes{}}},
        // RootStackNavigator
        PublicationCase{"stack_pop_to_last_occurrence", pages({"R", "A", "B", "A", "C"}), on<RootStackNavigator>([](auto& n) { n.pop(page("A")); }),
            {pages({"R", "A", "B", "A"})}},
        PublicationCase{"stack_pop_to_top_or_absent", pages({"R", "A", "C"}), on<RootStackNavigator>([](auto& n) {
                            // C is already on top, so there is nothing above it to remove, and Z
                            // is not in the stack. Neither call publishes.
                            n.pop(page("C"));
                            n.pop(page("Z"));
                        }),
            {}},
        PublicationCase{"stack_pop_keeps_root", pages({"R"}), on<RootStackNavigator>([](auto& n) { n.pop(); }), {}},
        PublicationCase{
            "stack_pop_to_root_on_root_republishes", pages({"R"}), on<RootStackNavigator>([](auto& n) { n.popToRoot(); }), {pages({"R"})}},
        PublicationCase{"stack_set_empty_ignored", pages({"R", "A"}), on<RootStackNavigator>([](auto& n) { n.setRoutes({}); }), {}},
        PublicationCase{
            "stack_push_allows_duplicates", pages({"R"}), on<RootStackNavigator>([](auto& n) { n.push(page("R")); }), {pages({"R", "R"})}},
        PublicationCase{"stack_replace_root_of_empty", {}, on<RootStackNavigator>([](auto& n) { n.replaceRoot(page("R")); }), {pages({"R"})}},
        PublicationCase{"stack_pop_to_root_of_empty_does_nothing", {}, on<RootStackNavigator>([](auto& n) {
                            // An empty stack has no root to return to, so nothing is published,
                            // whereas a stack of just the root publishes its list again. Asking
                            // for the missing root gives an empty Route.
                            n.popToRoot();
                            EXPECT_TRUE(n.root().isEmpty());
                        }),
            {}}));

TEST(NavigatorTest, RoutesPublisherReplaysTheCurrentListAndSignalsWillChangeFirst)
{
    CollectionNavigator navigator(pages({"A"}));
    std::vector<Routes> seen;
    QStringList order;
    QObject::connect(&navigator, &Navigator::routesWillChange, [&] { order << QStringLiteral("will"); });
    auto subscription = navigator.routesPublisher().sink([&](const Routes& r) {
        seen.push_back(r);
        order << QStringLiteral("value");
    });
    navigator.append(page("B"));
    EXPECT_EQ(seen, (std::vector<Routes>{pages({"A"}), pages({"A", "B"})}));
    // The first value is the replay during sink, which no signal precedes. The append then signals
    // before its value arrives.
    EXPECT_EQ(order, (QStringList{QStringLiteral("value"), QStringLiteral("will"), QStringLiteral("value")}));
}

TEST(NavigatorTest, TopRoutePublisherSkipsEmptyListsAndRepeats)
{
    RootStackNavigator navigator(pages({"R"}));
    std::vector<Route> tops;
    auto subscription = navigator.topRoutePublisher().sink([&](const Route& r) { tops.push_back(r); });
    // Publishes R again, which is dropped as a repeat. After the push gives A, the empty list adds
    // no top, and the list R, A is compared with the last top sent, still A, so it is dropped too.
    // The final pop brings R back.
    navigator.popToRoot();
    navigator.push(page("A"));
    navigator.assignRoutes({});
    navigator.assignRoutes(pages({"R", "A"}));
    navigator.pop();
    EXPECT_EQ(tops, (std::vector<Route>{page("R"), page("A"), page("R")}));
}

TEST(RouteTest, EqualityNeedsTheSameTypeAndValue)
{
    EXPECT_EQ(page("A"), page("A"));
    EXPECT_NE(page("A"), page("B"));
    EXPECT_NE(Route(1), Route(QStringLiteral("1")));
    // The same number as int and as long makes two different routes, because the stored type
    // counts.
    EXPECT_NE(Route(1), Route(1L));
    EXPECT_EQ(Route(QStringLiteral("x")).description(), QStringLiteral("x"));
    EXPECT_EQ(page("A").description(), QStringLiteral("page(A)"));
    EXPECT_EQ(page("A").typeName(), QStringLiteral("Page"));
    EXPECT_EQ(page("A").hash(), page("A").hash());
    // An ASSERT, because the next line dereferences the pointer. Asking for a type other than the
    // stored one gives null, as the last check shows.
    ASSERT_NE(page("A").value<Page>(), nullptr);
    EXPECT_EQ(page("A").value<Page>()->name, QStringLiteral("A"));
    EXPECT_EQ(page("A").value<int>(), nullptr);
}

} // namespace
