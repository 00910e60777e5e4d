#pragma once
// Images of the playlist pages for QML: artwork and thumbnails read off the UI thread (HEIC through
// libheif) and images the user chose that exist only in memory. The header's blurred backdrop is
// Lumaveil.UI's BlurredArtworkItem (blurred once per picture on a worker).
#include <QImage>
#include <QString>
#include <QUrl>

class QQmlEngine;

namespace lumaveil::PlaylistArtwork {

inline constexpr const char* providerName = "playlistartwork";

// "image://playlistartwork/…" sources; an empty text for an empty address.
QString source(const QUrl& url);
// A source for an image held in memory (kept while the program runs; the newest 32 are kept).
QString memorySource(const QImage& image);

// Reads an image file: Qt's readers, HEIC through libheif; a null image when it cannot be read. Blocking.
QImage read(const QString& path);

// Adds the provider to the engine unless it has one.
void ensureProvider(QQmlEngine* engine);

} // namespace lumaveil::PlaylistArtwork
