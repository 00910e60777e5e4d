/*
 * Runs a looping animation as a small state machine driven by a clock. start() resets what the
 * view shows and schedules the first step; each runStep() applies one change, moves to the
 * following phase, emits changed() and schedules its successor, until stop() cancels the pending
 * timer.
 */
#include "Lumaveil/App/Settings/LoginItemPreviewModel.h"

namespace lumaveil {

LoginItemPreviewModel::LoginItemPreviewModel(QObject* parent) : LoginItemPreviewModel(tovrani::Clock::system(), parent) {}

LoginItemPreviewModel::LoginItemPreviewModel(tovrani::Clock& clock, QObject* parent) : QObject(parent), m_clock(clock) {}

LoginItemPreviewModel::~LoginItemPreviewModel()
{
    // The timer's callback captures `this`, so it must not fire after the object is gone.
    m_timer.cancel();
}

QString LoginItemPreviewModel::phaseName() const
{
    switch (m_phase) {
    case Phase::idle: return QStringLiteral("idle");
    case Phase::moveCursorIn: return QStringLiteral("moveCursorIn");
    case Phase::click: return QStringLiteral("click");
    case Phase::pause: return QStringLiteral("pause");
    case Phase::fadeOut: return QStringLiteral("fadeOut");
    }
    return {};
}

void LoginItemPreviewModel::start()
{
    stop();
    m_phase = Phase::idle;
    m_isOn = false;
    m_showCursor = false;
    m_clickDown = false;
    m_cursor = QPointF(50, 20);
    m_moveDuration = 0;
    m_fadeDuration = 0;
    Q_EMIT changed();
    scheduleNextStep(tovrani::Milliseconds(300));
}

void LoginItemPreviewModel::stop()
{
    m_timer.cancel();
}

void LoginItemPreviewModel::scheduleNextStep(tovrani::Milliseconds delay)
{
    m_timer = m_clock.schedule(delay, [this] { runStep(); });
}

void LoginItemPreviewModel::runStep()
{
    using tovrani::Milliseconds;
    // Cleared on every step, so a duration set for one change does not animate the next one.
    m_moveDuration = 0;
    m_fadeDuration = 0;
    Milliseconds next{0};
    // Each case leaves the phase it names and enters the next. The delays add up to 1200 + 200 +
    // 2000 + 600 + 300 = 4300 ms per cycle.
    switch (m_phase) {
    case Phase::idle:
        m_showCursor = true;
        m_cursor = QPointF(320, 35);
        m_moveDuration = 1000;
        m_phase = Phase::moveCursorIn;
        // Outlasts the 1000 ms move, so the pointer rests for 200 ms before it clicks.
        next = Milliseconds(1200);
        break;
    case Phase::moveCursorIn:
        m_clickDown = true;
        m_phase = Phase::click;
        next = Milliseconds(200);
        break;
    case Phase::click:
        m_clickDown = false;
        m_isOn = true;
        m_phase = Phase::pause;
        next = Milliseconds(2000);
        break;
    case Phase::pause:
        m_showCursor = false;
        m_isOn = false;
        m_fadeDuration = 600;
        m_phase = Phase::fadeOut;
        next = Milliseconds(600);
        break;
    case Phase::fadeOut:
        // The pointer was hidden one step earlier, so its jump back to the start is not seen.
        m_cursor = QPointF(50, 20);
        m_phase = Phase::idle;
        next = Milliseconds(300);
        break;
    }
    Q_EMIT changed();
    scheduleNextStep(next);
}

} // namespace lumaveil
