#pragma once
// The one action button of a catalog lumaveil: from the library row with its record id (the first in
// row order), the running download, the catalog's version and the player arrangement it offers Cancel,
// Download, Update or Play Lumaveil (a menu of displays when two or more play individually). It starts
// and cancels downloads and plays through the application's services and learns of progress only by
// observing the download table. Main thread only.
#include "Lumaveil/App/CatalogCards/FetchController.h"
#include "Lumaveil/App/Detail/DetailServices.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lumaveil {

class DownloadLumaveilButtonModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString lumaveilId READ lumaveilId WRITE setLumaveilId NOTIFY lumaveilIdChanged)
    Q_PROPERTY(qint64 catalogVersion READ catalogVersion WRITE setCatalogVersion NOTIFY stateChanged)
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(QString symbolName READ symbolName NOTIFY stateChanged)
    Q_PROPERTY(bool hasOperation READ hasOperation NOTIFY stateChanged)
    Q_PROPERTY(bool hasProgress READ hasProgress NOTIFY progressChanged)
    Q_PROPERTY(double progress READ progressValue NOTIFY progressChanged)
    Q_PROPERTY(bool showsDisplayMenu READ showsDisplayMenu NOTIFY stateChanged)
    // [{id, name}] of the play menu, sorted by display name.
    Q_PROPERTY(QVariantList displayMenuItems READ displayMenuItemsList NOTIFY stateChanged)

public:
    enum class State { cancel, download, downloadAgain, update, play };

    // Over DetailServices::current().
    explicit DownloadLumaveilButtonModel(QObject* parent = nullptr);
    explicit DownloadLumaveilButtonModel(DetailServices services, QObject* parent = nullptr);
    ~DownloadLumaveilButtonModel() override;

    const QString& lumaveilId() const { return m_lumaveilId; }
    // A new id builds a new fetch of the rows with that record id and follows that id's download.
    void setLumaveilId(const QString& id);
    qint64 catalogVersion() const { return m_catalogVersion; }
    void setCatalogVersion(qint64 version);
    // Asked before a first download; false stops the tap.
    void setOnDownload(std::function<bool()> onDownload) { m_onDownload = std::move(onDownload); }

    State state() const;
    QString title() const;
    QString symbolName() const;
    bool hasOperation() const { return bool(m_operation); }
    const std::shared_ptr<DownloadOperation>& operation() const { return m_operation; }
    const std::optional<double>& progress() const { return m_progress; }
    bool hasProgress() const { return m_progress.has_value(); }
    double progressValue() const { return m_progress.value_or(0.0); }
    bool isUpdateAvailable() const;
    bool needsDownloadAgain() const { return m_needsDownloadAgain; }
    const std::optional<Lumaveil>& localRow() const { return m_localRow; }
    const PlayerArrangement& playerArrangement() const { return m_arrangement; }
    // The displays of the play menu, or none.
    std::optional<QList<PlayerItem>> displayMenuItems() const;
    bool showsDisplayMenu() const { return displayMenuItems().has_value(); }
    QVariantList displayMenuItemsList() const;

    // Runs the fetch, then rechecks the video file.
    Q_INVOKABLE void handleAppear();
    Q_INVOKABLE void handleTap();
    // Plays the local row on one display (an empty id: the player manager chooses).
    Q_INVOKABLE void play(const QString& displayId = {});
    void play(std::optional<QUuid> display);
    void refreshNeedsDownloadAgain();

Q_SIGNALS:
    void lumaveilIdChanged();
    void stateChanged();
    void progressChanged();

private:
    void rebuild();
    void setLocalRow(const std::vector<Lumaveil>& rows);
    void setOperation(std::shared_ptr<DownloadOperation> operation);
    void setProgress(std::optional<double> progress);
    void setNeedsDownloadAgain(bool value);
    bool needsDownloadAgain(const std::optional<Lumaveil>& row) const;

    DetailServices m_services;
    QString m_lumaveilId;
    qint64 m_catalogVersion = 0;
    std::function<bool()> m_onDownload;
    std::unique_ptr<FetchController<Lumaveil>> m_fetchController;
    std::optional<Lumaveil> m_localRow;
    std::shared_ptr<DownloadOperation> m_operation;
    std::optional<double> m_progress;
    PlayerArrangement m_arrangement;
    bool m_needsDownloadAgain = false;
    bool m_hasAppeared = false;
    tovrani::Cancellable m_arrangementSubscription;
    // The fetch and the download table of the current id.
    std::vector<tovrani::Cancellable> m_cancellables;
    tovrani::Cancellable m_progressSubscription;
};

} // namespace lumaveil
