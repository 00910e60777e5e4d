#pragma once
// Blurred, saturated artwork, made once per (image, radius, saturation) on a worker and kept by the image's
// identity (its URL), so that nothing blurs while a page scrolls. The blur fades into transparency at the
// picture's edges.
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <atomic>
#include <optional>

namespace lumaveil {

// An image file read at no more than the size that covers `shownSize` (invalid: its own size, within
// Qt's allocation limit): HEIC through libheif, the rest through Qt's readers. Null when unreadable.
QImage readArtworkImage(const QString& path, QSize shownSize = {});

// Saturation by the factor (the luminance-keeping colour matrix), on premultiplied pixels.
void saturateImage(QImage& image, double saturation);

// The picture blurred with a Gaussian of the given radius (in the picture's own pixels, scaled down with
// it: the work is done on a copy at most `workingSize` pixels long), then saturated.
QImage blurredArtwork(const QImage& source, double radius, double saturation, int workingSize = 480);

class ArtworkBlurCache : public QObject {
    Q_OBJECT

public:
    static ArtworkBlurCache& shared();

    struct Key {
        QString url;
        double radius = 0;
        double saturation = 1;
        bool operator==(const Key&) const = default;
    };

    // The finished picture, or none: then a job starts (once per key) and ready() follows.
    std::optional<QImage> image(const Key& key);
    bool isPending(const Key& key) const { return m_running.contains(key); }
    // Jobs started so far, in this process.
    static int jobsStarted() { return s_jobs.load(); }

    static constexpr int capacity = 24;

Q_SIGNALS:
    void ready(const QString& url);

public:
    // A job's end: a null picture (unreadable) is not kept, so a later request tries again.
    void finish(const Key& key, const QImage& image);

private:
    QList<std::pair<Key, QImage>> m_done; // most recently used last
    QList<Key> m_running;
    static std::atomic<int> s_jobs;
};

} // namespace lumaveil
