#pragma once
// The hover preview of a full catalog card: the record's preview clip, muted and looping, playing by
// itself while the card is really visible. An empty record name holds no player.
#include "Lumaveil/Playback/PreviewPlayerView.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace lumaveil {

class CatalogCardPreviewPlayer : public PreviewPlayerView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString recordName READ recordName WRITE setRecordName NOTIFY recordNameChanged)
    Q_PROPERTY(bool hasPlayer READ hasPlayer NOTIFY hasPlayerChanged)

public:
    explicit CatalogCardPreviewPlayer(QQuickItem* parent = nullptr);

    QString recordName() const { return recordID() ? recordID()->recordName : QString(); }
    void setRecordName(const QString& name);
    bool hasPlayer() const { return bool(player()); }

Q_SIGNALS:
    void recordNameChanged();
    void hasPlayerChanged();
};

} // namespace lumaveil
