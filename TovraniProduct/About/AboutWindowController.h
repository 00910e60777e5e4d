#pragma once
// The application's About window: icon, product name, credit line, copyright, version and build, the
// maker's website and, when the program ships "Acknowledgements.md", a second window showing it.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <optional>

namespace platform {
class UserDefaults;
}

class QQmlEngine;
class QJSEngine;
#include <QQuickWindow>

namespace tovrani {

class AboutWindowController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString productName READ productName CONSTANT)
    Q_PROPERTY(QString creditText READ creditText CONSTANT)
    Q_PROPERTY(QString copyrightText READ copyrightText CONSTANT)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)
    // Read again at every showAbout().
    Q_PROPERTY(QUrl websiteURL READ websiteURL NOTIFY generationChanged)
    Q_PROPERTY(QUrl appIconURL READ appIconURL CONSTANT)
    // Rises with every showAbout(); the window builds its content anew on each.
    Q_PROPERTY(int generation READ generation NOTIFY generationChanged)

public:
    ~AboutWindowController() override;

    static AboutWindowController* shared();
    static AboutWindowController* create(QQmlEngine* engine, QJSEngine*);
    // The engine that builds the windows (the first QML engine that asks for the singleton otherwise).
    void setEngine(QQmlEngine* engine);
    // Where the maker's settings are read ("TovraniKit.makerName", ".developerName"); the standard suite
    // unless set.
    void setDefaults(platform::UserDefaults* defaults) { m_defaults = defaults; }
    // The product's website address, from the same source as the product's own "Visit Website"
    // command; none leaves the link out.
    void setWebsiteSource(std::function<QUrl()> source) { m_websiteSource = std::move(source); }

    // Builds fresh content in the one About window, centres it and shows it.
    Q_INVOKABLE void showAbout();
    QQuickWindow* window() const { return m_window; }

    QString productName() const;
    // "Made with ❤️ for Linux", then "By <developer>" when the developer's name is set.
    QString creditText() const;
    // "© <year> <maker>" with the year from the clock; the name left out when unset.
    QString copyrightText() const;
    // "Version <version> (<build>)"; empty unless the bundle has both.
    QString versionText() const;
    // Empty when the website's source gives no usable https address.
    QUrl websiteURL() const;
    QUrl appIconURL() const;
    int generation() const { return m_generation; }

    // The acknowledgements file's path, or empty when the program has none.
    Q_INVOKABLE QString acknowledgementsPath() const;
    // The file rendered as HTML; empty when it cannot be read.
    Q_INVOKABLE QString acknowledgementsHtml(const QString& path) const;
    Q_INVOKABLE void openWebsite() const;

Q_SIGNALS:
    void generationChanged();

private:
    // Only shared() makes one (QML then takes the shared instance through create()).
    explicit AboutWindowController(QObject* parent);
    QString setting(const QString& key) const;

    platform::UserDefaults* m_defaults = nullptr;
    std::function<QUrl()> m_websiteSource;
    QPointer<QQmlEngine> m_engine;
    QPointer<QQuickWindow> m_window;
    int m_generation = 0;
};

} // namespace tovrani
