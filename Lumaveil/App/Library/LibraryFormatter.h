#pragma once
// Texts the Library page and the playlist card and row share.
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace lumaveil {

class LibraryFormatter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Minutes and seconds ("1:05", "62:05"); "0:00" for a value that cannot be formatted.
    Q_INVOKABLE static QString runningTime(double seconds);
    // A duration given as a QML value: empty for none (undefined, null or not a number), else runningTime.
    Q_INVOKABLE static QString optionalRunningTime(const QVariant& seconds);
    // "0 lumaveils", "1 lumaveil", "12 lumaveils".
    Q_INVOKABLE static QString lumaveilCount(int count);
};

} // namespace lumaveil
