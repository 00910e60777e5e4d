#pragma once

// A HEIC file of any size that costs almost nothing to make: its primary image is a grid whose every
// cell is the same small coded tile, so the file stays a few kilobytes while a decoder must still build
// the whole canvas. Tests and benches use it for pictures far past what a card should ever decode.

#include "Platform/Media/HeicImage.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QtEndian>

#include <optional>

namespace tovrani::testing {

namespace gridheic {

inline QByteArray be16(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

inline QByteArray be32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

inline QByteArray box(const char* type, const QByteArray& payload)
{
    return be32(quint32(8 + payload.size())) + QByteArray(type, 4) + payload;
}

inline QByteArray fullBox(const char* type, quint8 version, quint32 flags, const QByteArray& payload)
{
    return box(type, be32((quint32(version) << 24) | (flags & 0xffffff)) + payload);
}

// The whole box of `type` (header included) found anywhere in `data`; empty when there is none.
inline QByteArray findBox(const QByteArray& data, const char* type)
{
    const qsizetype at = data.indexOf(QByteArray(type, 4));
    if (at < 4)
        return {};
    const quint32 size = qFromBigEndian<quint32>(data.constData() + at - 4);
    return size >= 8 && at - 4 + qsizetype(size) <= data.size() ? data.mid(at - 4, size) : QByteArray();
}

inline QByteArray infe(quint16 id, const char* type, bool hidden)
{
    return fullBox("infe", 2, hidden ? 1 : 0, be16(id) + be16(0) + QByteArray(type, 4) + QByteArray(1, '\0'));
}

inline QByteArray ispe(QSize size)
{
    return fullBox("ispe", 0, 0, be32(quint32(size.width())) + be32(quint32(size.height())));
}

} // namespace gridheic

// A `size` picture of one colour, coded as a grid of `tileSide`-pixel tiles (side 16 bits at most).
inline std::optional<QByteArray> gridHeic(QSize size, QColor color = QColor(40, 120, 200), int tileSide = 512)
{
    using namespace gridheic;
    QImage tileImage(tileSide, tileSide, QImage::Format_RGB888);
    tileImage.fill(color);
    const auto tileFile = platform::HeicImage::encode(tileImage, 0.5);
    if (!tileFile)
        return std::nullopt;
    const QByteArray hvcC = findBox(*tileFile, "hvcC");
    const QByteArray mdat = findBox(*tileFile, "mdat");
    if (hvcC.isEmpty() || mdat.size() <= 8)
        return std::nullopt;
    const QByteArray tileData = mdat.mid(8);
    const int columns = (size.width() + tileSide - 1) / tileSide;
    const int rows = (size.height() + tileSide - 1) / tileSide;
    if (columns < 1 || rows < 1 || columns > 256 || rows > 256 || rows * columns >= 0xffff || size.width() > 0xffff || size.height() > 0xffff)
        return std::nullopt;
    const QByteArray grid = QByteArray(1, '\0') + QByteArray(1, '\0') + QByteArray(1, char(rows - 1)) + QByteArray(1, char(columns - 1))
                            + be16(quint16(size.width())) + be16(quint16(size.height()));

    // Every cell is an item of its own (a decoder refuses one item referenced many times), all of them
    // pointing at the same coded bytes.
    const int cells = rows * columns;
    const quint16 gridID = quint16(cells + 1);
    const QByteArray ftyp = box("ftyp", QByteArray("heic") + be32(0) + QByteArray("mif1heic"));
    const QByteArray hdlr = fullBox("hdlr", 0, 0, be32(0) + QByteArray("pict") + QByteArray(12, '\0') + QByteArray(1, '\0'));
    const QByteArray pitm = fullBox("pitm", 0, 0, be16(gridID));
    QByteArray items = be16(quint16(cells + 1));
    QByteArray references = be16(gridID) + be16(quint16(cells));
    QByteArray associations = be32(quint32(cells + 1));
    for (quint16 id = 1; id <= cells; ++id) {
        items += infe(id, "hvc1", true);
        references += be16(id);
        associations += be16(id) + QByteArray(1, char(2)) + QByteArray(1, char(0x81)) + QByteArray(1, char(2));
    }
    items += infe(gridID, "grid", false);
    associations += be16(gridID) + QByteArray(1, char(1)) + QByteArray(1, char(3));
    const QByteArray iinf = fullBox("iinf", 0, 0, items);
    const QByteArray iref = fullBox("iref", 0, 0, box("dimg", references));
    const QByteArray ipco = box("ipco", hvcC + ispe(QSize(tileSide, tileSide)) + ispe(size));
    const QByteArray iprp = box("iprp", ipco + fullBox("ipma", 0, 0, associations));
    // iloc (version 0, 4-byte offsets and lengths) points into the mdat that follows the meta box.
    const auto iloc = [&](quint32 dataStart) {
        QByteArray locations = QByteArray(1, char(0x44)) + QByteArray(1, '\0') + be16(quint16(cells + 1));
        for (quint16 id = 1; id <= cells; ++id)
            locations += be16(id) + be16(0) + be16(1) + be32(dataStart) + be32(quint32(tileData.size()));
        locations += be16(gridID) + be16(0) + be16(1) + be32(dataStart + quint32(tileData.size())) + be32(quint32(grid.size()));
        return fullBox("iloc", 0, 0, locations);
    };
    const qsizetype metaSize = fullBox("meta", 0, 0, hdlr + pitm + iloc(0) + iinf + iref + iprp).size();
    const quint32 dataStart = quint32(ftyp.size() + metaSize + 8);
    const QByteArray meta = fullBox("meta", 0, 0, hdlr + pitm + iloc(dataStart) + iinf + iref + iprp);
    return ftyp + meta + box("mdat", tileData + grid);
}

} // namespace tovrani::testing
