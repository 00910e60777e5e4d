/*
 * Builds the application-level alerts as plain values and shows none of them. The account,
 * gallery, logging and address functions each fill an AppAlert with its texts and one OK button,
 * working from their arguments alone. A last step, dialogAlert, translates a finished AppAlert
 * into the dialog service's type.
 */
#include "Lumaveil/App/Launch/AppAlerts.h"

namespace lumaveil::AppAlerts {

// The cases are the numeric values of platform::AccountStatus, cast to int by
// cloudAccountUnavailable; renumbering that enum would pick other texts without any compile error.
QString cloudAccountInformativeText(int status)
{
    const QString base =
        QStringLiteral("Your community profile and syncing favorites need the local community account. You can still browse and download Lumaveils.");
    switch (status) {
    case 0: return base + QStringLiteral("\n\nCheck your internet connection and try again.");
    // The one text without the base: it reports a working account, which the base sentence would
    // contradict.
    case 1: return QStringLiteral("The community account is available and working properly.");
    case 2: return base + QStringLiteral("\n\nThe community account is restricted on this computer.");
    case 3:
        return base
               + QStringLiteral("\n\nThe community account is signed out on this computer. To sign in again, set "
                                "\u201ccom.tovrani.lumaveil.cloud.noAccount\u201d to false in Lumaveil\u2019s settings.");
    case 4: return base + QStringLiteral("\n\nThe community store is temporarily unavailable - try again later.");
    // An unlisted status, such as 7, still gives a complete text, just without a cause.
    default: return base;
    }
}

AppAlert cloudAccountUnavailable(platform::AccountStatus status)
{
    return {AppAlert::Style::warning, QStringLiteral("Community Account Not Available"), cloudAccountInformativeText(int(status)),
        {QStringLiteral("OK")}};
}

AppAlert galleryWallpaperNotFound()
{
    return {AppAlert::Style::warning, QStringLiteral("Lumaveil Not Found"),
        QStringLiteral("The link\u2019s lumaveil isn\u2019t in the catalog on this computer. It may have been removed."), {QStringLiteral("OK")}};
}

AppAlert galleryWallpaperUnavailable(const QString& reason)
{
    // The reason ends the sentence as it is given; an empty one leaves the text stopping after the
    // colon.
    return {AppAlert::Style::warning, QStringLiteral("Wallpaper Unavailable"), QStringLiteral("This wallpaper couldn\u2019t be opened: ") + reason,
        {QStringLiteral("OK")}};
}

AppAlert extraDebugLogging(bool enabled)
{
    return {AppAlert::Style::informational, enabled ? QStringLiteral("Extra Debug Logging Enabled") : QStringLiteral("Extra Debug Logging Disabled"),
        enabled ? QStringLiteral("Restart Lumaveil, reproduce the issue, then use Help > Report a Problem so the diagnostic logs are attached.")
                : QStringLiteral("Restart Lumaveil to stop the extra diagnostic logging."),
        {QStringLiteral("OK")}};
}

AppAlert addressNotOpened(const QUrl& url)
{
    // toDisplayString leaves out a password contained in the address, so it does not appear in the
    // alert.
    return {AppAlert::Style::warning, QStringLiteral("No Browser Opened the Address"),
        QStringLiteral("No web browser on this computer opened %1. Open the address in a browser yourself, or install one.")
            .arg(url.toDisplayString()),
        {QStringLiteral("OK")}};
}

tovrani::Alert dialogAlert(const AppAlert& alert)
{
    tovrani::Alert result;
    result.messageText = alert.message;
    result.informativeText = alert.informativeText;
    result.style = alert.style == AppAlert::Style::warning ? tovrani::Alert::Style::warning : tovrani::Alert::Style::informational;
    // Position alone decides the role: with "OK" and "Cancel", index 0 makes OK the default and
    // Cancel is normal. An empty list gives an alert without buttons.
    for (qsizetype index = 0; index < alert.buttons.size(); ++index)
        result.buttons.append({alert.buttons.at(index), index == 0 ? tovrani::AlertButton::Role::defaultAction : tovrani::AlertButton::Role::normal});
    return result;
}

} // namespace lumaveil::AppAlerts
