#pragma once
// The context menu of a catalog card: download or cancel the running download, and favourite or
// unfavourite. Its entries are decided once, when it is built; the card host shows them and runs the
// chosen entry's action. Main thread only.
#include "Lumaveil/App/CatalogCards/LumaveilCardStatusStore.h"

#include "TovraniFoundation/Concurrency/Task.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <vector>

namespace lumaveil {

struct LumaveilPromotionMenuItem {
    QString title;
    std::function<void()> action;
};

struct LumaveilPromotionMenuServices {
    LumaveilCardStatusStore* statusStore = nullptr;
    std::function<bool(const QString&)> isFavorite;
    std::function<tovrani::Task<>(QString, bool)> setFavorite;
    std::function<void(const QString&)> cancelDownload;
    std::function<tovrani::Task<>(QString)> startDownload;

    // Over the application's status store, profile manager and catalog manager.
    static LumaveilPromotionMenuServices live();
};

std::vector<LumaveilPromotionMenuItem> makeLumaveilPromotionMenu(const QString& lumaveilId, const LumaveilPromotionMenuServices& services);
std::vector<LumaveilPromotionMenuItem> makeLumaveilPromotionMenu(const QString& lumaveilId);

// The menu for QML hosts: build() decides the entries and returns their titles; run(i) runs entry i.
class CatalogCardMenu : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList titles READ titles NOTIFY titlesChanged)

public:
    explicit CatalogCardMenu(QObject* parent = nullptr);

    QStringList titles() const;
    Q_INVOKABLE QStringList build(const QString& lumaveilId);
    Q_INVOKABLE void run(int index);

    // Tests and hosts without the application's services.
    void setServices(LumaveilPromotionMenuServices services)
    {
        m_services = std::move(services);
        m_hasServices = true;
    }

Q_SIGNALS:
    void titlesChanged();

private:
    LumaveilPromotionMenuServices m_services;
    bool m_hasServices = false;
    std::vector<LumaveilPromotionMenuItem> m_items;
};

} // namespace lumaveil
