/*
 * Builds, centres and shows a single About window, and supplies the texts, addresses and files for
 * it. shared() makes the one controller and create() hands that same object to QML, along with an
 * engine if none was set. showAbout() needs the engine, builds the window on first use and reuses
 * it afterwards, raising the generation before the window is shown. The getters keep no copies:
 * they read the bundle, the settings, the clock or the website source at each call.
 */
#include "TovraniProduct/About/AboutWindowController.h"

#include "Platform/Defaults/UserDefaults.h"
#include "TovraniCore/Links/LinkOpener.h"
#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Bundle.h"
#include "TovraniProduct/About/Markdown.h"

#include <QDate>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>

namespace tovrani {

AboutWindowController::AboutWindowController(QObject* parent) : QObject(parent) {}

AboutWindowController::~AboutWindowController()
{
    // The window is created without a parent, so it is deleted here. The pointer clears itself if
    // the window went earlier, and deleting null does nothing.
    delete m_window.data();
}

AboutWindowController* AboutWindowController::shared()
{
    static AboutWindowController* controller = new AboutWindowController(QCoreApplication::instance());
    return controller;
}

AboutWindowController* AboutWindowController::create(QQmlEngine* engine, QJSEngine*)
{
    AboutWindowController* controller = shared();
    // Without this the QML engine could take the shared object as its own and delete it while C++
    // code still uses it.
    QQmlEngine::setObjectOwnership(controller, QQmlEngine::CppOwnership);
    if (!controller->m_engine)
        controller->m_engine = engine;
    return controller;
}

void AboutWindowController::setEngine(QQmlEngine* engine)
{
    if (m_engine == engine)
        return;
    // The window was built by the previous engine and can't outlive it; the next showAbout()
    // builds another with the new one.
    delete m_window.data();
    m_engine = engine;
}

void AboutWindowController::showAbout()
{
    if (!m_window) {
        if (!m_engine) {
            logError(QStringLiteral("No QML engine to build the About window"));
            return;
        }
        QQmlComponent component(m_engine.data());
        // The two-line document is compiled from memory; the URL only gives it a base address and
        // a name for error messages.
        component.setData("import Tovrani.Product\nAboutWindow {}\n", QUrl(QStringLiteral("qrc:/tovrani/product/AboutWindowHost.qml")));
        QObject* object = component.create();
        m_window = qobject_cast<QQuickWindow*>(object);
        if (!m_window) {
            logError(QStringLiteral("Could not build the About window: ") + component.errorString());
            // Covers both failures: create() gave null, or it gave an object that is no window and
            // would otherwise leak.
            delete object;
            return;
        }
        // The window's bindings need its engine: it goes with it.
        connect(m_engine.data(), &QObject::destroyed, m_window.data(), &QObject::deleteLater);
    }
    ++m_generation;
    Q_EMIT generationChanged();
    if (QScreen* screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // On a free area of 1920 × 1080 at the origin, center() is (959, 539), so a 400 × 300
        // window goes to (759, 389).
        m_window->setPosition(area.center() - QPoint(m_window->width() / 2, m_window->height() / 2));
    }
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
}

// Settings passed to setDefaults() win; otherwise the standard suite is opened on first need and
// kept. A missing value, one that is no string, and one of blanks alone all give empty text, which
// callers take as unset.
QString AboutWindowController::setting(const QString& key) const
{
    static platform::UserDefaults* standard = nullptr;
    platform::UserDefaults* defaults = m_defaults;
    if (!defaults) {
        if (!standard)
            standard = new platform::UserDefaults(QStringLiteral("com.tovrani.Lumaveil"));
        defaults = standard;
    }
    const QVariant value = defaults->value(key);
    return value.typeId() == QMetaType::QString ? value.toString().trimmed() : QString();
}

QString AboutWindowController::productName() const
{
    return Bundle::main().name().value_or(QStringLiteral("Unknown"));
}

QString AboutWindowController::creditText() const
{
    QString text = tr("Made with ❤️ for Linux");
    const QString developer = setting(QStringLiteral("TovraniKit.developerName"));
    if (!developer.isEmpty())
        text += QLatin1Char('\n') + tr("By %1").arg(developer);
    return text;
}

QString AboutWindowController::copyrightText() const
{
    const QString year = QString::number(QDate::currentDate().year());
    const QString maker = setting(QStringLiteral("TovraniKit.makerName"));
    // Giving both values to one arg() call fills them in a single pass, so a "%1" inside the
    // maker's name is not taken for a place marker.
    return maker.isEmpty() ? tr("© %1").arg(year) : tr("© %1 %2").arg(year, maker);
}

QString AboutWindowController::versionText() const
{
    const auto info = Bundle::main().info();
    if (!info.version || !info.build)
        return {};
    return QStringLiteral("Version %1 (%2)").arg(*info.version, *info.build);
}

QUrl AboutWindowController::websiteURL() const
{
    const QUrl url = m_websiteSource ? m_websiteSource() : QUrl();
    // QUrl stores the scheme in lower case, so "HTTPS" passes too. An unset source yields an empty
    // URL, which is turned away here as well.
    if (!url.isValid() || url.scheme() != QStringLiteral("https") || url.host().isEmpty())
        return {};
    return url;
}

QUrl AboutWindowController::appIconURL() const
{
    // The order is the preference: the PNG is looked up only when there is no SVG.
    for (const char* extension : {"svg", "png"}) {
        if (const auto path = Bundle::main().urlForResource(QStringLiteral("AppIcon"), QString::fromLatin1(extension)))
            return QUrl::fromLocalFile(*path);
    }
    return {};
}

QString AboutWindowController::acknowledgementsPath() const
{
    return Bundle::main().urlForResource(QStringLiteral("Acknowledgements"), QStringLiteral("md")).value_or(QString());
}

QString AboutWindowController::acknowledgementsHtml(const QString& path) const
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return markdownToHtml(QString::fromUtf8(file.readAll()));
}

void AboutWindowController::openWebsite() const
{
    // Asks the source again, so the address opened is the current one and passes the same https
    // check as the link.
    const QUrl url = websiteURL();
    if (url.isValid())
        LinkOpener::shared()->open(url);
}

} // namespace tovrani
