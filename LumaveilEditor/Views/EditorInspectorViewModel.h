#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace platform {
class MediaAsset;
}

namespace lumaveil {

class CommunityDetailsFields;
class LumaveilEditor;

// A message for the inspector's banner: only `info` messages are shown.
struct EditError {
    enum class Kind { asset, info };
    Kind kind = Kind::info;
    QString message;

    QString localizedDescription() const { return message; }
    bool operator==(const EditError&) const = default;
};

// The editor's inspector pane: the thumbnail, the title, the community switch and details (bound to the
// editor's draft), the size warning and the Create button. The lumaveil's data lives in the editor only.
class EditorInspectorViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("LumaveilEditor/LumaveilEditor.h")
    Q_MOC_INCLUDE("LumaveilEditor/Community/CommunityDetailsFields.h")
    Q_PROPERTY(lumaveil::LumaveilEditor* editor READ editor WRITE setEditor NOTIFY editorChanged)
    Q_PROPERTY(lumaveil::CommunityDetailsFields* fields READ fields NOTIFY editorChanged)
    Q_PROPERTY(bool allowsPublishing READ allowsPublishing WRITE setAllowsPublishing NOTIFY changed)
    Q_PROPERTY(bool hasAsset READ hasAsset NOTIFY changed)
    Q_PROPERTY(bool isCreating READ isCreating NOTIFY changed)
    Q_PROPERTY(bool shouldPublish READ shouldPublish WRITE setShouldPublish NOTIFY changed)
    Q_PROPERTY(QString infoMessage READ infoMessage NOTIFY changed)
    Q_PROPERTY(QString fileSizeWarning READ fileSizeWarning NOTIFY changed)
    Q_PROPERTY(bool isCreateDisabled READ isCreateDisabled NOTIFY changed)
    Q_PROPERTY(QString createTitle READ createTitle NOTIFY changed)
    Q_PROPERTY(QImage thumbnailImage READ thumbnailImage NOTIFY thumbnailImageChanged)
    Q_PROPERTY(bool hasThumbnailImage READ hasThumbnailImage NOTIFY thumbnailImageChanged)
    Q_PROPERTY(bool isHoveringThumbnail READ isHoveringThumbnail WRITE setHoveringThumbnail NOTIFY hoveringChanged)

public:
    // The delay between a new video and its automatic thumbnail, and the time of that frame.
    static constexpr int automaticThumbnailDelayMs = 100;
    static constexpr double automaticThumbnailTime = 3.0;

    explicit EditorInspectorViewModel(QObject* parent = nullptr);
    ~EditorInspectorViewModel() override;

    LumaveilEditor* editor() const { return m_editor; }
    void setEditor(LumaveilEditor* editor);
    CommunityDetailsFields* fields() const { return m_fields.get(); }
    bool allowsPublishing() const { return m_allowsPublishing; }
    void setAllowsPublishing(bool allows);
    const std::optional<EditError>& error() const { return m_error; }
    void setError(std::optional<EditError> error);

    bool hasAsset() const;
    bool isCreating() const;
    bool shouldPublish() const;
    // Ignored while publishing is not allowed or the editor creates.
    void setShouldPublish(bool publish);
    QString infoMessage() const;
    qint64 fileSizeLimit() const;
    QString fileSizeWarning() const;
    bool isCreateDisabled() const;
    QString createTitle() const;
    QImage thumbnailImage() const { return m_thumbnailImage; }
    bool hasThumbnailImage() const { return !m_thumbnailImage.isNull(); }
    bool isHoveringThumbnail() const { return m_isHoveringThumbnail; }
    void setHoveringThumbnail(bool hovering);

    // A click on the thumbnail area: the file picker while no video is loaded, else nothing.
    Q_INVOKABLE void thumbnailClicked();
    // "Set Thumbnail": the frame the player shows now.
    Q_INVOKABLE void setThumbnailFromCurrentTime();
    // The Create button. A failure is logged and shown in an alert; the fields keep their values.
    Q_INVOKABLE void create();

Q_SIGNALS:
    void editorChanged();
    void changed();
    void thumbnailImageChanged();
    void hoveringChanged();
    // A create run ended: with an empty text on success, else with the error's text.
    void createFinished(const QString& errorText);

private:
    void observe();
    void assetDidChange();
    void thumbnailDidChange();
    void detailsDidChange();

    QPointer<LumaveilEditor> m_editor;
    std::unique_ptr<CommunityDetailsFields> m_fields;
    struct Subscriptions;
    std::unique_ptr<Subscriptions> m_subscriptions;
    bool m_allowsPublishing = true;
    std::optional<EditError> m_error;
    QImage m_thumbnailImage;
    bool m_isHoveringThumbnail = false;
    const void* m_shownAsset = nullptr;
    // The file as opened while the whole clip (it or its key-frame copy) is shown.
    std::weak_ptr<const platform::MediaAsset> m_shownSource;
    int m_thumbnailRevision = 0;
};

} // namespace lumaveil
