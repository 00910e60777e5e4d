#pragma once
// The Library tiles' thumbnails, made ready to draw off the UI thread: decoded at the tile's size
// (through the shared card image cache), cropped to fill it, the corners rounded and the hairline
// border drawn in. A tile then draws one plain image: it shares the texture atlas with the others (one
// batch for the whole grid) and the pixmap cache keeps it for the next tile that shows the same file.
#include <QImage>
#include <QSize>
#include <QUrl>

class QQmlEngine;

namespace lumaveil::LibraryThumbnailImage {

constexpr double cornerRadius = 6;

// `decoded` cropped to fill `size` (centred), the corners rounded by `cornerRadius * scale`, the
// hairline border drawn in; premultiplied ARGB. Null for a null image or an empty size.
QImage render(const QImage& decoded, QSize size, double scale);

// "image://librarythumbnail/…" for a local file at a device pixel ratio, registering the provider with
// the engine first; the file's modification time is part of it, so a replaced file loads afresh. Empty
// for an empty URL or one that is not a local file.
QUrl source(QQmlEngine* engine, const QUrl& fileUrl, double scale);

} // namespace lumaveil::LibraryThumbnailImage
