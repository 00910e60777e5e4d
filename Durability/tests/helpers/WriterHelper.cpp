// The writer the crash-safety tests kill: it rewrites one store over and over, each time with the whole
// content of the next generation, until it is killed or has written `count` generations.
//   WriterHelper write <suite|index|entries|cloud> <dir> <first generation> [count]
//       prints "ready" before its first write and "wrote <g>" after each one
//       exits 1 when a write failed and left the store as it was
//   WriterHelper update <dir> <key> <count>
//       count locked updates of the suite: <key> counts its own updates, "counter" counts everyone's
//   WriterHelper install <dir> <downloads> <first generation>
//       stages and installs one library item after another, printing "installed <g>" after each
//   WriterHelper stage <downloads> <generation> / install-staged <dir> <downloads> <generation>
//       the two halves of one install; install-staged opens the library, prints "open" and installs once
//       a line arrives on standard input; a failed install prints its error and exits 1
#include "Durability/tests/LibraryInstall.h"
#include "Durability/tests/WriterContent.h"

#include <QCoreApplication>

#include <cstdio>

using namespace lumaveil::durability;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 5 && args[1] == QLatin1String("write")) {
        const std::optional<Store> store = storeNamed(args[2]);
        if (!store)
            return 64;
        const qint64 first = args[4].toLongLong();
        const qint64 count = args.size() >= 6 ? args[5].toLongLong() : -1;
        Writer writer(*store, args[3]);
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        for (qint64 generation = first; count < 0 || generation < first + count; ++generation) {
            if (!writer.write(generation))
                return 1;
            std::printf("wrote %lld\n", static_cast<long long>(generation));
            std::fflush(stdout);
        }
        return 0;
    }
    if (args.size() == 5 && args[1] == QLatin1String("install")) {
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        for (qint64 generation = args[4].toLongLong();; ++generation) {
            stageInstall(args[3], generation);
            Installer(args[2], args[3]).install(generation);
            std::printf("installed %lld\n", static_cast<long long>(generation));
            std::fflush(stdout);
        }
    }
    if ((args.size() == 4 && args[1] == QLatin1String("stage")) || (args.size() == 5 && args[1] == QLatin1String("install-staged"))) {
        try {
            if (args[1] == QLatin1String("stage")) {
                stageInstall(args[2], args[3].toLongLong());
            } else {
                // Open first; the install starts at the line on standard input (the disk may fill meanwhile).
                Installer installer(args[2], args[3]);
                std::fputs("open\n", stdout);
                std::fflush(stdout);
                char line[16];
                if (!std::fgets(line, sizeof line, stdin))
                    return 1;
                installer.install(args[4].toLongLong());
            }
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s\n", error.what());
            return 1;
        }
        return 0;
    }
    if (args.size() == 5 && args[1] == QLatin1String("update")) {
        updateSuite(args[2], args[3], args[4].toInt());
        return 0;
    }
    return 64;
}
