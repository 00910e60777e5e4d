// The main application: refuses the library-fixture switches, hands its links to a running instance,
// else starts the services, the menus and the main window.

#include "Lumaveil/App/Launch/AppDelegate.h"
#include "Lumaveil/App/Launch/LibraryFixture.h"
#include "Lumaveil/App/Launch/SingleInstance.h"
#include "Lumaveil/App/Root/AppShell.h"
#include "Lumaveil/App/Routing/OnboardingManager.h"
#include "Lumaveil/App/Routing/Router.h"
#include "Lumaveil/Store/MainSettings.h"

#include "LumaveilKit/Cloud/CloudKitManager.h"
#include "Platform/Media/VideoRenderItem.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickStyle>

#include <cstdio>

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (lumaveil::LibraryFixture::isRequested(arguments)) {
        std::fputs(lumaveil::LibraryFixture::refusalMessage.toUtf8().constData(), stderr);
        return lumaveil::LibraryFixture::refusalExitStatus;
    }

    platform::VideoRenderItem::useOpenGL();
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Lumaveil"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.tovrani.Lumaveil"));
    // Closing the main window, the only one, quits.
    QGuiApplication::setQuitOnLastWindowClosed(true);

    const QStringList links = lumaveil::SingleInstance::linkArguments(arguments.mid(1));
    lumaveil::SingleInstance instance;
    if (!instance.becomePrimary()) {
        if (instance.handOff(links))
            return 0;
        std::fputs("Lumaveil is already running but did not answer.\n", stderr);
        return 1;
    }

    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    QQmlEngine engine;

    auto& settings = lumaveil::MainSettings::standard();
    lumaveil::Router router(true);
    lumaveil::OnboardingManager onboarding(settings);
    auto& cloud = lumaveil::CloudKitManager::shared();

    lumaveil::AppDelegate* delegatePointer = nullptr;
    lumaveil::AppDelegate::Services services{
        .router = &router,
        .onboardingManager = &onboarding,
        .settings = &settings,
        .completeOnboarding = [&onboarding] { onboarding.completeOnboarding(); },
        .database = [&cloud] { return cloud.databasePointer(); },
        .cloudAccountCheck = [&cloud]() -> tovrani::Task<std::pair<bool, platform::AccountStatus>> {
            auto wait = cloud.waitForInitialCheck();
            co_await std::move(wait);
            co_return std::pair{cloud.isAvailable(), cloud.accountStatus.value()};
        },
        .presentAlert = [&delegatePointer](const lumaveil::AppAlert& alert) {
            if (delegatePointer && delegatePointer->shell())
                delegatePointer->shell()->presentAlert(alert);
        },
        .openURL = [](const QUrl& url) {
            if (url.scheme() == QLatin1String("https"))
                QDesktopServices::openUrl(url);
        },
    };
    lumaveil::AppDelegate delegate(engine, std::move(services));
    delegatePointer = &delegate;
    QObject::connect(&instance, &lumaveil::SingleInstance::activationRequested, &delegate, &lumaveil::AppDelegate::activate);

    delegate.applicationWillFinishLaunching();
    // Links given at start arrive before the window and are opened right after it.
    delegate.open(links);
    QMetaObject::invokeMethod(&delegate, [&delegate] { delegate.applicationDidFinishLaunching(); }, Qt::QueuedConnection);
    return application.exec();
}
