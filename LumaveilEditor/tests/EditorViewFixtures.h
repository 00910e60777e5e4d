#pragma once

// An editor for the view tests: fast encoder presets, a fake dialog service, fake preview engines and a
// generated 10 s clip (640 × 360, 30 fps, with audio).

#include "LumaveilEditor/LumaveilEditor.h"
#include "LumaveilEditor/Views/EditorVideoItem.h"

#include "MediaFixtures.h"

#include "Platform/Media/PlayerBackendFake.h"
#include "TovraniCore/Navigation/DialogService.h"

#include <QDir>
#include <QTest>

#include <vector>

namespace editorviews {

// Key frames every 0.1 s: loads and trims on tenths of a second need no key-frame re-encode.
inline QString tenSecondClip()
{
    return fixtures::clip(QStringLiteral("editor_views_10s.mp4"),
        fixtures::source(QStringLiteral("640x360"), 30, 10, true)
            << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset") << QStringLiteral("ultrafast")
            << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p") << QStringLiteral("-g") << QStringLiteral("3") << QStringLiteral("-c:a")
            << QStringLiteral("aac") << QStringLiteral("-shortest"));
}

inline QString textFile()
{
    const QString path = fixtures::path(QStringLiteral("notes.txt"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("not a video\n");
    return path;
}

struct ViewWorld {
    tovrani::FakeDialogService dialogs;
    std::vector<platform::PlayerBackendFake*> backends;
    std::unique_ptr<lumaveil::LumaveilEditor> editor;

    ViewWorld()
    {
        tovrani::DialogService::setShared(&dialogs);
        lumaveil::EditorVideoItem::setBackendFactory([this] {
            auto backend = std::make_unique<platform::PlayerBackendFake>();
            backend->info.videoTrackCount = 1;
            backend->info.hasAudio = true;
            backend->info.durationSeconds = 10;
            backend->info.nominalFrameRate = 30;
            backends.push_back(backend.get());
            QObject::connect(backend.get(), &QObject::destroyed, [this, raw = backend.get()] { std::erase(backends, raw); });
            return backend;
        });
        editor = std::make_unique<lumaveil::LumaveilEditor>();
        editor->videoEncoder.setEncoderPreset(QStringLiteral("ultrafast"));
        editor->thumbnailPreviewEncoder.setEncoderPreset(QStringLiteral("ultrafast"));
    }
    ~ViewWorld()
    {
        editor.reset();
        lumaveil::EditorVideoItem::setBackendFactory(nullptr);
        tovrani::DialogService::setShared(nullptr);
    }

    platform::PlayerBackendFake* backend() const { return backends.empty() ? nullptr : backends.back(); }

    // Loads a file and waits until it is shown, analysed and ready for trimming.
    bool load(const QString& path)
    {
        editor->loadVideo(path);
        return QTest::qWaitFor(
            [&] {
                return editor->currentAsset.value() && editor->currentAsset.value()->path() == path && editor->canBeginTrimming
                       && editor->videoEncoder.sourceAsset.isAnalyzed;
            },
            30000);
    }
};

} // namespace editorviews
