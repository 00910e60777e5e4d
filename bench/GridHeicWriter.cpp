// Writes a HEIC picture of one colour at any size in a few kilobytes (its primary image a grid whose
// cells share one small coded tile), without an embedded thumbnail, for benches that need pictures far
// past what a card decodes (bench/huge-thumbnails.sh).
//   GridHeicWriter WIDTH HEIGHT FILE
#include "Testing/GridHeic.h"

#include <QFile>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 4) {
        std::fputs("usage: GridHeicWriter WIDTH HEIGHT FILE\n", stderr);
        return 64;
    }
    const QSize size(QByteArray(argv[1]).toInt(), QByteArray(argv[2]).toInt());
    const auto data = tovrani::testing::gridHeic(size);
    if (!data) {
        std::fprintf(stderr, "GridHeicWriter: a %dx%d picture cannot be made\n", size.width(), size.height());
        return 1;
    }
    QSaveFile file(QFile::decodeName(argv[3]));
    if (!file.open(QIODevice::WriteOnly) || file.write(*data) != data->size() || !file.commit()) {
        std::fprintf(stderr, "GridHeicWriter: %s could not be written\n", argv[3]);
        return 1;
    }
    return 0;
}
