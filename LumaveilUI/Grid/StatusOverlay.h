#pragma once
// The main window's transient status banner: a symbol, an optional progress fraction, a message and a
// style; an auto-dismissed message goes after 2.5 s. A progress that is not a number shows as 0.
#include "TovraniFoundation/Concurrency/Clock.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace lumaveil {

enum class StatusStyle { success, error, warning, info };

// The label's whole percent of a fraction (single precision, truncated); 0 for a value that is not finite.
int statusPercent(float progress);

class StatusOverlay : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application holds the one status overlay")
    Q_PROPERTY(bool isShown READ isShown NOTIFY contentChanged)
    Q_PROPERTY(QString symbol READ symbol NOTIFY contentChanged)
    Q_PROPERTY(QString message READ message NOTIFY contentChanged)
    Q_PROPERTY(double progress READ progressValue NOTIFY contentChanged)
    Q_PROPERTY(bool hasProgress READ hasProgress NOTIFY contentChanged)
    Q_PROPERTY(int style READ styleValue NOTIFY contentChanged)
    Q_PROPERTY(int percent READ percent NOTIFY contentChanged)

public:
    static constexpr tovrani::Milliseconds autoDismissDelay{2500};

    struct Content {
        QString symbol;
        std::optional<float> progress;
        QString message;
        StatusStyle style = StatusStyle::info;
        bool operator==(const Content&) const = default;
    };

    explicit StatusOverlay(tovrani::Clock& clock = tovrani::Clock::system(), QObject* parent = nullptr);
    ~StatusOverlay() override { m_dismissal.cancel(); }

    // Replaces what is shown (progress clamped to 0…1) and cancels a pending dismissal.
    void show(const QString& symbol, std::optional<float> progress, const QString& message, StatusStyle style, bool autoDismiss);
    // Replaces the progress of what is shown; nothing when nothing is shown.
    void updateProgress(float progress);
    Q_INVOKABLE void dismiss();

    const std::optional<Content>& content() const { return m_content; }
    bool isShown() const { return m_content.has_value(); }
    QString symbol() const { return m_content ? m_content->symbol : QString(); }
    QString message() const { return m_content ? m_content->message : QString(); }
    bool hasProgress() const { return m_content && m_content->progress; }
    double progressValue() const { return hasProgress() ? double(*m_content->progress) : 0.0; }
    int percent() const { return hasProgress() ? statusPercent(*m_content->progress) : 0; }
    int styleValue() const { return m_content ? int(m_content->style) : int(StatusStyle::info); }

Q_SIGNALS:
    void contentChanged();

private:
    tovrani::Clock& m_clock;
    std::optional<Content> m_content;
    tovrani::TimerHandle m_dismissal;
};

} // namespace lumaveil
