#pragma once

// The diagnostics and performance switches of the interface. Each value is read once per process from
// an environment variable, else from the application's standard settings ("com.tovrani.Lumaveil"), and
// kept until the process ends; the Help menu's extra-debug-logging item writes the settings for the next
// launch. Tests put switches of their own in place of the process's (`ScopedPerformanceSwitches`).

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <mutex>
#include <optional>

namespace platform {
class UserDefaults;
}

namespace lumaveil {

// One set of switches over given sources; LumaveilPerformanceIsolation holds the process's.
class PerformanceSwitches {
public:
    // Reads an environment variable; nothing when it is unset.
    using EnvironmentReader = std::function<std::optional<QString>(const char* name)>;

    PerformanceSwitches(EnvironmentReader environment, platform::UserDefaults& defaults);

    QString discoverPerfMode() const;
    const QStringList& perfModeWords() const;
    bool discoverPerfModeContains(const QString& word) const;
    bool cardPromotionDiagnosticsEnabled() const;
    bool viewChangesDiagnosticsEnabled() const;

    // The stored settings as they are now (not the cached values).
    bool extraDebugLoggingEnabled() const;
    void setExtraDebugLoggingEnabled(bool enabled);

    static QStringList perfModeWords(const QString& text);
    static bool readSwitch(const std::optional<QString>& environmentValue, bool storedValue);

private:
    struct Values {
        QString perfMode;
        QStringList words;
        bool cardPromotionDiagnostics = false;
        bool viewChanges = false;
    };
    const Values& values() const;

    EnvironmentReader m_environment;
    platform::UserDefaults& m_defaults;
    mutable std::once_flag m_once;
    mutable Values m_values;
};

class LumaveilPerformanceIsolation {
public:
    // The process's switches, or those put in their place.
    static PerformanceSwitches& shared();
    // Puts `switches` in place of the process's until called again with nullptr; returns the previous.
    static PerformanceSwitches* setOverride(PerformanceSwitches* switches);

    static QString discoverPerfMode() { return shared().discoverPerfMode(); }
    static bool discoverPerfModeContains(const QString& word) { return shared().discoverPerfModeContains(word); }
    static bool cardPromotionDiagnosticsEnabled() { return shared().cardPromotionDiagnosticsEnabled(); }
    static bool viewChangesDiagnosticsEnabled() { return shared().viewChangesDiagnosticsEnabled(); }
    static bool extraDebugLoggingEnabled() { return shared().extraDebugLoggingEnabled(); }
    static void setExtraDebugLoggingEnabled(bool enabled) { shared().setExtraDebugLoggingEnabled(enabled); }

    // Writes "[ViewChanges] <label>" to standard output while view-change tracing is on, then calls
    // `printChanges`; neither closure runs while it is off.
    static void traceViewChanges(const std::function<QString()>& label, const std::function<void()>& printChanges = {});
};

// `switches` stand in for the process's while this lives.
class ScopedPerformanceSwitches {
public:
    explicit ScopedPerformanceSwitches(PerformanceSwitches& switches) : m_previous(LumaveilPerformanceIsolation::setOverride(&switches)) {}
    ~ScopedPerformanceSwitches() { LumaveilPerformanceIsolation::setOverride(m_previous); }
    ScopedPerformanceSwitches(const ScopedPerformanceSwitches&) = delete;
    ScopedPerformanceSwitches& operator=(const ScopedPerformanceSwitches&) = delete;

private:
    PerformanceSwitches* m_previous;
};

// The switches for QML: `LumaveilPerformanceIsolation.discoverPerfModeContains("noCardParallax")`.
class PerformanceIsolationQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(LumaveilPerformanceIsolation)
    QML_SINGLETON
    Q_PROPERTY(QString discoverPerfMode READ discoverPerfMode CONSTANT)
    Q_PROPERTY(bool cardPromotionDiagnosticsEnabled READ cardPromotionDiagnosticsEnabled CONSTANT)
    Q_PROPERTY(bool viewChangesDiagnosticsEnabled READ viewChangesDiagnosticsEnabled CONSTANT)

public:
    explicit PerformanceIsolationQml(QObject* parent = nullptr) : QObject(parent) {}

    QString discoverPerfMode() const { return LumaveilPerformanceIsolation::discoverPerfMode(); }
    bool cardPromotionDiagnosticsEnabled() const { return LumaveilPerformanceIsolation::cardPromotionDiagnosticsEnabled(); }
    bool viewChangesDiagnosticsEnabled() const { return LumaveilPerformanceIsolation::viewChangesDiagnosticsEnabled(); }
    Q_INVOKABLE bool discoverPerfModeContains(const QString& word) const { return LumaveilPerformanceIsolation::discoverPerfModeContains(word); }
    Q_INVOKABLE void traceViewChanges(const QString& label) const;
    Q_INVOKABLE bool extraDebugLoggingEnabled() const { return LumaveilPerformanceIsolation::extraDebugLoggingEnabled(); }
    Q_INVOKABLE void setExtraDebugLoggingEnabled(bool enabled) const { LumaveilPerformanceIsolation::setExtraDebugLoggingEnabled(enabled); }
};

} // namespace lumaveil
