#pragma once

// A vertical two-colour gradient eased along a curve ("easeInOut", "easeIn", "easeOut", "linear") with
// `stopCount` stops, from `start` to `end` (fractions of the height; before the start the first colour,
// after the end the last). Painted once per size: the card's title band mask, disabled shade and frost.

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace lumaveil {

class CardEasedGradient : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor from MEMBER m_from WRITE setFrom NOTIFY changed)
    Q_PROPERTY(QColor to MEMBER m_to WRITE setTo NOTIFY changed)
    Q_PROPERTY(double start MEMBER m_start WRITE setStart NOTIFY changed)
    Q_PROPERTY(double end MEMBER m_end WRITE setEnd NOTIFY changed)
    Q_PROPERTY(QString curve MEMBER m_curve WRITE setCurve NOTIFY changed)
    Q_PROPERTY(int stopCount MEMBER m_stopCount WRITE setStopCount NOTIFY changed)

public:
    explicit CardEasedGradient(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    void setFrom(const QColor& color) { set(m_from, color); }
    void setTo(const QColor& color) { set(m_to, color); }
    void setStart(double start) { set(m_start, start); }
    void setEnd(double end) { set(m_end, end); }
    void setCurve(const QString& curve) { set(m_curve, curve); }
    void setStopCount(int count) { set(m_stopCount, count); }

Q_SIGNALS:
    void changed();

private:
    template <typename T>
    void set(T& member, const T& value)
    {
        if (member == value)
            return;
        member = value;
        Q_EMIT changed();
        update();
    }

    QColor m_from = Qt::white;
    QColor m_to = Qt::transparent;
    double m_start = 0;
    double m_end = 1;
    QString m_curve = QStringLiteral("easeInOut");
    int m_stopCount = 16;
};

} // namespace lumaveil
