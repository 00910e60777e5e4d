/*
 * Checks how debugging switches are read from environment variables and stored settings. A fixture
 * replaces the process environment with a map and keeps the settings in a temporary folder, so the
 * tests depend on neither the machine nor each other. Both are filled first and the switches are
 * built from them afterwards, because the switches keep what they have read; the extra debug
 * logging state is the exception and follows the settings as they change.
 */
#include "LumaveilUI/Cards/PerformanceIsolation.h"

#include "Platform/Defaults/UserDefaults.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace lumaveil;

namespace {

// Member order matters: the settings are created in the folder, so the folder comes first and is
// removed last.
struct SwitchesFixture {
    QTemporaryDir folder;
    platform::UserDefaults defaults{QStringLiteral("com.tovrani.Lumaveil"), folder.path()};
    std::map<std::string, QString> environment;

    // The returned object holds a lambda that captures this, so it must not outlive the fixture.
    PerformanceSwitches make()
    {
        return PerformanceSwitches(
            [this](const char* name) -> std::optional<QString> {
                const auto found = environment.find(name);
                // Unset gives nullopt, while a variable set to empty text gives an empty string,
                // so the code under test can tell the two apart.
                return found == environment.end() ? std::nullopt : std::optional<QString>(found->second);
            },
            defaults);
    }
};

} // namespace

// Commas, semicolons and white space separate words, and runs of them leave no empty words. Case
// and duplicates are kept, so "x x" gives two words.
TEST(CardPerformanceSwitches, WordsSplitByWholeCharacters)
{
    struct Case {
        QString text;
        QStringList words;
    };
    const Case cases[] = {
        {"noAtmosphere, FLATATMOSPHERE;;\tfreezeAtmosphere", {"noAtmosphere", "FLATATMOSPHERE", "freezeAtmosphere"}},
        {"a\r\nb", {"a\r\nb"}}, // CR LF is one character and separates nothing
        {"a\nb", {"a", "b"}},
        {" ,;\n\t ", {}},
        {"", {}},
        {"x x", {"x", "x"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PerformanceSwitches::perfModeWords(c.text), c.words) << c.text.toStdString();
}

TEST(CardPerformanceSwitches, ThePerformanceModeComesFromTheEnvironmentElseTheSettings)
{
    {
        SwitchesFixture f;
        f.environment["LUMAVEIL_DISCOVER_PERF_MODE"] = "noAtmosphere, FLATATMOSPHERE;;\tfreezeAtmosphere";
        PerformanceSwitches switches = f.make();
        EXPECT_EQ(switches.perfModeWords().size(), 3);
        EXPECT_TRUE(switches.discoverPerfModeContains("flatAtmosphere"));
        // The comparison ignores case but needs the whole word: "Atmosphere" is part of all three
        // words and still does not match.
        EXPECT_FALSE(switches.discoverPerfModeContains("Atmosphere"));
    }
    {
        SwitchesFixture f;
        f.environment["LUMAVEIL_DISCOVER_PERF_MODE"] = ""; // empty: as if unset
        f.defaults.setValue("LumaveilDiscoverPerfMode", "noCardPromotionHost");
        EXPECT_TRUE(f.make().discoverPerfModeContains("NOCARDPROMOTIONHOST"));
    }
    {
        SwitchesFixture f;
        f.environment["LUMAVEIL_DISCOVER_PERF_MODE"] = "noCompositing";
        f.defaults.setValue("LumaveilDiscoverPerfMode", "noAtmosphere");
        PerformanceSwitches switches = f.make();
        // Both sources are set and the environment replaces the stored value; the two lists are
        // not merged.
        EXPECT_TRUE(switches.discoverPerfModeContains("noCompositing"));
        EXPECT_FALSE(switches.discoverPerfModeContains("noAtmosphere"));
    }
    {
        SwitchesFixture f;
        f.environment["LUMAVEIL_DISCOVER_PERF_MODE"] = " ;,";
        // Text made of separators has no words, so even the empty word is not found in it.
        EXPECT_FALSE(f.make().discoverPerfModeContains(""));
    }
}

// Non-empty environment text decides alone: 1, true, yes and on switch on in upper or lower case,
// and other text switches off even when the setting is true. Text is not trimmed, so " 1" is off.
// Empty or unset falls back to the setting.
TEST(CardPerformanceSwitches, BooleanSwitches)
{
    struct Case {
        std::optional<QString> environment;
        bool stored;
        bool on;
    };
    const Case cases[] = {
        {"TRUE", false, true},
        {"Yes", false, true},
        {"on", false, true},
        {"1", false, true},
        {"0", true, false},
        {"false", true, false},
        {"enabled", true, false},
        {" 1", true, false},
        {"1 ", true, false},
        {"", true, true},
        {std::nullopt, true, true},
        {std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        // A new fixture for each row keeps a variable or setting of the previous row from deciding
        // this one.
        SwitchesFixture f;
        if (c.environment)
            f.environment["LUMAVEIL_CARD_PROMOTION_DIAGNOSTICS"] = *c.environment;
        f.defaults.setValue("LumaveilCardPromotionDiagnostics", c.stored);
        EXPECT_EQ(f.make().cardPromotionDiagnosticsEnabled(), c.on) << (c.environment ? c.environment->toStdString() : "unset");
    }
}

TEST(CardPerformanceSwitches, ExtraDebugLoggingIsReadAfreshWhileTheSwitchesStayCached)
{
    SwitchesFixture f;
    f.defaults.setValue("LumaveilDiscoverPerfMode", "noAtmosphere");
    PerformanceSwitches switches = f.make();
    EXPECT_FALSE(switches.cardPromotionDiagnosticsEnabled());
    EXPECT_FALSE(switches.discoverPerfModeContains("diagnoseDiscover"));
    EXPECT_FALSE(switches.extraDebugLoggingEnabled());

    switches.setExtraDebugLoggingEnabled(true);
    EXPECT_TRUE(switches.extraDebugLoggingEnabled());
    // Switching on overwrites the stored mode, so "noAtmosphere" is lost from the settings and
    // lives on only in the switches already read.
    EXPECT_EQ(f.defaults.value("LumaveilDiscoverPerfMode").toString(), "diagnoseDiscover");
    EXPECT_FALSE(f.defaults.value("LumaveilViewChangesDiagnostics").toBool());
    // The running process keeps what it read.
    EXPECT_FALSE(switches.cardPromotionDiagnosticsEnabled());
    EXPECT_FALSE(switches.discoverPerfModeContains("diagnoseDiscover"));
    EXPECT_TRUE(switches.discoverPerfModeContains("noAtmosphere"));

    switches.setExtraDebugLoggingEnabled(false);
    // Switching off removes the key; the mode stored before is not brought back.
    EXPECT_FALSE(f.defaults.value("LumaveilDiscoverPerfMode").isValid());
    EXPECT_FALSE(switches.extraDebugLoggingEnabled());

    // The stored word in capitals counts; the Boolean decides.
    f.defaults.setValue("LumaveilDiscoverPerfMode", "DIAGNOSEDISCOVER");
    f.defaults.setValue("LumaveilCardPromotionDiagnostics", false);
    // The stored word alone is not enough: with the Boolean false the answer is off, and setting
    // it to true turns the same word into on.
    EXPECT_FALSE(switches.extraDebugLoggingEnabled());
    f.defaults.setValue("LumaveilCardPromotionDiagnostics", true);
    EXPECT_TRUE(switches.extraDebugLoggingEnabled());
}
