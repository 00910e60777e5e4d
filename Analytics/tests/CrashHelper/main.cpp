// Starts the crash handler, then dies of the signal named by the first argument.
#include "Analytics/Diagnostics.h"

#include <QCoreApplication>
#include <QString>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>

namespace {

[[gnu::noinline]] void crashWith(const QString& kind)
{
    if (kind == QLatin1String("segv")) {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    } else if (kind == QLatin1String("abort")) {
        std::abort();
    } else if (kind == QLatin1String("ill")) {
        __builtin_trap();
    } else if (kind == QLatin1String("fpe")) {
        volatile int zero = 0;
        volatile int seven = 7;
        volatile int result = seven / zero;
        (void)result;
    } else if (kind == QLatin1String("bus")) {
        std::raise(SIGBUS);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // No core file: the report is what this program is for.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    tovrani::Diagnostics::start(QUrl(QStringLiteral("https://reports.invalid/1")), false);
    crashWith(argc > 1 ? QString::fromUtf8(argv[1]) : QString());
    return 3;
}
