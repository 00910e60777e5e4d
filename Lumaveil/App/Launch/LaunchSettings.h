#pragma once

// The main application's own launch settings, in its standard suite. The networked ones are empty by
// default, which leaves their feature off.

#include "Platform/Defaults/UserDefaults.h"

#include <QUrl>

namespace lumaveil {

class LaunchSettings {
public:
    explicit LaunchSettings(platform::UserDefaults& suite) : m_suite(suite) {}

    // "crashReportEndpoint": the crash-report address that carries the project's key.
    QUrl crashReportEndpoint() const;
    // "analyticsAPIKey" (32 hexadecimal characters) and "analyticsServerURL".
    QString analyticsAPIKey() const;
    QUrl analyticsServerURL() const;
    // "featureBoardProjectKey": the feature-request board's project (a UUID string).
    QString featureBoardProjectKey() const;
    // "websiteURL": the product's web page.
    QUrl websiteURL() const;
    static inline const QString defaultWebsiteURL = QStringLiteral("https://www.tovrani.com/lumaveil");
    // "extraDebugLoggingEnabled".
    bool extraDebugLoggingEnabled() const;
    void setExtraDebugLoggingEnabled(bool enabled) const;

private:
    QString text(const QString& key) const;

    platform::UserDefaults& m_suite;
};

} // namespace lumaveil
