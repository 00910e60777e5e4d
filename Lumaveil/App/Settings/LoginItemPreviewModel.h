#pragma once
// The helper approval card's illustration: a pointer moves onto a mock service row, clicks, the
// row's switch turns on, everything fades and the 4.3 s cycle starts again. Steps run on the clock while
// the view is shown and stop when it goes.
#include "TovraniFoundation/Concurrency/Clock.h"

#include <QObject>
#include <QPointF>
#include <QtQmlIntegration/qqmlintegration.h>

namespace lumaveil {

class LoginItemPreviewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString phase READ phaseName NOTIFY changed)
    Q_PROPERTY(bool isOn READ isOn NOTIFY changed)
    Q_PROPERTY(bool showCursor READ showCursor NOTIFY changed)
    Q_PROPERTY(bool clickDown READ clickDown NOTIFY changed)
    Q_PROPERTY(QPointF cursorPosition READ cursorPosition NOTIFY changed)
    // How long the view animates the changes of the last step, in milliseconds (0: at once).
    Q_PROPERTY(int moveDuration READ moveDuration NOTIFY changed)
    Q_PROPERTY(int fadeDuration READ fadeDuration NOTIFY changed)

public:
    enum class Phase { idle, moveCursorIn, click, pause, fadeOut };

    explicit LoginItemPreviewModel(QObject* parent = nullptr);
    explicit LoginItemPreviewModel(tovrani::Clock& clock, QObject* parent = nullptr);
    ~LoginItemPreviewModel() override;

    Phase phase() const { return m_phase; }
    QString phaseName() const;
    bool isOn() const { return m_isOn; }
    bool showCursor() const { return m_showCursor; }
    bool clickDown() const { return m_clickDown; }
    QPointF cursorPosition() const { return m_cursor; }
    int moveDuration() const { return m_moveDuration; }
    int fadeDuration() const { return m_fadeDuration; }

    // Fresh states and the first step 0.3 s later; stop() cancels the pending step.
    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();

Q_SIGNALS:
    void changed();

private:
    void scheduleNextStep(tovrani::Milliseconds delay);
    void runStep();

    tovrani::Clock& m_clock;
    tovrani::TimerHandle m_timer;
    Phase m_phase = Phase::idle;
    bool m_isOn = false;
    bool m_showCursor = false;
    bool m_clickDown = false;
    QPointF m_cursor{50, 20};
    int m_moveDuration = 0;
    int m_fadeDuration = 0;
};

} // namespace lumaveil
