/*
 * Checks the parsers for three button layout notations and the choice of settings tool for each
 * desktop. The parsing tests are tables: a text goes through one parser and the result is
 * compared, as text, with the expected layout. An expected nullopt means the text must be
 * rejected, while an empty ButtonLayout means it is valid but names no button. The desktop test
 * runs no real command: a fake runner answers from a script, and both the layout and the exact
 * sequence of calls are compared.
 */
#include "Platform/DesktopPicture/tests/FakeDesktopCommandRunner.h"
#include "Platform/WindowFrame/WindowFrame.h"

#include <gtest/gtest.h>

#include <functional>

using namespace platform;

namespace {

constexpr WindowButton minimizeButton = WindowButton::minimize;
constexpr WindowButton maximizeButton = WindowButton::maximize;
constexpr WindowButton closeButton = WindowButton::close;

// Makes layouts comparable as text, so that a failure prints something readable: rightSide becomes
// "[| min max close ]". A missing layout ("none") stays distinct from one without buttons ("[|
// ]").
std::string describe(const std::optional<ButtonLayout>& layout)
{
    if (!layout)
        return "none";
    const auto side = [](const QList<WindowButton>& buttons) {
        std::string text;
        for (const WindowButton button : buttons)
            text += button == minimizeButton ? "min " : button == maximizeButton ? "max " : "close ";
        return text;
    };
    return "[" + side(layout->leading) + "| " + side(layout->trailing) + "]";
}

// The expected value for ordinary right-hand layouts and also for every fallback in the desktop
// test, which holds because a test below ties it to defaultButtonLayout().
const ButtonLayout rightSide{{}, {minimizeButton, maximizeButton, closeButton}};

} // namespace

TEST(ButtonLayoutParsing, GnomeForm)
{
    struct Case {
        const char* text;
        std::optional<ButtonLayout> expected;
    };
    // Unknown names are skipped but a broken form rejects the whole text: an unclosed quote, a
    // second ':' or a ';' gives nullopt. Names are case-sensitive, so "Close,MAXIMIZE:" is valid
    // yet holds no button. For a button named twice the first place wins: "close:close,minimize"
    // keeps close leading and leaves only minimize trailing.
    const Case cases[] = {
        {"appmenu:minimize,maximize,close", rightSide},
        // As gsettings prints it.
        {"'close,minimize:'\n", ButtonLayout{{closeButton, minimizeButton}, {}}},
        {"\"close:maximize\"", ButtonLayout{{closeButton}, {maximizeButton}}},
        {"menu,icon:spacer,close", ButtonLayout{{}, {closeButton}}},
        {" close , minimize : maximize ", ButtonLayout{{closeButton, minimizeButton}, {maximizeButton}}},
        // Without ':' GNOME puts every button at the start.
        {"close,minimize", ButtonLayout{{closeButton, minimizeButton}, {}}},
        {"close:close,minimize", ButtonLayout{{closeButton}, {minimizeButton}}},
        {"Close,MAXIMIZE:", ButtonLayout{}},
        {"appmenu:", ButtonLayout{}},
        {"':'", ButtonLayout{}},
        {"", std::nullopt},
        {"''", std::nullopt},
        {"'close:minimize", std::nullopt},
        {"close:minimize:maximize", std::nullopt},
        {"close;minimize", std::nullopt},
        {"No such key \u201Cbutton-layout\u201D", std::nullopt},
    };
    // Decoded as UTF-8 because one text holds curly quotes. The text is printed on failure, since
    // the rows have no names of their own.
    for (const Case& c : cases)
        EXPECT_EQ(describe(parseGnomeButtonLayout(QString::fromUtf8(c.text))), describe(c.expected)) << c.text;
}

TEST(ButtonLayoutParsing, XfwmForm)
{
    struct Case {
        const char* text;
        std::optional<ButtonLayout> expected;
    };
    // Exactly one '|' is required, so "HMC" and "O|HM|C" are both rejected. O, T and S are
    // accepted without yielding a button. A newline at the end is tolerated, but a space between
    // letters is not. In "C|CH" the second C is dropped, which leaves H alone on the trailing
    // side.
    const Case cases[] = {
        {"O|HMC", rightSide},
        {"O|HMC\n", rightSide},
        {"CHM|O", ButtonLayout{{closeButton, minimizeButton, maximizeButton}, {}}},
        {"OTS|MC", ButtonLayout{{}, {maximizeButton, closeButton}}},
        {"C|CH", ButtonLayout{{closeButton}, {minimizeButton}}},
        {"|", ButtonLayout{}},
        {"HMC", std::nullopt},
        {"O|HM|C", std::nullopt},
        {"", std::nullopt},
        {"O|H MC", std::nullopt},
        {"Property \"/general/button_layout\" does not exist", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(parseXfwmButtonLayout(QString::fromUtf8(c.text))), describe(c.expected)) << c.text;
}

TEST(ButtonLayoutParsing, KwinForm)
{
    struct Case {
        const char* left;
        const char* right;
        std::optional<ButtonLayout> expected;
    };
    const Case cases[] = {
        {"MS", "HIAX", rightSide},
        {"MS\n", "HIAX\n", rightSide},
        {"XIA", "M", ButtonLayout{{closeButton, minimizeButton, maximizeButton}, {}}},
        {"M_S", "I_AX", rightSide},
        {"X", "IX", ButtonLayout{{closeButton}, {minimizeButton}}},
        {"", "", ButtonLayout{}},
        {"MS", "HIA X", std::nullopt},
        {"Error: no such file", "HIAX", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(parseKwinButtonLayout(QString::fromUtf8(c.left), QString::fromUtf8(c.right))), describe(c.expected))
            << c.left << " / " << c.right;
}

TEST(ButtonLayoutParsing, TheDefaultIsEveryButtonAtTheRight)
{
    // Compared with the struct's own ==, not through describe().
    EXPECT_EQ(defaultButtonLayout(), rightSide);
}

TEST(DesktopButtonLayout, EachDesktopIsAskedThroughItsOwnSettingsTool)
{
    const QStringList gnome{"get", "org.gnome.desktop.wm.preferences", "button-layout"};
    // `--default` makes kreadconfig print the given value when the key is not set, so an unset key
    // is not taken for a failure. The arguments are compared literally, including these defaults.
    const QStringList kwinLeft{"--file", "kwinrc", "--group", "org.kde.kdecoration2", "--key", "ButtonsOnLeft", "--default", "MS"};
    const QStringList kwinRight{"--file", "kwinrc", "--group", "org.kde.kdecoration2", "--key", "ButtonsOnRight", "--default", "HIAX"};
    struct Case {
        QString desktop;
        // The calls expected, in order, each with its answer (none: the command fails).
        std::vector<std::pair<DesktopCommandCall, std::optional<QByteArray>>> calls;
        ButtonLayout expected;
    };
    // Among the KDE rows, kreadconfig5 is tried only when kreadconfig6 fails on the left side, and
    // then it is asked for both sides. If kreadconfig6 answers left but fails on right, the
    // default is used with no further call. The desktop value may be a list such as
    // "ubuntu:GNOME", and "kde" in lower case is recognised as well.
    const Case cases[] = {
        {"GNOME", {{{"gsettings", gnome}, "'close,minimize:'\n"}}, {{closeButton, minimizeButton}, {}}},
        {"ubuntu:GNOME", {{{"gsettings", gnome}, "'close:'\n"}}, {{closeButton}, {}}},
        {"Unity", {{{"gsettings", gnome}, "'close:'\n"}}, {{closeButton}, {}}},
        {"Budgie:GNOME", {{{"gsettings", gnome}, "'close:'\n"}}, {{closeButton}, {}}},
        {"Pantheon", {{{"gsettings", gnome}, "'close:maximize'\n"}}, {{closeButton}, {maximizeButton}}},
        {"X-Cinnamon", {{{"gsettings", {"get", "org.cinnamon.desktop.wm.preferences", "button-layout"}}, "'close:'\n"}}, {{closeButton}, {}}},
        {"MATE", {{{"gsettings", {"get", "org.mate.Marco.general", "button-layout"}}, "'close:'\n"}}, {{closeButton}, {}}},
        {"XFCE", {{{"xfconf-query", {"-c", "xfwm4", "-p", "/general/button_layout"}}, "CHM|O\n"}},
            {{closeButton, minimizeButton, maximizeButton}, {}}},
        {"kde", {{{"kreadconfig6", kwinLeft}, "XA\n"}, {{"kreadconfig6", kwinRight}, "I\n"}}, {{closeButton, maximizeButton}, {minimizeButton}}},
        {"KDE", {{{"kreadconfig6", kwinLeft}, std::nullopt}, {{"kreadconfig5", kwinLeft}, "X\n"}, {{"kreadconfig5", kwinRight}, "\n"}},
            {{closeButton}, {}}},
        // Failures and unreadable answers.
        {"GNOME", {{{"gsettings", gnome}, std::nullopt}}, rightSide},
        {"GNOME", {{{"gsettings", gnome}, "'close:minimize:maximize'\n"}}, rightSide},
        {"XFCE", {{{"xfconf-query", {"-c", "xfwm4", "-p", "/general/button_layout"}}, "HMC\n"}}, rightSide},
        {"KDE", {{{"kreadconfig6", kwinLeft}, std::nullopt}, {{"kreadconfig5", kwinLeft}, std::nullopt}}, rightSide},
        {"KDE", {{{"kreadconfig6", kwinLeft}, "X\n"}, {{"kreadconfig6", kwinRight}, std::nullopt}}, rightSide},
        // No settings store known: nothing is asked.
        {"", {}, rightSide},
        {"ICEWM", {}, rightSide},
        {"LXQt", {}, rightSide},
    };
    for (const Case& c : cases) {
        FakeDesktopCommandRunner runner;
        // The lambda holds references to `runner` and `c`, which both live until the end of this
        // iteration.
        runner.answer = [&](const DesktopCommandCall&) {
            // Relies on the runner recording a call before it asks for the answer: during the
            // first call the size is 1 and the index 0.
            const size_t index = runner.calls.size() - 1;
            // A call beyond the script fails like a scripted failure instead of reading past the
            // end; the size check below then reports it.
            if (index >= c.calls.size() || !c.calls[index].second)
                return DesktopCommandResult{false, {}, QStringLiteral("not installed")};
            return DesktopCommandResult{true, *c.calls[index].second, {}};
        };
        const ButtonLayout layout = readDesktopButtonLayout(runner, c.desktop);
        EXPECT_EQ(describe(layout), describe(c.expected)) << c.desktop.toStdString();
        // ASSERT rather than EXPECT, because the loop below indexes both lists by the same
        // position. A mismatch ends the whole test, so later rows do not run.
        ASSERT_EQ(runner.calls.size(), c.calls.size()) << c.desktop.toStdString();
        for (size_t i = 0; i < c.calls.size(); ++i) {
            EXPECT_EQ(runner.calls[i].program, c.calls[i].first.program) << c.desktop.toStdString();
            EXPECT_EQ(runner.calls[i].arguments, c.calls[i].first.arguments) << c.desktop.toStdString();
        }
    }
}
