#pragma once

#include "TovraniFoundation/Concurrency/CancellationToken.h"

#include <QUrl>

namespace lumaveil {

// Readies a library video for playback elsewhere: writes a complete copy at a destination the caller
// chooses. The copy belongs to the caller.
namespace VideoPlaybackPreparation {

// Copies `sourceURL` to `destinationURL` (both local files). Never replaces: a file already at the
// destination is an error and stays as it was. Looks at `cancellation` before and after the copy and
// throws tovrani::CancellationError when set; a copy finished before that stays in place. Copy failures
// throw tovrani::FileError and leave no partial file behind. Blocks for the length of the copy.
void prepare(const QUrl& sourceURL, const QUrl& destinationURL, const tovrani::CancellationToken& cancellation);

} // namespace VideoPlaybackPreparation

} // namespace lumaveil
