// The stand-alone search control's model: highlighting with the arrow keys, Return, editing and reset.
#include "Lumaveil/App/Browse/SearchFieldModel.h"
#include "Lumaveil/App/tests/AppTestSupport.h"

#include "Testing/QuickTest.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumaveil;

TEST(SearchFieldModelTest, ArrowKeysWalkTheSuggestionsWithoutWrapping)
{
    SearchFieldModel model;
    // With no suggestions there is nothing to step to, so the call leaves the highlight unset.
    model.highlightNextSuggestion();
    EXPECT_FALSE(model.highlightedSuggestion());
    model.setSuggestions({"ocean", "ocean calm", "oceanic"});
    EXPECT_TRUE(model.isActive()) << "arriving suggestions make the field active";
    model.highlightPreviousSuggestion();
    EXPECT_FALSE(model.highlightedSuggestion()) << "up with nothing highlighted changes nothing";
    // The last word is listed twice on purpose: the fourth step down has nowhere to go and stays
    // on oceanic instead of wrapping to ocean.
    for (const char* expected : {"ocean", "ocean calm", "oceanic", "oceanic"}) {
        model.highlightNextSuggestion();
        EXPECT_EQ(model.highlightedSuggestion(), QString::fromLatin1(expected));
    }
    // From the third suggestion two steps up reach the first, and one more clears the highlight
    // instead of jumping to the end.
    model.highlightPreviousSuggestion();
    model.highlightPreviousSuggestion();
    EXPECT_EQ(model.highlightedSuggestion(), QStringLiteral("ocean"));
    model.highlightPreviousSuggestion();
    EXPECT_FALSE(model.highlightedSuggestion()) << "up on the first leaves the list";
}

TEST(SearchFieldModelTest, ReturnSubmitsTheHighlightOrTheUntrimmedTextAndEditingClearsTheHighlight)
{
    SearchFieldModel model;
    QSignalSpy submitted(&model, &SearchFieldModel::submitted);
    model.setSuggestions({"sunset", "sunrise"});
    model.highlightNextSuggestion();
    // The highlighted suggestion wins over the typed text, so sun commits as sunset.
    EXPECT_EQ(model.commitText(QStringLiteral("sun")), QStringLiteral("sunset"));
    EXPECT_EQ(model.commitText(QString()), QString()) << "an empty text is left to the platform";

    // The marker differs from an empty string, so the check below also fails if stringChanged is
    // never emitted. The handler reads the highlight during the signal, which is what makes the
    // order visible.
    QString seenHighlight = QStringLiteral("unset");
    QObject::connect(&model, &SearchFieldModel::stringChanged, [&] { seenHighlight = model.highlightedText(); });
    model.textEdited(QStringLiteral("sunr"));
    EXPECT_EQ(seenHighlight, QString()) << "the highlight clears before the string changes";

    // The highlight was cleared by the edit above, so the passed text itself is submitted, with
    // both leading and trailing spaces kept.
    model.endEditing(QStringLiteral("  sun  "));
    ASSERT_EQ(submitted.size(), 1);
    EXPECT_EQ(submitted[0][0].toString(), QStringLiteral("  sun  "));
    EXPECT_FALSE(model.isActive());
    model.endEditing(QString());
    EXPECT_EQ(submitted.size(), 1) << "an empty text is never submitted";

    model.reset();
    EXPECT_TRUE(model.string().isEmpty());
    EXPECT_TRUE(model.suggestions().isEmpty());
}

TEST(SearchFieldModelTest, TheControlShowsTheOwnersCompletionsUnderItselfAndSubmitsAChosenOne)
{
    tovrani::QuickHarness harness;
    QObject* root = harness.loadModule("Lumaveil.App", "SearchField", {{"width", 240}}, {320, 240});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    auto* model = root->property("model").value<SearchFieldModel*>();
    ASSERT_TRUE(model);
    // The signal is named as a string because the control is known here only as a QObject, with no
    // C++ class to take a member pointer from.
    QSignalSpy submitted(root, SIGNAL(submitted(QString)));
    auto* input = harness.find<QQuickItem>(QStringLiteral("searchFieldInput"));
    ASSERT_TRUE(input);
    // Key events are sent to the window, which passes them to the item with active focus, so the
    // input needs focus before the typing starts.
    input->forceActiveFocus();
    for (const char key : {'s', 'u', 'n'})
        QTest::keyClick(harness.window(), key);
    EXPECT_EQ(model->string(), QStringLiteral("sun"));
    // The test plays the owner here: typing only changes the string, and the suggestions are
    // supplied from outside.
    model->setSuggestions({QStringLiteral("sunset"), QStringLiteral("sunrise")});
    auto* window = harness.find<QObject>(QStringLiteral("searchCompletionWindow"));
    ASSERT_TRUE(window);
    // The completion list may open a few event loop turns later, so its state is polled for up to
    // three seconds before the height is read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->property("opened").toBool(); }, 3000));
    // Two rows of 21 and a fixed 10 make 52.
    EXPECT_EQ(window->property("height").toDouble(), 21 * 2 + 10);
    // The first Down highlights sunset and the second sunrise, so Return submits sunrise rather
    // than the typed sun.
    QTest::keyClick(harness.window(), Qt::Key_Down);
    QTest::keyClick(harness.window(), Qt::Key_Down);
    EXPECT_EQ(model->highlightedSuggestion(), QStringLiteral("sunrise"));
    QTest::keyClick(harness.window(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return submitted.size() == 1; }, 3000));
    EXPECT_EQ(submitted[0][0].toString(), QStringLiteral("sunrise"));
    EXPECT_FALSE(model->isActive());
}

TEST(SearchFieldModelTest, TheTypedPartOfASuggestionIsItsFirstCaseInsensitiveOccurrence)
{
    // The expected before, match and after parts join up to the whole suggestion in each row.
    struct Case {
        const char* suggestion;
        const char* typed;
        const char* before;
        const char* match;
        const char* after;
    };
    // The match keeps the suggestion's own case, so typing SEA yields sea, and only the first of
    // two occurrences is split out. With no match, or with nothing typed, the whole suggestion
    // lands in the before part.
    const Case cases[] = {
        {"ocean calm", "oce", "", "oce", "an calm"},
        {"Deep Ocean", "ocean", "Deep ", "Ocean", ""},
        {"sea sea", "SEA", "", "sea", " sea"},
        {"forest", "ocean", "forest", "", ""},
        {"forest", "", "forest", "", ""},
    };
    for (const Case& c : cases) {
        // The trace joins both strings because forest appears in two rows and would not identify
        // the failing one alone.
        SCOPED_TRACE(c.suggestion + std::string(" / ") + c.typed);
        const QVariantMap parts = SearchFieldModel::labelParts(QString::fromLatin1(c.suggestion), QString::fromLatin1(c.typed));
        EXPECT_EQ(parts.value("before").toString(), QLatin1String(c.before));
        EXPECT_EQ(parts.value("typed").toString(), QLatin1String(c.match));
        EXPECT_EQ(parts.value("after").toString(), QLatin1String(c.after));
    }
}

TEST(SearchFieldModelTest, ClearFocusesAnIdleFieldButLeavesItInactiveAndLeavingTheForegroundEndsEditing)
{
    tovrani::QuickHarness harness;
    // The header adds a caption row to the list, so two suggestions need 21 * 3 + 10 = 73 instead
    // of 52.
    QObject* root = harness.loadModule("Lumaveil.App", "SearchField", {{"width", 240}, {"showsHeader", true}}, {320, 240});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    auto* model = root->property("model").value<SearchFieldModel*>();
    QSignalSpy submitted(root, SIGNAL(submitted(QString)));
    auto* input = harness.find<QQuickItem>(QStringLiteral("searchFieldInput"));
    auto* clear = harness.find<QQuickItem>(QStringLiteral("searchFieldClear"));
    ASSERT_TRUE(input && clear);

    input->forceActiveFocus();
    for (const char key : {'s', 'u', 'n'})
        QTest::keyClick(harness.window(), key);
    model->setSuggestions({QStringLiteral("sunset"), QStringLiteral("Midsummer sun")});
    auto* window = harness.find<QObject>(QStringLiteral("searchCompletionWindow"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->property("opened").toBool(); }, 3000));
    // The "Trending" caption takes one row.
    EXPECT_EQ(window->property("height").toDouble(), 21 * 3 + 10);
    EXPECT_EQ(harness.find<QQuickItem>(QStringLiteral("searchCompletionHeader"))->property("text").toString(), QStringLiteral("Trending"));

    // Clear on an active field: the text goes, the field stays focused but inactive, the model keeps its string.
    ASSERT_TRUE(QTest::qWaitFor([&] { return clear->isVisible(); }, 3000));
    // The click position is given in window coordinates, so a point inside the clear button is
    // mapped out of the button's own space first.
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, clear->mapToScene(QPointF(8, 8)).toPoint());
    EXPECT_TRUE(input->property("text").toString().isEmpty());
    EXPECT_TRUE(input->hasActiveFocus());
    EXPECT_FALSE(model->isActive());
    EXPECT_FALSE(model->showsCompletions());
    // The visible text and the model's string differ from here on: the input is empty while the
    // model still holds sun. Clearing does not count as submitting.
    EXPECT_EQ(model->string(), QStringLiteral("sun"));
    EXPECT_EQ(submitted.size(), 0);

    // Clear on an idle field focuses it, inactive.
    input->setFocus(false);
    // Confirms that focus is really gone, so the focus seen after clear can only come from that
    // call.
    ASSERT_FALSE(input->hasActiveFocus());
    // The method is called by name through the meta-object. On the same thread it runs at once, so
    // the focus can be checked without waiting.
    QMetaObject::invokeMethod(model, "clear");
    EXPECT_TRUE(input->hasActiveFocus());
    EXPECT_FALSE(model->isActive());

    // Typing again, then the application leaves the foreground: editing ends and the text is submitted.
    QTest::keyClick(harness.window(), 'x');
    EXPECT_TRUE(model->isActive());
    // The state change is handed straight to the model, so the test need not move a real window to
    // the background. The submitted text is x and not sunx, because clear had emptied the input.
    model->applicationStateChanged(Qt::ApplicationInactive);
    ASSERT_TRUE(QTest::qWaitFor([&] { return submitted.size() == 1; }, 3000));
    EXPECT_EQ(submitted[0][0].toString(), QStringLiteral("x"));
    EXPECT_FALSE(model->isActive());
    EXPECT_FALSE(input->hasActiveFocus());
    model->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(submitted.size(), 1) << "an idle field ignores it";
}

// A click off the text line of an idle field (on the magnifier, near its top or bottom edge, in the gap
// before the clear button) focuses the text all the same.
TEST(SearchFieldModelTest, AClickAnywhereOnAnIdleFieldFocusesIt)
{
    tovrani::QuickHarness harness;
    QObject* root = harness.loadModule("Lumaveil.App", "SearchField", {{"width", 240}}, {320, 240});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    auto* field = qobject_cast<QQuickItem*>(root);
    auto* input = harness.find<QQuickItem>(QStringLiteral("searchFieldInput"));
    ASSERT_TRUE(field && input);
    // A frame is awaited before the field's height and scene positions are used to place the
    // clicks.
    ASSERT_TRUE(harness.waitForFrame());
    // The points are in the field's own coordinates. The bottom one is derived from the actual
    // height, so it stays 1.5 inside the edge if the height changes.
    const struct {
        const char* where;
        QPointF at;
    } cases[] = {
        {"the magnifier", {14, 14}},
        {"near the top edge", {120, 1.5}},
        {"near the bottom edge", {60, field->height() - 1.5}},
        {"left of the magnifier", {3, 14}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        // Focus is dropped before each click; otherwise the focus won by the previous case would
        // let the next one pass without doing anything.
        input->setFocus(false);
        ASSERT_FALSE(input->hasActiveFocus());
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, field->mapToScene(c.at).toPoint());
        EXPECT_TRUE(QTest::qWaitFor([&] { return input->hasActiveFocus(); }, 2000));
    }
}
