#pragma once
// Images of the playlist pages for QML: artwork and thumbnails read off the UI thread (HEIC through
// libheif) and images the user chose that exist only in memory. The header's blurred backdrop is
// Lumaveil.UI's BlurredArtworkItem (blurred once per picture on a worker).
#include <QImage>
#include <QSize>
#include <QString>
#include <QUrl>

class QQmlEngine;

namespace lumaveil::PlaylistArtwork {

inline constexpr const char* providerName = "playlistartwork";

// "image://playlistartwork/…" sources; an empty text for an empty address.
QString source(const QUrl& url);
// A source for an image held in memory (kept while the program runs; the newest 32 are kept).
QString memorySource(const QImage& image);

// The size a chosen artwork file is read to cover: it is stored and shown from that copy.
inline constexpr QSize chosenPixelSize{2048, 2048};

// Reads an image file at no more than the size that covers `shownSize` (invalid: its own size): Qt's
// readers, HEIC through libheif; a null image when it cannot be read. Blocking.
QImage read(const QString& path, QSize shownSize = {});

// Adds the provider to the engine unless it has one.
void ensureProvider(QQmlEngine* engine);

} // namespace lumaveil::PlaylistArtwork
