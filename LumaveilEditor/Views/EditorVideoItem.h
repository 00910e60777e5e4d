#pragma once

#include "Platform/Media/PlayerBackend.h"

#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace lumaveil {

class LumaveilEditor;
class VideoView;

// The editor's preview picture: plays the current player of the editor's EditorPlayer in a VideoView
// (every frame, with its audio unless muted, only the composition's range of the file) and keeps that
// player's state true: its item's readiness and duration, its time, playing and muted flags. Looping
// follows the player host; the trimming controls drive it through seek() and finishTrimming(). Pauses
// while the application is not active or the item is hidden. Main thread only.
class EditorVideoItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("LumaveilEditor/LumaveilEditor.h")
    Q_PROPERTY(lumaveil::LumaveilEditor* editor READ editor WRITE setEditor NOTIFY editorChanged)
    Q_PROPERTY(bool hasPlayer READ hasPlayer NOTIFY playerChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY playbackChanged)
    Q_PROPERTY(bool isLooping READ isLooping NOTIFY playbackChanged)
    Q_PROPERTY(bool isTrimming READ isTrimming NOTIFY trimmingChanged)
    // Seconds of the item's timeline.
    Q_PROPERTY(double position READ position NOTIFY positionChanged)
    Q_PROPERTY(double duration READ duration NOTIFY playerChanged)
    // The picture has drawn a frame of the current video (and shows it until the player changes).
    Q_PROPERTY(bool hasPicture READ hasPicture NOTIFY hasPictureChanged)

public:
    using BackendFactory = std::function<std::unique_ptr<platform::PlayerBackend>()>;

    explicit EditorVideoItem(QQuickItem* parent = nullptr);
    ~EditorVideoItem() override;

    // The engine of every new preview: mpv inside Qt Quick unless a test installs its own.
    static void setBackendFactory(BackendFactory factory);

    LumaveilEditor* editor() const { return m_editor; }
    void setEditor(LumaveilEditor* editor);
    bool hasPlayer() const { return static_cast<bool>(m_video); }
    bool isPlaying() const;
    bool isLooping() const;
    bool isTrimming() const;
    double position() const { return m_position; }
    bool hasPicture() const { return m_hasPicture; }
    double duration() const;
    VideoView* video() const { return m_video.get(); }

    // Moves the picture to an exact frame of the item's timeline.
    Q_INVOKABLE void seek(double seconds);
    Q_INVOKABLE void togglePlayback();
    // The trimming controls' answer: OK with the chosen range of the item's timeline, or Cancel.
    Q_INVOKABLE void finishTrimming(bool confirmed, double start, double end);
    // Reads the player's time and flags now (the poll does this while playing).
    void sync();

Q_SIGNALS:
    void editorChanged();
    void playerChanged();
    void playbackChanged();
    void trimmingChanged();
    void positionChanged();
    void hasPictureChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void rebuild();
    void teardown();
    void applyLooping();
    void updateActivity();
    void playbackDidEnd();
    void fitVideoItem();
    bool shouldPlay() const;
    void setHasPicture(bool hasPicture);

    QPointer<LumaveilEditor> m_editor;
    struct Subscriptions;
    std::unique_ptr<Subscriptions> m_subscriptions;
    std::unique_ptr<VideoView> m_video;
    // The player the picture belongs to (compared by identity).
    const void* m_player = nullptr;
    QTimer m_poll;
    double m_position = 0;
    bool m_endedAtEnd = false;
    bool m_hasPicture = false;
    // The picture item whose frames are followed.
    QPointer<QQuickItem> m_followedItem;
};

} // namespace lumaveil
