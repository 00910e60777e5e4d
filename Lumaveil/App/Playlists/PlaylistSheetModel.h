#pragma once
// The new and edit playlist sheet: a private copy of the name and artwork, written through the playlist
// manager only when the user saves. The presenter names the playlist to edit (none: create mode) and
// closes the sheet when it asks to be dismissed.
#include "Lumaveil/App/Playlists/PlaylistPageServices.h"
#include "Lumaveil/Playback/Playlist.h"

#include <QImage>
#include <QObject>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace lumaveil {

class PlaylistSheetModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString playlistId READ playlistId WRITE setPlaylistId NOTIFY changed)
    Q_PROPERTY(bool isEditing READ isEditing NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString saveTitle READ saveTitle NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY changed)
    Q_PROPERTY(QString artworkSource READ artworkSource NOTIFY changed)
    Q_PROPERTY(bool artworkEdited READ artworkEdited NOTIFY changed)

public:
    explicit PlaylistSheetModel(QObject* parent = nullptr);
    PlaylistSheetModel(PlaylistPageServices services, QObject* parent = nullptr);
    ~PlaylistSheetModel() override;

    // The page's engine gets the playlist image provider.
    void classBegin() override;
    void componentComplete() override;

    QString playlistId() const;
    // Takes the playlist's value as it is now; an unknown id leaves create mode.
    void setPlaylistId(const QString& id);
    void setEditing(std::optional<Playlist> playlist);
    bool isEditing() const { return m_editing.has_value(); }
    QString title() const;
    QString saveTitle() const;
    QString name() const { return m_name; }
    void setName(const QString& name);
    bool canSave() const { return !trimmedName().isEmpty(); }
    bool hasImage() const;
    QString artworkSource() const { return m_artworkSource; }
    bool artworkEdited() const { return m_artworkEdited; }
    // The image a save would hand over (null for a preview that was only shown).
    const QImage& selectedImage() const { return m_image; }
    // Leading and trailing spaces and tabs removed.
    QString trimmedName() const;

    // Fills the name and the preview (the playlist's artwork, else its first item's thumbnail).
    Q_INVOKABLE void appear();
    // The open panel for one image file.
    Q_INVOKABLE void chooseArtwork();
    Q_INVOKABLE void removeArtwork();
    // A drop on the tile: image data is taken first, else the first local file; false when neither is
    // there. A file that is no image changes nothing.
    Q_INVOKABLE bool handleDrop(const QVariantList& urls, const QByteArray& imageData = {});
    // False when the name is empty after trimming (the sheet stays open); otherwise writes and asks
    // to be dismissed.
    Q_INVOKABLE bool save();
    Q_INVOKABLE void cancel();

    // Reads the chosen file (Qt's readers, HEIC through libheif); null when it is no image.
    void setChosenImage(const QImage& image);

Q_SIGNALS:
    void changed();
    void dismissRequested();
    // A dropped or chosen file was read (tests).
    void imageLoaded();

private:
    void showImage(const QImage& image);

    PlaylistPageServices m_services;
    std::optional<Playlist> m_editing;
    QString m_name;
    QImage m_image;
    bool m_hasPreview = false;
    QString m_artworkSource;
    bool m_artworkEdited = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace lumaveil
