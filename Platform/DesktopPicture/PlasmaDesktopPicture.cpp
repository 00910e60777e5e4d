/*
 * Sets Plasma wallpapers by building a small JavaScript program and having the shell evaluate it
 * over D-Bus. The URL and the screen's rectangle are written into the program text, so the quoting
 * in scriptString must hold for whatever the URL contains. PlasmaShell hides the bus, which lets
 * the script be handed to another implementation.
 */
#include "Platform/DesktopPicture/PlasmaDesktopPicture.h"

#include "TovraniFoundation/SimpleError.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace platform {

namespace {

const QString plasmaService = QStringLiteral("org.kde.plasmashell");
constexpr int callTimeoutMs = 5000;

QString scriptString(const QString& text)
{
    QString literal = QStringLiteral("\"");
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'/' || u == u':' || u == u'.'
                           || u == u'_' || u == u'-';
        if (plain)
            literal += c;
        else
            literal += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
    }
    return literal + QLatin1Char('"');
}

class SessionBusPlasmaShell final : public PlasmaShell {
public:
    void evaluateScript(const QString& script) override
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            plasmaService, QStringLiteral("/PlasmaShell"), QStringLiteral("org.kde.PlasmaShell"), QStringLiteral("evaluateScript"));
        call.setArguments({script});
        // Waits for the reply, up to callTimeoutMs. A timeout also comes back as an error message,
        // so it throws below like a refusal.
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, callTimeoutMs);
        if (reply.type() == QDBusMessage::ErrorMessage)
            throw tovrani::SimpleError::error(QStringLiteral("Plasma refused the desktop picture: ") + reply.errorMessage());
    }
};

} // namespace

std::unique_ptr<PlasmaShell> PlasmaShell::sessionBus()
{
    return std::make_unique<SessionBusPlasmaShell>();
}

bool PlasmaShell::answers()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    // The connection is tested first because interface() is null on a bus that is not connected.
    return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(plasmaService).value();
}

QString PlasmaDesktopPicture::script(const QUrl& imageFile, const QRect& geometry)
{
    // For a screen at (1920, 0) of 1920 by 1080 the test reads g.x == 1920 && g.y == 0 and so on.
    // The config group must be selected before writeConfig, which writes into the current group.
    return QStringLiteral("var image = %1;\n"
                          "var all = desktops();\n"
                          "var matching = all.filter(function (d) {\n"
                          "    var g = screenGeometry(d.screen);\n"
                          "    return g.x == %2 && g.y == %3 && g.width == %4 && g.height == %5;\n"
                          "});\n"
                          "(matching.length > 0 ? matching : all).forEach(function (d) {\n"
                          "    d.wallpaperPlugin = \"org.kde.image\";\n"
                          "    d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
                          "    d.writeConfig(\"Image\", image);\n"
                          "});\n")
        .arg(scriptString(imageFile.toString(QUrl::FullyEncoded)))
        .arg(geometry.x())
        .arg(geometry.y())
        .arg(geometry.width())
        .arg(geometry.height());
}

void PlasmaDesktopPicture::setDesktopImage(const QUrl& imageFile, const DesktopScreen& screen)
{
    // Matches by the logical area, not by the device pixels that the root window code uses.
    m_shell->evaluateScript(script(imageFile, screen.logicalGeometry));
}

} // namespace platform
