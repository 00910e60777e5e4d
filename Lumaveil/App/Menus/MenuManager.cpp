/*
 * Turns menu choices into calls on the hooks the application hands in; a command whose hook is
 * empty reaches nothing. MenuManager holds only its hooks, while HelpMenuActions also caches the
 * debug logging state, so its property can be read without asking the hook again.
 */
#include "Lumaveil/App/Menus/MenuManager.h"

#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Bundle.h"

#include <QKeySequence>

namespace lumaveil {

MenuManager::MenuManager(Hooks hooks, QObject* parent) : QObject(parent), m_hooks(std::move(hooks)) {}

QString MenuManager::shortcutText(const QVariant& sequence)
{
    // Qt can convert strings to key sequences too, so they are excluded by type and parsed
    // explicitly instead.
    const QKeySequence keys = sequence.canConvert<QKeySequence>() && sequence.metaType() != QMetaType::fromType<QString>()
                                  ? sequence.value<QKeySequence>()
                                  : QKeySequence(sequence.toString());
    return keys.toString(QKeySequence::NativeText);
}

QString MenuManager::applicationName()
{
    return tovrani::Bundle::main().textEntry(QStringLiteral("CFBundleName")).value_or(QStringLiteral("App"));
}

void MenuManager::showAbout()
{
    if (m_hooks.showAbout)
        m_hooks.showAbout();
}

void MenuManager::checkForUpdates()
{
    // Asked again at the moment of the call, since the answer may have changed after the menu last
    // read it.
    if (canCheckForUpdates() && m_hooks.checkForUpdates)
        m_hooks.checkForUpdates();
}

void MenuManager::createNewLumaveil()
{
    if (m_hooks.createNewLumaveil)
        m_hooks.createNewLumaveil();
}

// The flag is read through m_hooks, not the moved-from parameter, so m_hooks must stay declared
// before it.
HelpMenuActions::HelpMenuActions(Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_hooks(std::move(hooks))
    , m_extraDebugLoggingEnabled(m_hooks.isExtraDebugLoggingEnabled && m_hooks.isExtraDebugLoggingEnabled())
{
}

void HelpMenuActions::visitWebsite()
{
    const QUrl url = m_hooks.websiteURL ? m_hooks.websiteURL() : QUrl();
    if (url.isValid() && !url.isRelative() && m_hooks.openURL)
        m_hooks.openURL(url);
}

void HelpMenuActions::reportProblem()
{
    if (m_hooks.reportProblem)
        m_hooks.reportProblem();
}

bool HelpMenuActions::toggleExtraDebugLogging(bool itemIsOn)
{
    // Derived from what the user saw, not from the cached flag: an item shown as off gives true.
    // The setting is stored before the signal, so listeners already find the new value.
    const bool enabled = !itemIsOn;
    if (m_hooks.setExtraDebugLoggingEnabled)
        m_hooks.setExtraDebugLoggingEnabled(enabled);
    if (m_extraDebugLoggingEnabled != enabled) {
        m_extraDebugLoggingEnabled = enabled;
        Q_EMIT extraDebugLoggingEnabledChanged();
    }
    tovrani::logInfo(
        QStringLiteral("Extra debug logging %1. Restart Lumaveil to apply.").arg(enabled ? QStringLiteral("enabled") : QStringLiteral("disabled")));
    if (m_hooks.showAlert)
        m_hooks.showAlert(AppAlerts::extraDebugLogging(enabled));
    return enabled;
}

} // namespace lumaveil
