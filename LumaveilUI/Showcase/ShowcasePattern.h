#pragma once
// The showcase's drawn artwork: the tile's colours as a diagonal gradient (top-leading to bottom-trailing)
// under one of six line patterns in thin white, redrawn only when the size or an input changes.
#include "LumaveilUI/Showcase/ShowcaseContent.h"

#include <QColor>
#include <QList>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QPainter;

namespace lumaveil::showcase {

// Draws the pattern of `kind` on a surface of `size` (nothing else).
void drawPattern(PatternKind kind, QPainter& painter, QSizeF size);

class ShowcasePattern : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // PatternKind as a number (softOrbits 0 … neon 5).
    Q_PROPERTY(int kind READ kind WRITE setKind NOTIFY changed)
    // The gradient's colours, evenly spaced; none: the pattern alone.
    Q_PROPERTY(QVariantList colors READ colors WRITE setColors NOTIFY changed)
    Q_PROPERTY(double patternOpacity READ patternOpacity WRITE setPatternOpacity NOTIFY changed)

public:
    explicit ShowcasePattern(QQuickItem* parent = nullptr);

    int kind() const { return m_kind; }
    void setKind(int kind);
    QVariantList colors() const { return m_colors; }
    void setColors(const QVariantList& colors);
    double patternOpacity() const { return m_patternOpacity; }
    void setPatternOpacity(double opacity);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void changed();

private:
    int m_kind = 0;
    QVariantList m_colors;
    double m_patternOpacity = 0.75;
};

} // namespace lumaveil::showcase
