/*
 * Reads the launch settings from the suite afresh on every call and stores the debug-logging
 * switch there. Text settings go through text(), and addresses are then parsed strictly, so a
 * malformed one comes back as an invalid URL.
 */
#include "Lumaveil/App/Launch/LaunchSettings.h"

namespace lumaveil {

QString LaunchSettings::text(const QString& key) const
{
    // A value stored as another type, such as a number, counts as missing and gives the empty
    // text.
    const QVariant value = m_suite.value(key);
    return value.typeId() == QMetaType::QString ? value.toString().trimmed() : QString();
}

QUrl LaunchSettings::crashReportEndpoint() const
{
    return QUrl(text(QStringLiteral("crashReportEndpoint")), QUrl::StrictMode);
}

QString LaunchSettings::analyticsAPIKey() const
{
    return text(QStringLiteral("analyticsAPIKey"));
}

QUrl LaunchSettings::analyticsServerURL() const
{
    return QUrl(text(QStringLiteral("analyticsServerURL")), QUrl::StrictMode);
}

QString LaunchSettings::featureBoardProjectKey() const
{
    return text(QStringLiteral("featureBoardProjectKey"));
}

QUrl LaunchSettings::websiteURL() const
{
    // Only a missing or blank text gets the default; a malformed stored address is not replaced.
    const QString stored = text(QStringLiteral("websiteURL"));
    return QUrl(stored.isEmpty() ? defaultWebsiteURL : stored, QUrl::StrictMode);
}

bool LaunchSettings::extraDebugLoggingEnabled() const
{
    return m_suite.value(QStringLiteral("extraDebugLoggingEnabled")).toBool();
}

void LaunchSettings::setExtraDebugLoggingEnabled(bool enabled) const
{
    m_suite.setValue(QStringLiteral("extraDebugLoggingEnabled"), enabled);
}

} // namespace lumaveil
