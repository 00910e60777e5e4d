#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace lumaveil {

class EditorVideoItem;

// The inline controls of the editor's preview: play/pause, a scrubber over the item's timeline and the
// elapsed and remaining time. Dragging the scrubber pauses the picture and moves it frame-exactly to
// where the knob is, so the frame "Set Thumbnail" takes can be chosen; letting go plays on when it was
// playing before. The controls are away while the trimming controls are open. Main thread only.
class EditorPlayerControls : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("LumaveilEditor/Views/EditorVideoItem.h")
    Q_PROPERTY(lumaveil::EditorVideoItem* video READ video WRITE setVideo NOTIFY videoChanged)
    // A player with a known, positive duration, and no trimming in progress.
    Q_PROPERTY(bool isAvailable READ isAvailable NOTIFY stateChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY stateChanged)
    Q_PROPERTY(bool isScrubbing READ isScrubbing NOTIFY stateChanged)
    // The knob's place, 0…1 of the duration: the scrub target while scrubbing, else the picture's time.
    Q_PROPERTY(double progress READ progress NOTIFY positionChanged)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY positionChanged)
    // "-m:ss" still to play.
    Q_PROPERTY(QString remainingText READ remainingText NOTIFY positionChanged)
    Q_PROPERTY(QString playSymbol READ playSymbol NOTIFY stateChanged)
    Q_PROPERTY(QString playHelp READ playHelp NOTIFY stateChanged)

public:
    explicit EditorPlayerControls(QObject* parent = nullptr);

    EditorVideoItem* video() const { return m_video; }
    void setVideo(EditorVideoItem* video);

    bool isAvailable() const;
    bool isPlaying() const;
    bool isScrubbing() const { return m_isScrubbing; }
    double progress() const;
    QString elapsedText() const;
    QString remainingText() const;
    QString playSymbol() const;
    QString playHelp() const;

    // The editor's duration text (EditorViewRules::durationText), never negative: "0:00" for a time below
    // zero or not finite.
    static QString timeText(double seconds);

    Q_INVOKABLE void togglePlayback();
    // Pressing the scrubber: the picture pauses (and plays on at endScrub() if it played).
    Q_INVOKABLE void beginScrub();
    // The knob at `fraction` (clamped to 0…1) of the duration: the picture seeks there.
    Q_INVOKABLE void scrub(double fraction);
    Q_INVOKABLE void endScrub();

Q_SIGNALS:
    void videoChanged();
    void stateChanged();
    void positionChanged();

private:
    double duration() const;
    double shownPosition() const;
    void cancelScrub();

    QPointer<EditorVideoItem> m_video;
    bool m_isScrubbing = false;
    bool m_resumesAfterScrub = false;
    double m_scrubPosition = 0;
};

} // namespace lumaveil
