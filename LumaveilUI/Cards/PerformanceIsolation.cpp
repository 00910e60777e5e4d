/*
 * Reads diagnostic switches from environment variables and stored user defaults, and prints view
 * change traces when they are on. A set, non-empty variable wins over the stored value. The main
 * values are read together on first use and then stay fixed for the life of the object, while the
 * extra debug logging pair works on the stored defaults directly. The static functions reach the
 * switches through shared(), which a replacement can stand in for.
 */
#include "LumaveilUI/Cards/PerformanceIsolation.h"

#include "Platform/Defaults/UserDefaults.h"

#include <QTextBoundaryFinder>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace lumaveil {

namespace {

const QString perfModeKey = QStringLiteral("LumaveilDiscoverPerfMode");
const QString cardPromotionKey = QStringLiteral("LumaveilCardPromotionDiagnostics");
const QString viewChangesKey = QStringLiteral("LumaveilViewChangesDiagnostics");

// Compares a whole character, so a cluster that merely contains a separator, such as a space with
// a combining mark, does not split words.
bool isSeparator(QStringView character)
{
    static const QStringList separators{QStringLiteral(","), QStringLiteral(";"), QStringLiteral(" "), QStringLiteral("\n"), QStringLiteral("\t")};
    for (const QString& separator : separators)
        if (character == separator)
            return true;
    return false;
}

// Makes an empty variable count as unset, so it falls back to the stored value.
std::optional<QString> nonEmpty(const std::optional<QString>& value)
{
    if (!value || value->isEmpty())
        return std::nullopt;
    return value;
}

} // namespace

// `defaults` is kept by reference and both sources are read later, not here, so it must outlive
// this object.
PerformanceSwitches::PerformanceSwitches(EnvironmentReader environment, platform::UserDefaults& defaults)
    : m_environment(std::move(environment))
    , m_defaults(defaults)
{
}

QStringList PerformanceSwitches::perfModeWords(const QString& text)
{
    // Whole characters (grapheme clusters): CR LF is one character and separates nothing.
    QStringList words;
    QString word;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // The finder returns -1 past the last boundary. Runs of separators add no empty words: "a,
    // B;;c" gives a, B and c, with case kept.
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        const QStringView character = QStringView(text).mid(start, end - start);
        start = end;
        if (isSeparator(character)) {
            if (!word.isEmpty())
                words.append(std::exchange(word, QString()));
        } else {
            word.append(character);
        }
    }
    // The last word has no separator after it and would be lost without this.
    if (!word.isEmpty())
        words.append(word);
    return words;
}

// A non-empty variable decides even when it is not a yes: "ON" gives true, while "0" or " 1" gives
// false although the stored value is true. Spaces are not trimmed.
bool PerformanceSwitches::readSwitch(const std::optional<QString>& environmentValue, bool storedValue)
{
    if (const auto value = nonEmpty(environmentValue)) {
        const QString lowered = value->toLower();
        return lowered == QLatin1String("1") || lowered == QLatin1String("true") || lowered == QLatin1String("yes") || lowered == QLatin1String("on");
    }
    return storedValue;
}

const PerformanceSwitches::Values& PerformanceSwitches::values() const
{
    // call_once lets several threads ask first at the same time; all of them wait for the same
    // finished values. A later change to the environment or the defaults is not seen here.
    std::call_once(m_once, [this] {
        if (const auto mode = nonEmpty(m_environment("LUMAVEIL_DISCOVER_PERF_MODE")))
            m_values.perfMode = *mode;
        else
            m_values.perfMode = m_defaults.value(perfModeKey).toString();
        m_values.words = perfModeWords(m_values.perfMode);
        m_values.cardPromotionDiagnostics =
            readSwitch(m_environment("LUMAVEIL_CARD_PROMOTION_DIAGNOSTICS"), m_defaults.value(cardPromotionKey).toBool());
        m_values.viewChanges = readSwitch(m_environment("LUMAVEIL_VIEW_CHANGES_DIAGNOSTICS"), m_defaults.value(viewChangesKey).toBool());
    });
    return m_values;
}

QString PerformanceSwitches::discoverPerfMode() const
{
    return values().perfMode;
}
const QStringList& PerformanceSwitches::perfModeWords() const
{
    return values().words;
}

// Matches whole words without regard to case: "diagnosediscover" finds diagnoseDiscover,
// "discover" does not.
bool PerformanceSwitches::discoverPerfModeContains(const QString& word) const
{
    for (const QString& listed : values().words)
        if (listed.compare(word, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool PerformanceSwitches::cardPromotionDiagnosticsEnabled() const
{
    return values().cardPromotionDiagnostics;
}
bool PerformanceSwitches::viewChangesDiagnosticsEnabled() const
{
    return values().viewChanges;
}

// Ignores the environment and the values kept by values(), so it shows at once what
// setExtraDebugLoggingEnabled() stored. Both the mode word and the promotion switch must be set.
bool PerformanceSwitches::extraDebugLoggingEnabled() const
{
    const QStringList words = perfModeWords(m_defaults.value(perfModeKey).toString());
    const bool diagnosesDiscover = std::any_of(
        words.begin(), words.end(), [](const QString& word) { return word.compare(QLatin1String("diagnoseDiscover"), Qt::CaseInsensitive) == 0; });
    return diagnosesDiscover && m_defaults.value(cardPromotionKey).toBool();
}

void PerformanceSwitches::setExtraDebugLoggingEnabled(bool enabled)
{
    // Writes or removes the whole mode value, so other words stored there are not kept.
    if (enabled)
        m_defaults.setValue(perfModeKey, QStringLiteral("diagnoseDiscover"));
    else
        m_defaults.removeValue(perfModeKey);
    m_defaults.setValue(cardPromotionKey, enabled);
    // Turned off in both cases, so switching extra logging on does not bring view change traces
    // with it.
    m_defaults.setValue(viewChangesKey, false);
}

namespace {
std::atomic<PerformanceSwitches*> overrideSwitches{nullptr};
}

// Returns the previous replacement so the caller can put it back; null brings the standard
// switches back. The pointer is not owned and must stay valid while it is set.
PerformanceSwitches* LumaveilPerformanceIsolation::setOverride(PerformanceSwitches* switches)
{
    return overrideSwitches.exchange(switches);
}

PerformanceSwitches& LumaveilPerformanceIsolation::shared()
{
    if (PerformanceSwitches* replaced = overrideSwitches.load())
        return *replaced;
    // Declared before the switches that refer to it, so it is destroyed after them.
    static platform::UserDefaults standard(QStringLiteral("com.tovrani.Lumaveil"));
    static PerformanceSwitches switches(
        [](const char* name) -> std::optional<QString> {
            const char* value = std::getenv(name);
            if (!value)
                return std::nullopt;
            // Copies the text at once, since a later change to the environment may invalidate the
            // pointer from getenv.
            return QString::fromLocal8Bit(value);
        },
        standard);
    return switches;
}

// The label comes as a function, so its text is not built while tracing is off. `printChanges` may
// be empty and runs after the label line is flushed.
void LumaveilPerformanceIsolation::traceViewChanges(const std::function<QString()>& label, const std::function<void()>& printChanges)
{
    if (!viewChangesDiagnosticsEnabled())
        return;
    const QByteArray line = "[ViewChanges] " + label().toUtf8() + "\n";
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
    if (printChanges)
        printChanges();
}

void PerformanceIsolationQml::traceViewChanges(const QString& label) const
{
    // Capturing by reference is fine because the label function is called before this returns.
    LumaveilPerformanceIsolation::traceViewChanges([&] { return label; });
}

} // namespace lumaveil
