#pragma once

// The gallery's pages, one per QML module: title and the page's component name in Lumaveil.Gallery.

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace lumaveil {

class GalleryCatalog : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantList pages READ pages CONSTANT)

public:
    explicit GalleryCatalog(QObject* parent = nullptr);

    // [{ "title": "Tovrani.Core", "component": "KitPage" }, …]
    static QVariantList pages();
};

} // namespace lumaveil
