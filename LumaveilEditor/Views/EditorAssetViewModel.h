#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace lumaveil {

class LumaveilEditor;

// The editor's asset pane: the toolbar's buttons, the analysis state, the source and target table, the
// quality slider and the size rows, all read from one LumaveilEditor, and the pane's actions on it.
// The pane's copies of the file name, quality and audio choice follow the engine's published values.
class EditorAssetViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("LumaveilEditor/LumaveilEditor.h")
    // The engine; the application's editor unless another is given.
    Q_PROPERTY(lumaveil::LumaveilEditor* editor READ editor WRITE setEditor NOTIFY editorChanged)
    Q_PROPERTY(bool hasAsset READ hasAsset NOTIFY changed)
    Q_PROPERTY(bool isCreating READ isCreating NOTIFY changed)
    Q_PROPERTY(bool canBeginTrimming READ canBeginTrimming NOTIFY changed)
    Q_PROPERTY(bool hasBeenTrimmed READ hasBeenTrimmed NOTIFY changed)
    // A confirmed trim is being applied, and how much of it is done (0 to 1; 0 while unknown).
    Q_PROPERTY(bool isTrimming READ isTrimming NOTIFY changed)
    Q_PROPERTY(double trimProgress READ trimProgress NOTIFY changed)
    // The title of the lumaveil the last Create saved, until another video is loaded ("" for none).
    Q_PROPERTY(QString lastCreatedTitle READ lastCreatedTitle NOTIFY changed)
    // What the saved notice says of it.
    Q_PROPERTY(QString lastCreatedNotice READ lastCreatedNotice NOTIFY changed)
    // Its library identifier, for "Show in Library" ("" when unknown).
    Q_PROPERTY(QString lastCreatedIdentifier READ lastCreatedIdentifier NOTIFY changed)
    Q_PROPERTY(bool hasAudio READ hasAudio NOTIFY changed)
    Q_PROPERTY(bool includeAudio READ includeAudio NOTIFY changed)
    Q_PROPERTY(QString audioTitle READ audioTitle NOTIFY changed)
    Q_PROPERTY(QString audioSymbol READ audioSymbol NOTIFY changed)
    Q_PROPERTY(QString audioIdentity READ audioIdentity NOTIFY changed)
    Q_PROPERTY(QString filename READ filename NOTIFY changed)
    Q_PROPERTY(bool isAnalyzed READ isAnalyzed NOTIFY changed)
    Q_PROPERTY(bool hasAnalysisError READ hasAnalysisError NOTIFY changed)
    Q_PROPERTY(QString analysisErrorText READ analysisErrorText NOTIFY changed)
    Q_PROPERTY(double compressionPercentage READ compressionPercentage NOTIFY changed)
    Q_PROPERTY(QString qualityText READ qualityText NOTIFY changed)
    Q_PROPERTY(QString currentSizeText READ currentSizeText NOTIFY changed)
    Q_PROPERTY(QString estimatedSizeText READ estimatedSizeText NOTIFY changed)
    Q_PROPERTY(bool showsSizeWarning READ showsSizeWarning NOTIFY changed)
    // The source and target table: {symbol, source, target} per row, in order.
    Q_PROPERTY(QVariantList infoRows READ infoRows NOTIFY changed)

public:
    explicit EditorAssetViewModel(QObject* parent = nullptr);
    ~EditorAssetViewModel() override;

    LumaveilEditor* editor() const { return m_editor; }
    void setEditor(LumaveilEditor* editor);

    bool hasAsset() const;
    bool isCreating() const;
    bool canBeginTrimming() const;
    bool hasBeenTrimmed() const;
    bool isTrimming() const;
    double trimProgress() const;
    QString lastCreatedTitle() const;
    QString lastCreatedNotice() const;
    QString lastCreatedIdentifier() const;
    bool hasAudio() const;
    bool includeAudio() const { return m_includeAudio; }
    QString audioTitle() const;
    QString audioSymbol() const;
    QString audioIdentity() const;
    QString filename() const { return m_filename; }
    bool isAnalyzed() const;
    bool hasAnalysisError() const;
    QString analysisErrorText() const;
    double compressionPercentage() const { return m_compressionPercentage; }
    QString qualityText() const;
    QString currentSizeText() const;
    QString estimatedSizeText() const;
    bool showsSizeWarning() const;
    QVariantList infoRows() const;
    // The target duration: the kept range's while a trim is applied and after it, else the source's.
    double targetDuration() const;

    Q_INVOKABLE void removeVideo();
    // Shows the open panel ("Select Video File") and loads the chosen movie.
    Q_INVOKABLE void browse();
    Q_INVOKABLE void beginTrimming();
    Q_INVOKABLE void undoChanges();
    Q_INVOKABLE void toggleAudio();
    // The slider's write: stepped to 50 … 100 and handed to the encoder; the copy follows it.
    Q_INVOKABLE void setQuality(double value);
    // The drop handling: the first local file whose type is a video is loaded; false refuses the drop.
    Q_INVOKABLE bool acceptDrop(const QList<QUrl>& urls);
    // Whether a drag of these files offers a video.
    Q_INVOKABLE bool offersVideo(const QList<QUrl>& urls) const;
    // The first local video among `urls`, or an empty URL.
    static QUrl firstVideo(const QList<QUrl>& urls);

Q_SIGNALS:
    void editorChanged();
    void changed();

private:
    void observe();
    void refreshTrimmedDuration();

    QPointer<LumaveilEditor> m_editor;
    struct Subscriptions;
    std::unique_ptr<Subscriptions> m_subscriptions;
    bool m_includeAudio = true;
    double m_compressionPercentage = 80;
    QString m_filename;
    double m_sourceDuration = 0;
    double m_trimmedDuration = -1;
    int m_trimRevision = 0;
};

} // namespace lumaveil
