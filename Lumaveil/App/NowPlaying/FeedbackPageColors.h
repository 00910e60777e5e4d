#pragma once

// The Feedback page's board colours from the application's named colours, and the room it keeps free
// under its topics for the now-playing bar.

#include <QColor>
#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace lumaveil {

class FeedbackPageColors : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double bottomInset READ bottomInset CONSTANT)

public:
    static constexpr double hudBottomInset = 54;

    using QObject::QObject;

    // Dark: pink, salmon, yellow, teal; light: blue, teal.
    static QList<QColor> colors(bool isDark);

    double bottomInset() const { return hudBottomInset; }
    Q_INVOKABLE QVariantList colorList(bool isDark) const;
};

} // namespace lumaveil
