#pragma once
// The Library inspector: what it shows of one item (preview, thumbnail, play or download row, speed
// section, title, author, description, facts, tags) and the loading task that fills it each time the
// item changes. Main thread only.
#include "Lumaveil/App/Library/LibraryItem.h"
#include "Lumaveil/App/Library/LibraryServices.h"
#include "Lumaveil/Playback/WallpaperSpeedControl.h"
#include "TovraniFoundation/Concurrency/CancellationToken.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace lumaveil {

class PreparedWallpaperPreview;

class LibraryInspectorModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the Library page")
    Q_PROPERTY(bool hasItem READ hasItem NOTIFY itemChanged)
    Q_PROPERTY(QString itemId READ itemId NOTIFY itemChanged)
    Q_PROPERTY(QString title READ title NOTIFY itemChanged)
    Q_PROPERTY(QString details READ details NOTIFY itemChanged)
    Q_PROPERTY(QVariantList facts READ facts NOTIFY itemChanged)
    Q_PROPERTY(QStringList tags READ tags NOTIFY itemChanged)
    // "download" (a catalog item), "play", or "playMenu" (several displays play individually).
    Q_PROPERTY(QString action READ action NOTIFY actionChanged)
    Q_PROPERTY(QVariantList displays READ displays NOTIFY actionChanged)
    Q_PROPERTY(bool isFavorite READ isFavorite NOTIFY favoriteChanged)
    Q_PROPERTY(QUrl thumbnailUrl READ thumbnailUrl NOTIFY thumbnailChanged)
    // "none", "local" or "cloud".
    Q_PROPERTY(QString previewKind READ previewKind NOTIFY previewChanged)
    Q_PROPERTY(QUrl previewUrl READ previewUrl NOTIFY previewChanged)
    Q_PROPERTY(QString previewRecordName READ previewRecordName NOTIFY previewChanged)
    Q_PROPERTY(bool hasPreparedPreview READ hasPreparedPreview NOTIFY preparedPreviewChanged)
    Q_PROPERTY(WallpaperSpeedControl* speedControl READ speedControl NOTIFY preparedPreviewChanged)
    Q_PROPERTY(QString speedError READ speedError NOTIFY speedErrorChanged)
    Q_PROPERTY(bool showsAuthor READ showsAuthor NOTIFY authorChanged)
    Q_PROPERTY(bool authorIsSelf READ authorIsSelf NOTIFY authorChanged)
    Q_PROPERTY(QString authorName READ authorName NOTIFY authorChanged)
    Q_PROPERTY(bool speedFocused READ speedFocused WRITE setSpeedFocused NOTIFY speedFocusedChanged)
    // The catalog record of the item (empty for one made here) and its version, for the download button.
    Q_PROPERTY(QString recordID READ recordIDText NOTIFY itemChanged)
    Q_PROPERTY(qint64 catalogVersion READ catalogVersion NOTIFY itemChanged)

public:
    LibraryInspectorModel(LibraryServices services, QObject* parent = nullptr);
    ~LibraryInspectorModel() override;

    const std::optional<LibraryItem>& item() const { return m_item; }
    // A new id restarts the loading task; the same id with a new payload only refreshes what is shown.
    void setItem(std::optional<LibraryItem> item);

    bool hasItem() const { return m_item.has_value(); }
    QString itemId() const { return m_item ? m_item->id() : QString(); }
    QString recordIDText() const { return m_item ? m_item->recordID().value_or(QString()) : QString(); }
    qint64 catalogVersion() const { return m_item ? m_item->version() : 0; }
    // "Untitled" when missing or empty.
    QString title() const;
    QString details() const;
    // [{label, value}]: Resolution, File Size, Duration, Added, each when known.
    QVariantList facts() const;
    QStringList tags() const;
    QString action() const;
    QVariantList displays() const;
    bool isFavorite() const;

    QUrl thumbnailUrl() const { return m_thumbnailUrl.value_or(QUrl()); }
    const std::optional<PreviewSource>& previewSource() const { return m_previewSource; }
    QString previewKind() const;
    QUrl previewUrl() const;
    QString previewRecordName() const;
    const std::shared_ptr<PreparedWallpaperPreview>& preparedPreview() const { return m_preparedPreview; }
    bool hasPreparedPreview() const { return bool(m_preparedPreview); }
    WallpaperSpeedControl* speedControl() const { return m_speedControl; }
    QString speedError() const { return m_speedError.value_or(QString()); }
    const std::optional<QString>& authorUserId() const { return m_authorUserId; }
    bool showsAuthor() const;
    bool authorIsSelf() const;
    QString authorName() const;
    bool speedFocused() const { return m_speedFocused; }
    void setSpeedFocused(bool focused);
    bool isLoading() const { return m_task.has_value(); }
    PlaybackSpeedPreferences& speedPreferences() const { return *m_services.speedPreferences; }

    Q_INVOKABLE void play(const QString& displayId = {});
    Q_INVOKABLE void download();
    Q_INVOKABLE void toggleFavorite();
    Q_INVOKABLE void openAuthor();
    Q_INVOKABLE void searchTag(const QString& tag);
    // A speed preview reported an error; kept only while that preview is the current one.
    void reportSpeedError(const QUrl& previewUrl, const QString& message);

    static QString resolutionText(std::int64_t width, std::int64_t height);

Q_SIGNALS:
    void itemChanged();
    void actionChanged();
    void favoriteChanged();
    void thumbnailChanged();
    void previewChanged();
    void preparedPreviewChanged();
    void speedErrorChanged();
    void authorChanged();
    void speedFocusedChanged();
    // The loading task ended without being cancelled (tests).
    void taskCompleted();

private:
    void clearState();
    void startTask();
    static tovrani::Task<> runTask(QPointer<LibraryInspectorModel> self, LibraryItem item, tovrani::CancellationToken token);
    static tovrani::Task<> loadThumbnail(QPointer<LibraryInspectorModel> self, LibraryItem item, tovrani::CancellationToken token);
    static tovrani::Task<> loadPreview(QPointer<LibraryInspectorModel> self, LibraryItem item, tovrani::CancellationToken token);
    static tovrani::Task<> loadAudition(QPointer<LibraryInspectorModel> self, Lumaveil row, QString itemId, tovrani::CancellationToken token);
    static tovrani::Task<> loadAuthor(QPointer<LibraryInspectorModel> self, LibraryItem item, tovrani::CancellationToken token);
    void setPreparedPreview(std::shared_ptr<PreparedWallpaperPreview> preview);

    LibraryServices m_services;
    std::optional<LibraryItem> m_item;
    std::optional<tovrani::CancellationToken> m_task;
    std::optional<QUrl> m_thumbnailUrl;
    std::optional<PreviewSource> m_previewSource;
    std::shared_ptr<PreparedWallpaperPreview> m_preparedPreview;
    WallpaperSpeedControl* m_speedControl = nullptr;
    std::optional<QString> m_speedError;
    std::optional<QString> m_authorUserId;
    std::optional<UserProfileRecord> m_authorProfile;
    PlayerArrangement m_arrangement;
    bool m_speedFocused = false;
    QStringList m_favorites;
    std::vector<tovrani::Cancellable> m_cancellables;
};

} // namespace lumaveil
