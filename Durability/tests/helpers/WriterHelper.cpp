// The writer the crash-safety tests kill: it rewrites one store over and over, each time with the whole
// content of the next generation, until it is killed or has written `count` generations.
//   WriterHelper write <suite|index|entries|cloud> <dir> <first generation> [count]
//       prints "ready" before its first write and "wrote <g>" after each one
//   WriterHelper update <dir> <key> <count>
//       count locked updates of the suite: <key> counts its own updates, "counter" counts everyone's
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
            writer.write(generation);
            std::printf("wrote %lld\n", static_cast<long long>(generation));
            std::fflush(stdout);
        }
        return 0;
    }
    if (args.size() == 5 && args[1] == QLatin1String("update")) {
        updateSuite(args[2], args[3], args[4].toInt());
        return 0;
    }
    return 64;
}
