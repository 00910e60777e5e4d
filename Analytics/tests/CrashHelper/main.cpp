// Starts the crash handler, then dies of the signal named by the first argument ("two-threads": of two
// faults on two threads; anything else: ends with status 3).
#include "Analytics/CrashReporter.h"
#include "Analytics/Diagnostics.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>

#include <dirent.h>
#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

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
    } else if (kind == QLatin1String("two-threads")) {
        // A second thread faults while the first thread's report is being written.
        const QByteArray folder = QFile::encodeName(tovrani::CrashReporter::shared().reportsFolder());
        std::atomic<bool> watching{false};
        std::thread second([folder, &watching] {
            watching = true;
            for (;;) {
                if (DIR* dir = ::opendir(folder.constData())) {
                    bool writing = false;
                    while (const dirent* entry = ::readdir(dir))
                        writing = writing || (entry->d_name[0] == '.' && std::strstr(entry->d_name, ".crash.tmp"));
                    ::closedir(dir);
                    if (writing)
                        crashWith(QStringLiteral("segv"));
                }
            }
        });
        second.detach();
        while (!watching)
            std::this_thread::yield();
        crashWith(QStringLiteral("segv"));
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
