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
    model.highlightNextSuggestion();
    EXPECT_FALSE(model.highlightedSuggestion());
    model.setSuggestions({"ocean", "ocean calm", "oceanic"});
    EXPECT_TRUE(model.isActive()) << "arriving suggestions make the field active";
    model.highlightPreviousSuggestion();
    EXPECT_FALSE(model.highlightedSuggestion()) << "up with nothing highlighted changes nothing";
    for (const char* expected : {"ocean", "ocean calm", "oceanic", "oceanic"}) {
        model.highlightNextSuggestion();
        EXPECT_EQ(model.highlightedSuggestion(), QString::fromLatin1(expected));
    }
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
    EXPECT_EQ(model.commitText(QStringLiteral("sun")), QStringLiteral("sunset"));
    EXPECT_EQ(model.commitText(QString()), QString()) << "an empty text is left to the platform";

    QString seenHighlight = QStringLiteral("unset");
    QObject::connect(&model, &SearchFieldModel::stringChanged, [&] { seenHighlight = model.highlightedText(); });
    model.textEdited(QStringLiteral("sunr"));
    EXPECT_EQ(seenHighlight, QString()) << "the highlight clears before the string changes";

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
    QSignalSpy submitted(root, SIGNAL(submitted(QString)));
    auto* input = harness.find<QQuickItem>(QStringLiteral("searchFieldInput"));
    ASSERT_TRUE(input);
    input->forceActiveFocus();
    for (const char key : {'s', 'u', 'n'})
        QTest::keyClick(harness.window(), key);
    EXPECT_EQ(model->string(), QStringLiteral("sun"));
    model->setSuggestions({QStringLiteral("sunset"), QStringLiteral("sunrise")});
    auto* window = harness.find<QObject>(QStringLiteral("searchCompletionWindow"));
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->property("opened").toBool(); }, 3000));
    EXPECT_EQ(window->property("height").toDouble(), 21 * 2 + 10);
    QTest::keyClick(harness.window(), Qt::Key_Down);
    QTest::keyClick(harness.window(), Qt::Key_Down);
    EXPECT_EQ(model->highlightedSuggestion(), QStringLiteral("sunrise"));
    QTest::keyClick(harness.window(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return submitted.size() == 1; }, 3000));
    EXPECT_EQ(submitted[0][0].toString(), QStringLiteral("sunrise"));
    EXPECT_FALSE(model->isActive());
}
