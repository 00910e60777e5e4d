/*
 * Supplies the gallery with its fixed list of pages, built anew on each call as maps that QML can
 * read by key.
 */
#include "tools/LumaveilGallery/GalleryCatalog.h"

namespace lumaveil {

GalleryCatalog::GalleryCatalog(QObject* parent) : QObject(parent) {}

// The component value has to match the QML component's name exactly, while the title is free text.
// The order here is the order of the list, and since the property is declared constant, the result
// must not change during a run.
QVariantList GalleryCatalog::pages()
{
    // One entry per QML module; a module's engineer adds its page here.
    return {
        QVariantMap{{QStringLiteral("title"), QStringLiteral("Tovrani.Core")}, {QStringLiteral("component"), QStringLiteral("KitPage")}},
        QVariantMap{{QStringLiteral("title"), QStringLiteral("Lumaveil.UI")}, {QStringLiteral("component"), QStringLiteral("UIPage")}},
        QVariantMap{
            {QStringLiteral("title"), QStringLiteral("Lumaveil.UI atmosphere")}, {QStringLiteral("component"), QStringLiteral("UIAtmospherePage")}},
        QVariantMap{{QStringLiteral("title"), QStringLiteral("Cards")}, {QStringLiteral("component"), QStringLiteral("CardsPage")}},
        QVariantMap{{QStringLiteral("title"), QStringLiteral("Tovrani.Product")}, {QStringLiteral("component"), QStringLiteral("ProductPage")}},
        QVariantMap{{QStringLiteral("title"), QStringLiteral("Lumaveil.Editor")}, {QStringLiteral("component"), QStringLiteral("EditorPage")}},
    };
}

} // namespace lumaveil
