#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace lumaveil {

class LumaveilEditor;

// The trim bar's strip of frames from the editor's current video, evenly spaced over its duration and
// grabbed off the UI thread; regrabbed when the video or the strip's size changes.
class EditorFilmstrip : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("LumaveilEditor/LumaveilEditor.h")
    Q_PROPERTY(lumaveil::LumaveilEditor* editor READ editor WRITE setEditor NOTIFY editorChanged)
    Q_PROPERTY(int frameCount READ frameCount NOTIFY framesChanged)

public:
    explicit EditorFilmstrip(QQuickItem* parent = nullptr);
    ~EditorFilmstrip() override;

    LumaveilEditor* editor() const { return m_editor; }
    void setEditor(LumaveilEditor* editor);
    int frameCount() const { return int(m_frames.size()); }

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void editorChanged();
    void framesChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void regrab();

    QPointer<LumaveilEditor> m_editor;
    struct Subscriptions;
    std::unique_ptr<Subscriptions> m_subscriptions;
    std::vector<QImage> m_frames;
    int m_revision = 0;
    int m_grabbedSlots = 0;
    const void* m_grabbedAsset = nullptr;
};

} // namespace lumaveil
