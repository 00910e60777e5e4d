// The developer gallery: every QML module's components on one page each.
//   LumaveilGallery [--page <component>] [--dark|--light] [--grab <file.png>]
// --grab renders the page at 1280x800, saves the picture and quits.

#include "TovraniCore/Theme/Theme.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption pageOption(QStringLiteral("page"), QStringLiteral("Page component to open."), QStringLiteral("component"));
    const QCommandLineOption darkOption(QStringLiteral("dark"), QStringLiteral("Dark appearance."));
    const QCommandLineOption lightOption(QStringLiteral("light"), QStringLiteral("Light appearance."));
    const QCommandLineOption grabOption(QStringLiteral("grab"), QStringLiteral("Save the page as a picture and quit."), QStringLiteral("file"));
    parser.addOptions({pageOption, darkOption, lightOption, grabOption});
    parser.process(app);

    tovrani::Theme* theme = tovrani::Theme::shared();
    // Dark wins if both options are given; with neither, the theme keeps its own choice.
    if (parser.isSet(darkOption))
        theme->setForcedDark(true);
    else if (parser.isSet(lightOption))
        theme->setForcedDark(false);

    QQmlApplicationEngine engine;
    const QString page = parser.value(pageOption);
    // The name is pasted into QML source below, where a quote would end the string, so it is held
    // to a letter followed by letters and digits: KitPage is accepted, Kit-Page exits with 2. An
    // empty name is allowed and leaves the choice to the window.
    if (!page.isEmpty() && !page.contains(QRegularExpression(QStringLiteral("^[A-Za-z][A-Za-z0-9]*$")))) {
        std::fprintf(stderr, "LumaveilGallery: not a page name: %s\n", qPrintable(page));
        return 2;
    }
    const QByteArray qml = QStringLiteral("import Lumaveil.Gallery\nGalleryWindow { initialPage: \"%1\" }\n").arg(page).toUtf8();
    engine.loadData(qml, QUrl(QStringLiteral("qrc:/gallery/Main.qml")));
    // A QML error leaves no root object, which is how a failed load shows here.
    if (engine.rootObjects().isEmpty())
        return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (!window)
        return 1;

    if (parser.isSet(grabOption)) {
        const QString file = parser.value(grabOption);
        // With a threaded render loop frameSwapped comes from the render thread. The queued
        // connection to the application object moves the work to the GUI thread, where grabWindow
        // has to be called.
        QObject::connect(
            window, &QQuickWindow::frameSwapped, &app,
            [window, file] {
                static int frames = 0;
                // A few frames, so images and effects have settled.
                if (++frames < 5) {
                    // A still page would draw no further frame by itself, so the first four calls
                    // ask for another one and the fifth takes the picture.
                    window->update();
                    return;
                }
                const bool saved = window->grabWindow().save(file);
                // The exit code tells a calling script whether the picture was saved.
                QCoreApplication::exit(saved ? 0 : 1);
            },
            Qt::QueuedConnection);
        // Starts the count by making sure that at least one frame follows the connection.
        window->update();
    }
    return app.exec();
}
