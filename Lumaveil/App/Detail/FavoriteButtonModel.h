#pragma once
// The heart buttons of a catalog lumaveil: the compact one of the Library inspector (with a short pop
// after a success) and the circular one of the detail page. They show the profile's favourite state and
// set the opposite of what they show; while a write runs the button is busy (taps do nothing). Failures
// are reported in the status banner; a change nothing could store (a full disk), in an alert. Main thread
// only.
#include "Lumaveil/App/Detail/DetailServices.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace lumaveil {

class FavoriteButtonModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString lumaveilId READ lumaveilId WRITE setLumaveilId NOTIFY lumaveilIdChanged)
    // The detail page's button (its own log line and help texts) rather than the inspector's.
    Q_PROPERTY(bool isDetail READ isDetail WRITE setDetail NOTIFY stateChanged)
    Q_PROPERTY(bool isFavorited READ isFavorited NOTIFY stateChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY stateChanged)
    Q_PROPERTY(bool isAnimating READ isAnimating NOTIFY animatingChanged)
    Q_PROPERTY(QString symbolName READ symbolName NOTIFY stateChanged)
    Q_PROPERTY(QString helpText READ helpText NOTIFY stateChanged)

public:
    static constexpr tovrani::Milliseconds popDuration{300};

    explicit FavoriteButtonModel(QObject* parent = nullptr);
    explicit FavoriteButtonModel(DetailServices services, QObject* parent = nullptr);
    ~FavoriteButtonModel() override;

    const QString& lumaveilId() const { return m_lumaveilId; }
    void setLumaveilId(const QString& id);
    bool isDetail() const { return m_isDetail; }
    void setDetail(bool detail);

    bool isFavorited() const { return m_isFavorited; }
    bool isBusy() const { return m_isBusy; }
    bool isAnimating() const { return m_isAnimating; }
    QString symbolName() const;
    QString helpText() const;

    // The tap: sets the opposite of the state shown; nothing while a write runs.
    Q_INVOKABLE void toggleFavorite();
    void syncFavoriteState();

Q_SIGNALS:
    void lumaveilIdChanged();
    void stateChanged();
    void animatingChanged();
    // A write ended (tests).
    void toggleFinished();

private:
    static tovrani::Task<> performToggle(QPointer<FavoriteButtonModel> self, DetailServices services, QString id, bool newValue, bool isDetail);
    void finishToggle(bool succeeded, bool newValue);
    void setAnimating(bool animating);

    DetailServices m_services;
    QString m_lumaveilId;
    bool m_isDetail = false;
    bool m_isFavorited = false;
    bool m_isBusy = false;
    bool m_isAnimating = false;
    QStringList m_favorites;
    tovrani::Cancellable m_favoritesSubscription;
    std::vector<tovrani::TimerHandle> m_popResets;
};

} // namespace lumaveil
