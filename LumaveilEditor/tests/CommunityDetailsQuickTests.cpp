/*
 * Loads the community sections from inline QML over one shared CommunityDetailsFields object and
 * checks both directions: what an input stores, and what the fields show for the stored value.
 * Each test builds its own harness and looks items up by object name, so none depends on another's
 * state. The two tests that press keys wait for an active window first; the category test invokes
 * the menu's signals directly and needs none.
 */
#include "LumaveilEditor/Community/CommunityDetailsFields.h"

#include "Testing/QuickTest.h"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumaveil;

namespace {

// The community sections in one column over one set of fields, plus a second field to move focus to.
const QByteArray sectionsQml = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumaveil.Editor
ColumnLayout {
    width: 270
    property CommunityDetailsFields fields: CommunityDetailsFields {}
    CommunityTitleSection { fields: parent.fields; Layout.fillWidth: true }
    CommunityCategorySection { fields: parent.fields; Layout.fillWidth: true }
    CommunityTagsSection { fields: parent.fields; Layout.fillWidth: true }
    CommunityDescriptionSection { fields: parent.fields; Layout.fillWidth: true }
    CommunityLinkSection { fields: parent.fields; Layout.fillWidth: true }
    CommunityWarningBanner { message: "Estimated file size (400 MB) exceeds the 400 MB limit." }
}
)";

// Keys need the active window; other tests' windows share the display, so activation is asked again.
bool activate(QQuickWindow* window)
{
    // qWaitFor processes events between its calls of the lambda, which gives the request a chance
    // to take effect. After 15 seconds it returns false, and the caller's ASSERT_TRUE ends the
    // test.
    return QTest::qWaitFor(
        [window] {
            if (!window->isActive())
                window->requestActivate();
            return window->isActive();
        },
        15000);
}

// QTest::keyClicks exists only for widgets.
void keyClicks(QQuickWindow* window, const QString& text)
{
    // toLatin1() yields 0 for a character outside Latin-1, so the texts typed here must stay
    // within that set.
    for (QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

void typeInto(QQuickWindow* window, QQuickItem* field, const QString& text)
{
    // Key clicks go to the window, which hands them to whichever item has active focus, so the
    // focus has to be set before the first key.
    field->forceActiveFocus();
    keyClicks(window, text);
}

TEST(CommunityDetailsQuick, TagsFieldKeepsTypedTextWhileFocusedAndShowsStoredValueAfter)
{
    tovrani::QuickHarness harness;
    // On failure the harness's errors are printed with the assertion, which shows why the QML did
    // not load.
    ASSERT_TRUE(harness.loadData(sectionsQml, {}, {320, 600})) << harness.errors().toStdString();
    auto* fields = harness.root()->property("fields").value<CommunityDetailsFields*>();
    ASSERT_TRUE(fields);
    auto* tags = harness.find<QQuickItem>(QStringLiteral("communityTagsField"));
    auto* title = harness.find<QQuickItem>(QStringLiteral("communityTitleField"));
    // Stops here if an item was not found, before a null pointer is used below.
    ASSERT_TRUE(tags && title);
    ASSERT_TRUE(activate(harness.window()));

    // The unfinished tag "n" is missing from the store but must stay in the field. Writing the
    // stored value back at this moment would eat the letter just typed.
    typeInto(harness.window(), tags, QStringLiteral("calm,n"));
    EXPECT_EQ(tags->property("text").toString(), QStringLiteral("calm,n"));
    EXPECT_EQ(fields->tags(), QStringLiteral("calm"));
    // Typing on finishes the second tag, which the filter now keeps.
    keyClicks(harness.window(), QStringLiteral("ight"));
    EXPECT_EQ(fields->tags(), QStringLiteral("calm,night"));
    // Leaves field and store different on purpose: "x" is shown but not stored, so there is
    // something to correct when the focus goes.
    keyClicks(harness.window(), QStringLiteral(",x"));
    EXPECT_EQ(tags->property("text").toString(), QStringLiteral("calm,night,x"));

    // Moving to the title field takes the focus from the tags field, which then has to drop "x"
    // and show what is stored.
    title->forceActiveFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tags->hasActiveFocus(); }));
    EXPECT_EQ(tags->property("text").toString(), QStringLiteral("calm,night"));

    // A value written by the host shows at once while the field is not focused.
    fields->setTags(QStringLiteral("sky sea"));
    // The space in the value handed over comes out as a comma, so the field shows the stored form
    // and not the string that was passed in.
    EXPECT_EQ(tags->property("text").toString(), QStringLiteral("sky,sea"));
}

TEST(CommunityDetailsQuick, DescriptionAndLinkFieldsStoreTheirLimits)
{
    tovrani::QuickHarness harness;
    ASSERT_TRUE(harness.loadData(sectionsQml, {}, {320, 600})) << harness.errors().toStdString();
    auto* fields = harness.root()->property("fields").value<CommunityDetailsFields*>();
    auto* description = harness.find<QQuickItem>(QStringLiteral("communityDescriptionField"));
    auto* address = harness.find<QQuickItem>(QStringLiteral("communityLinkURLField"));
    ASSERT_TRUE(fields && description && address);
    ASSERT_TRUE(activate(harness.window()));

    // A paste of 150 characters keeps the first 100, in the store and in the field.
    description->setProperty("text", QString(150, QLatin1Char('d')));
    // The text arrives as one change of the property, not key by key, so this checks that a long
    // value is cut, not merely that further typing is stopped at the limit.
    EXPECT_EQ(fields->details(), QString(100, QLatin1Char('d')));
    EXPECT_EQ(description->property("text").toString(), QString(100, QLatin1Char('d')));
    // Two lines are reserved even when empty.
    fields->setDetails(QString());
    EXPECT_GT(description->height(), description->property("implicitHeight").toReal() * 0.9);

    typeInto(harness.window(), address, QStringLiteral("example.com/artist"));
    // The scheme is added in the store while the field is still being edited. The field's own text
    // is compared only after Return.
    EXPECT_EQ(fields->linkURL(), QStringLiteral("https://example.com/artist"));
    QTest::keyClick(harness.window(), Qt::Key_Return);
    EXPECT_EQ(address->property("text").toString(), QStringLiteral("https://example.com/artist"));
}

TEST(CommunityDetailsQuick, CategoryMenuFaceFollowsTheChoice)
{
    tovrani::QuickHarness harness;
    ASSERT_TRUE(harness.loadData(sectionsQml, {}, {320, 600})) << harness.errors().toStdString();
    auto* fields = harness.root()->property("fields").value<CommunityDetailsFields*>();
    auto* faceTitle = harness.find<QQuickItem>(QStringLiteral("communityCategoryTitle"));
    auto* faceSymbol = harness.find<QQuickItem>(QStringLiteral("communityCategorySymbol"));
    ASSERT_TRUE(fields && faceTitle && faceSymbol);
    // Without a choice the face shows its placeholder and no symbol, the same text the last step
    // returns to.
    EXPECT_EQ(faceTitle->property("text").toString(), QStringLiteral("Select category"));
    EXPECT_FALSE(faceSymbol->isVisible());

    auto* menu = harness.find<QObject>(QStringLiteral("communityCategoryMenu"));
    ASSERT_TRUE(menu);
    QMetaObject::invokeMethod(menu, "open");
    // The entry can appear some time after the menu is told to open, so the test waits until it
    // can be found.
    ASSERT_TRUE(QTest::qWaitFor([&] { return harness.find<QObject>(QStringLiteral("communityCategory_sci-fi")) != nullptr; }));
    // A signal can be invoked by name like a method. This runs the entry's handlers without a
    // mouse click and, within one thread, before the call returns, so the results are checked
    // straight away.
    QMetaObject::invokeMethod(harness.find<QObject>(QStringLiteral("communityCategory_sci-fi")), "triggered");
    EXPECT_EQ(fields->categoryIdentifier(), QStringLiteral("sci-fi"));
    EXPECT_EQ(faceTitle->property("text").toString(), QStringLiteral("Sci-Fi"));
    EXPECT_EQ(faceSymbol->property("name").toString(), QStringLiteral("gyroscope"));
    EXPECT_TRUE(faceSymbol->isVisible());

    // Choosing the empty entry has to clear the stored category as well as the face.
    QMetaObject::invokeMethod(harness.find<QObject>(QStringLiteral("communityCategoryNone")), "triggered");
    EXPECT_FALSE(fields->hasCategory());
    EXPECT_EQ(faceTitle->property("text").toString(), QStringLiteral("Select category"));
}

} // namespace
