#pragma once

// The bar's previous, play-or-pause and next buttons: they mirror the stored playback state and
// whether a queue has something to skip to, and act through the player and playlist managers.

#include "Lumaveil/App/NowPlaying/NowPlayingContext.h"
#include "Lumaveil/Playback/PlayerConfiguration.h"
#include "TovraniFoundation/Publisher.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace lumaveil {

class PlayerControlsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY playbackStateChanged)
    Q_PROPERTY(QString playSymbol READ playSymbol NOTIFY playbackStateChanged)
    Q_PROPERTY(QString playHelp READ playHelp NOTIFY playbackStateChanged)
    Q_PROPERTY(bool canSkip READ canSkip NOTIFY canSkipChanged)
    Q_PROPERTY(double skipOpacity READ skipOpacity NOTIFY canSkipChanged)

public:
    explicit PlayerControlsModel(QObject* parent = nullptr);
    explicit PlayerControlsModel(NowPlayingContext context, QObject* parent = nullptr);

    // Per display: some queue (disabled ones too) holds two or more items; mirrored: the mirrored
    // queue does.
    static bool skipPossible(const PlayerConfiguration& configuration);

    PlaybackState playbackState() const { return m_playbackState; }
    bool isPlaying() const { return m_playbackState == PlaybackState::playing; }
    QString playSymbol() const;
    QString playHelp() const;
    bool canSkip() const { return m_canSkip; }
    double skipOpacity() const { return m_canSkip ? 1.0 : 0.4; }

    Q_INVOKABLE void previous();
    Q_INVOKABLE void togglePlayback();
    Q_INVOKABLE void next();

Q_SIGNALS:
    void playbackStateChanged();
    void canSkipChanged();

private:
    NowPlayingContext m_context;
    PlaybackState m_playbackState = PlaybackState::stopped;
    bool m_canSkip = false;
    std::vector<tovrani::Cancellable> m_subscriptions;
};

} // namespace lumaveil
