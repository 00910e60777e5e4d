/*
 * Offers QML colour properties that are computed on every read. They share one signal, so a single
 * Theme change makes bindings to any of them read again, and each getter then picks the matching
 * variant.
 */
#pragma once

// The application's five named colours, light and dark, following the Theme's appearance.

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace lumaveil {

class LumaveilColors : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor blue READ blue NOTIFY changed)
    Q_PROPERTY(QColor pink READ pink NOTIFY changed)
    Q_PROPERTY(QColor salmon READ salmon NOTIFY changed)
    Q_PROPERTY(QColor teal READ teal NOTIFY changed)
    Q_PROPERTY(QColor yellow READ yellow NOTIFY changed)

public:
    // A new colour needs a case in both colorName and color, besides its getter and property.
    enum class Name { blue, pink, salmon, teal, yellow };

    explicit LumaveilColors(QObject* parent = nullptr);
    static LumaveilColors* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    // "Lumaveil Blue" … "Lumaveil Yellow".
    static QString colorName(Name name);
    // Does not look at the Theme, so a caller can ask for either appearance at any time.
    static QColor color(Name name, bool dark);

    QColor blue() const { return color(Name::blue, isDark()); }
    QColor pink() const { return color(Name::pink, isDark()); }
    QColor salmon() const { return color(Name::salmon, isDark()); }
    QColor teal() const { return color(Name::teal, isDark()); }
    QColor yellow() const { return color(Name::yellow, isDark()); }

Q_SIGNALS:
    void changed();

private:
    bool isDark() const;
};

} // namespace lumaveil
