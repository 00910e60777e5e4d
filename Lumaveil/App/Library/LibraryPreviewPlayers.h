#pragma once
// The Library page's silent looping preview players: the inspector's bare player of a local clip, the
// quick look player (a local clip or a catalog preview asset, with a play/pause control), the catalog
// preview of the inspector and the inspector's audition at the chosen speed. Every player plays only
// while its item is really visible and gives its engine back when torn down. Main thread only.
#include "Lumaveil/App/Library/LibraryInspectorModel.h"
#include "Lumaveil/Playback/PreviewManager.h"
#include "Lumaveil/Playback/PreviewPlayerView.h"
#include "Lumaveil/Playback/WallpaperSpeedPreview.h"
#include "TovraniFoundation/Concurrency/CancellationToken.h"

#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace lumaveil {

class PreviewWindowVisibility;
class VideoView;

// The engines of the Library players: silent mpv inside Qt Quick unless a test installs its own.
struct LibraryPlayerBackends {
    using Factory = std::function<std::unique_ptr<platform::PlayerBackend>()>;
    static std::unique_ptr<platform::PlayerBackend> make();
    static void setFactory(Factory factory);
    static const Factory& factory();
};

// Plays one local clip, looping, without controls. The same URL keeps the running player; another URL
// replaces it. Pauses while the item is not really visible.
class LocalPreviewPlayer : public PreviewSurfaceItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl url READ url WRITE setUrl NOTIFY urlChanged)

public:
    explicit LocalPreviewPlayer(QQuickItem* parent = nullptr);
    ~LocalPreviewPlayer() override;

    QUrl url() const { return m_currentURL.value_or(QUrl()); }
    void setUrl(const QUrl& url);
    void load(const QUrl& url);
    void teardown();
    VideoView* video() const { return m_video.get(); }

Q_SIGNALS:
    void urlChanged();

protected:
    QQuickItem* videoItem() const override;
    void visibilityDidChange(bool isVisible) override;

private:
    std::unique_ptr<VideoView> m_video;
    std::optional<QUrl> m_currentURL;
};

// The quick look card's player: made for one source (a local `url`, or the catalog preview asset
// `recordName`) and never reloaded with another; the overlay makes a new one for a new source.
class QuickLookPlayer : public PreviewSurfaceItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl url READ url WRITE setUrl NOTIFY sourceChanged)
    Q_PROPERTY(QString recordName READ recordName WRITE setRecordName NOTIFY sourceChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY playingChanged)
    Q_PROPERTY(bool hasPlayer READ hasPlayer NOTIFY playingChanged)

public:
    explicit QuickLookPlayer(QQuickItem* parent = nullptr);
    ~QuickLookPlayer() override;

    QUrl url() const { return m_url; }
    void setUrl(const QUrl& url);
    QString recordName() const { return m_recordName; }
    void setRecordName(const QString& name);
    bool isPlaying() const;
    bool hasPlayer() const { return m_video || m_cloudPlayer; }
    bool isLoading() const { return m_loadTask.has_value(); }
    platform::PlayerBackend* cloudPlayer() const { return m_cloudPlayer.get(); }
    VideoView* video() const { return m_video.get(); }

    // Loads the source once (made from QML: when the component is complete).
    void load();
    // Cancels a fetch, unregisters and empties the player; harmless when repeated.
    void teardown();
    Q_INVOKABLE void togglePlayback();

Q_SIGNALS:
    void sourceChanged();
    void playingChanged();

protected:
    void componentComplete() override;
    QQuickItem* videoItem() const override;
    void visibilityDidChange(bool isVisible) override;

private:
    static tovrani::Task<> loadCloud(QPointer<QuickLookPlayer> self, PreviewRecordID recordID, tovrani::CancellationToken token);
    static void discard(const PreviewPlayer& player);
    void attachCloud(PreviewPlayer player);

    QUrl m_url;
    QString m_recordName;
    bool m_loaded = false;
    bool m_pausedByUser = false;
    std::unique_ptr<VideoView> m_video;
    PreviewPlayer m_cloudPlayer;
    std::optional<tovrani::CancellationToken> m_loadTask;
};

// The inspector's catalog preview: a preview player view of the record named by `recordName`.
class LibraryCloudPreviewPlayer : public PreviewPlayerView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString recordName READ recordName WRITE setRecordName NOTIFY recordNameChanged)

public:
    explicit LibraryCloudPreviewPlayer(QQuickItem* parent = nullptr) : PreviewPlayerView(parent) {}
    QString recordName() const { return recordID() ? recordID()->recordName : QString(); }
    void setRecordName(const QString& name);

Q_SIGNALS:
    void recordNameChanged();
};

// The inspector's audition: the item's own video at its stored speed, while the inspector holds a
// prepared preview. Errors of the preview reach the inspector.
class LibrarySpeedPreviewItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LibraryInspectorModel* inspector READ inspector WRITE setInspector NOTIFY inspectorChanged)

public:
    explicit LibrarySpeedPreviewItem(QQuickItem* parent = nullptr);
    ~LibrarySpeedPreviewItem() override;

    LibraryInspectorModel* inspector() const { return m_inspector; }
    void setInspector(LibraryInspectorModel* inspector);
    WallpaperSpeedPreviewView* view() const { return m_view; }

Q_SIGNALS:
    void inspectorChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void rebuild();
    void dismantle();

    QPointer<LibraryInspectorModel> m_inspector;
    std::unique_ptr<WallpaperSpeedPreview> m_preview;
    QPointer<WallpaperSpeedPreviewView> m_view;
    QMetaObject::Connection m_connection;
};

} // namespace lumaveil
