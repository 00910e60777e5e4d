#pragma once

// The application-level alerts: what each one says and offers.

#include "Platform/Cloud/CloudContainer.h"
#include "TovraniCore/Navigation/DialogService.h"

#include <QString>
#include <QStringList>
#include <QUrl>

namespace lumaveil {

struct AppAlert {
    enum class Style { informational, warning };
    Style style = Style::warning;
    QString message;
    QString informativeText;
    QStringList buttons{QStringLiteral("OK")};

    bool operator==(const AppAlert&) const = default;
};

namespace AppAlerts {

// The cloud account cannot write its profile; the text follows the account status. Only "OK": there is
// no account settings pane to open.
AppAlert cloudAccountUnavailable(platform::AccountStatus status);
QString cloudAccountInformativeText(int status);
// A gallery link whose record is not a lumaveil of the local catalog.
AppAlert galleryWallpaperNotFound();
// A gallery link whose lumaveil could not be fetched, with the reason.
AppAlert galleryWallpaperUnavailable(const QString& reason);
// The extra debug logging switch was turned on or off.
AppAlert extraDebugLogging(bool enabled);

// No program of the desktop opened an outside address (no browser is installed); the address is shown.
AppAlert addressNotOpened(const QUrl& url);

// The same as the dialog service's alert: the first button is the default one.
tovrani::Alert dialogAlert(const AppAlert& alert);

} // namespace AppAlerts

} // namespace lumaveil
