#pragma once
// The Settings page's style interests: each change saved locally at once, pushed to the profile 0.35 s
// after the last one of a burst, and at once when the section goes with a push still pending.
#include "LumaveilKit/Records/CatalogVocabularies.h"
#include "TovraniFoundation/Concurrency/CancellationToken.h"
#include "TovraniFoundation/Concurrency/Clock.h"
#include "TovraniFoundation/Concurrency/Task.h"

#include <QObject>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace lumaveil {

class StylePreferencesModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList chips READ chips NOTIFY selectionChanged)

public:
    using Interests = std::set<LumaveilInterest>;
    struct Services {
        std::function<Interests()> currentInterests;
        std::function<void(const Interests&)> savePending;
        std::function<tovrani::Task<>(Interests)> syncPending;
    };
    static constexpr int minimumSelectionCount = 3;

    // Over AppServices::shared() and the system clock.
    explicit StylePreferencesModel(QObject* parent = nullptr);
    StylePreferencesModel(Services services, tovrani::Clock& clock, QObject* parent = nullptr);
    ~StylePreferencesModel() override;

    const Interests& selection() const { return m_selection; }
    QVariantList chips() const;
    bool hasPendingPersist() const { return m_hasPendingPersist; }

    Q_INVOKABLE void appear();
    Q_INVOKABLE void disappear();
    Q_INVOKABLE void toggle(const QString& interestId);

Q_SIGNALS:
    void selectionChanged();

private:
    void setSelection(Interests selection);
    void schedulePersist(Interests interests);
    tovrani::Task<> persist(Interests interests, tovrani::CancellationToken token, std::shared_ptr<bool> alive);

    Services m_services;
    tovrani::Clock& m_clock;
    Interests m_selection;
    bool m_hasLoadedSelection = false;
    bool m_hasPendingPersist = false;
    std::optional<tovrani::CancellationToken> m_persistToken;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace lumaveil
