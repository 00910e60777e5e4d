/*
 * Draws a row of video frames that fills the item. A change of the editor's current asset or of
 * the item's size leads to regrab(), which empties the row, reads new frames on a worker and
 * brings them back for paint(). A revision number ties each result to its request, so a slow older
 * grab cannot replace a newer one.
 */
#include "LumaveilEditor/Views/EditorFilmstrip.h"

#include "LumaveilEditor/LumaveilEditor.h"

#include "Platform/Media/FrameReader.h"
#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Concurrency/OffMain.h"

#include <QPainter>

#include <cmath>

namespace lumaveil {

struct EditorFilmstrip::Subscriptions {
    std::vector<tovrani::Cancellable> bag;
};

EditorFilmstrip::EditorFilmstrip(QQuickItem* parent) : QQuickPaintedItem(parent), m_subscriptions(std::make_unique<Subscriptions>())
{
    setEditor(LumaveilEditor::applicationEditor());
}

// Defined here because destroying the unique_ptr needs the complete Subscriptions type, which the
// header only declares.
EditorFilmstrip::~EditorFilmstrip() = default;

void EditorFilmstrip::setEditor(LumaveilEditor* editor)
{
    if (m_editor == editor)
        return;
    m_subscriptions->bag.clear();
    m_editor = editor;
    if (m_editor)
        m_subscriptions->bag.push_back(m_editor->currentAsset.sink([this](const platform::MediaAssetRef&) { regrab(); }));
    Q_EMIT editorChanged();
}

void EditorFilmstrip::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        regrab();
}

void EditorFilmstrip::regrab()
{
    const platform::MediaAssetRef asset = m_editor ? m_editor->currentAsset.value() : nullptr;
    const int slotHeight = int(std::ceil(height()));
    // Slots are about 16:9 and their count is rounded up: an item 500 wide and 60 high gives 500 /
    // 106.7 = 4.7, so 5 slots. A height of zero gives no slots and avoids the division.
    const int slots = slotHeight > 0 ? int(std::ceil(width() / (slotHeight * 16.0 / 9.0))) : 0;
    // A resize that keeps the slot count keeps the frames; paint() fits them to the new slot size.
    if (asset.get() == m_grabbedAsset && slots == m_grabbedSlots)
        return;
    // The address serves only for comparison and is not dereferenced.
    m_grabbedAsset = asset.get();
    m_grabbedSlots = slots;
    const int revision = ++m_revision;
    m_frames.clear();
    update();
    Q_EMIT framesChanged();
    // The revision has already moved on, so a grab still running for the previous video is dropped
    // as well.
    if (!asset || slots <= 0)
        return;
    // Frames are requested at twice the slot's size: a height of 60 asks for 214 by 120.
    const int frameWidth = int(std::ceil(slotHeight * 16.0 / 9.0 * 2));
    const int frameHeight = slotHeight * 2;
    // The coroutine takes its state as parameters, which are copied into its frame; captures would
    // die with the temporary lambda at its first suspension.
    tovrani::spawn(
        [](QPointer<EditorFilmstrip> self, platform::MediaAssetRef asset, int slots, int frameWidth, int frameHeight,
            int revision) -> tovrani::Task<> {
            auto work = [asset, slots, frameWidth, frameHeight] {
                std::vector<QImage> frames;
                const double duration = asset->loadDuration();
                for (int i = 0; i < slots; ++i) {
                    // Each frame comes from the middle of its share of the video: 10 s in 5 slots
                    // gives 1, 3, 5, 7 and 9 s.
                    const double t = duration * (i + 0.5) / slots;
                    try {
                        frames.push_back(platform::grabFrame(*asset, t, frameWidth, frameHeight));
                    } catch (const std::exception&) {
                        // A null image holds the place of an unreadable frame, so the later ones
                        // keep their positions and paint() leaves this slot black.
                        frames.push_back(QImage());
                    }
                }
                return frames;
            };
            std::vector<QImage> frames;
            try {
                frames = co_await tovrani::offMain(std::move(work));
            } catch (const std::exception& error) {
                tovrani::logWarn(QStringLiteral("The trim bar's frames could not be read: ") + tovrani::AppLogger::errorText(error));
            }
            if (!self || self->m_revision != revision)
                co_return;
            self->m_frames = std::move(frames);
            self->update();
            Q_EMIT self->framesChanged();
        }(QPointer<EditorFilmstrip>(this), asset, slots, frameWidth, frameHeight, revision),
        QStringLiteral("EditorFilmstrip.grab"));
}

void EditorFilmstrip::paint(QPainter* painter)
{
    painter->fillRect(boundingRect(), Qt::black);
    if (m_frames.empty())
        return;
    const double slotWidth = width() / double(m_frames.size());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    for (size_t i = 0; i < m_frames.size(); ++i) {
        const QImage& frame = m_frames[i];
        if (frame.isNull())
            continue;
        const QRectF target(slotWidth * double(i), 0, slotWidth, height());
        // Fill the slot, cropping the frame's excess around its centre.
        const double scale = std::max(target.width() / frame.width(), target.height() / frame.height());
        const QSizeF shown(target.width() / scale, target.height() / scale);
        // A frame of 214 by 120 in a slot of 100 by 60 has scale 0.5, so 200 by 120 of it is
        // shown, starting at x = 7.
        const QRectF source((frame.width() - shown.width()) / 2, (frame.height() - shown.height()) / 2, shown.width(), shown.height());
        painter->drawImage(target, frame, source);
    }
}

} // namespace lumaveil
