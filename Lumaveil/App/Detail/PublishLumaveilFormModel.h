#pragma once
// The publish form of a library lumaveil: the community details (prefilled from the item, filtered once
// edited), the completeness rule, and the run that saves the details into the item, makes its missing
// preview clips, publishes it and reports progress, success and failure in the status banner. One run at
// a time; a run goes on when the form closes. Main thread only.
#include "Lumaveil/App/Detail/DetailServices.h"
#include "LumaveilEditor/Community/CommunityDetailsFields.h"
#include "LumaveilKit/Records/CatalogVocabularies.h"

#include <QFileInfo>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace lumaveil {

class PublishLumaveilFormModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CommunityDetailsFields* fields READ fields CONSTANT)
    Q_PROPERTY(bool hasLumaveil READ hasLumaveil CONSTANT)
    Q_PROPERTY(QUrl thumbnailUrl READ thumbnailUrl CONSTANT)
    // A missing thumbnail file leaves the black preview area.
    Q_PROPERTY(bool hasThumbnail READ hasThumbnail CONSTANT)
    Q_PROPERTY(bool canPublish READ canPublish NOTIFY stateChanged)
    Q_PROPERTY(bool isPublishing READ isPublishing NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY stateChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY stateChanged)

public:
    static constexpr QSize smallPreviewSize{640, 400};
    static constexpr QSize largePreviewSize{1920, 1200};

    // The item the router's publish form holds (QML hosts).
    explicit PublishLumaveilFormModel(QObject* parent = nullptr);
    PublishLumaveilFormModel(std::optional<Lumaveil> lumaveil, DetailServices services, QObject* parent = nullptr);
    ~PublishLumaveilFormModel() override;

    CommunityDetailsFields* fields() const { return m_fields; }
    bool hasLumaveil() const { return m_lumaveil.has_value(); }
    const std::optional<Lumaveil>& lumaveil() const { return m_lumaveil; }
    QUrl thumbnailUrl() const { return m_thumbnailUrl; }
    bool hasThumbnail() const { return !m_thumbnailUrl.isEmpty() && QFileInfo::exists(m_thumbnailUrl.toLocalFile()); }

    const QString& title() const { return m_title; }
    const std::optional<LumaveilCategory>& category() const { return m_category; }
    const QString& tagsCSV() const { return m_tagsCSV; }
    const QString& details() const { return m_details; }
    const QString& linkTitle() const { return m_linkTitle; }
    const QString& linkURL() const { return m_linkURL; }

    bool canPublish() const;
    bool isPublishing() const { return m_isPublishing; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    bool hasError() const { return m_errorMessage.has_value(); }

    // Starts a run unless the details are incomplete or a run is going on.
    Q_INVOKABLE void publish();
    // Closes the form (a running publish goes on).
    Q_INVOKABLE void dismiss();

Q_SIGNALS:
    void stateChanged();
    // A run ended, published or not (tests).
    void runFinished(bool published);

private:
    static tovrani::Task<> runPublish(QPointer<PublishLumaveilFormModel> self, DetailServices services, Lumaveil row);
    static tovrani::Task<> ensurePreviewClips(DetailServices services, Lumaveil row);
    void saveDetails();
    void fail(const QString& message);
    void setPublishing(bool publishing);

    DetailServices m_services;
    std::optional<Lumaveil> m_lumaveil;
    QUrl m_thumbnailUrl;
    QString m_title;
    std::optional<LumaveilCategory> m_category;
    QString m_tagsCSV;
    QString m_details;
    QString m_linkTitle;
    QString m_linkURL;
    bool m_isPublishing = false;
    std::optional<QString> m_errorMessage;
    CommunityDetailsFields* m_fields = nullptr;
};

} // namespace lumaveil
