/*
 * Turns QImages into HEIC bytes in memory and back through libheif, and answers size and thumbnail
 * questions from the file's header. Reading goes one way: primaryHandle parses the bytes into a
 * context, a primary or thumbnail handle is chosen, and decodeHandle copies its pixels into a
 * QImage. Calls share no libheif state, since those that need a context allocate their own. The
 * bytes are read without a copy, so they must outlive the context. Failures come back as an empty
 * optional, a null image, an invalid size or 0.
 */
#include "Platform/Media/HeicImage.h"

#include "TovraniFoundation/AppLogger.h"

#include <QImageReader>

#include <libheif/heif.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace platform::HeicImage {

namespace {
// libheif hands out C pointers, each kind with its own release function. These deleters let
// unique_ptr release them on the early returns below.
struct ContextFreer {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct ImageFreer {
    void operator()(heif_image* i) const { heif_image_release(i); }
};
struct EncoderFreer {
    void operator()(heif_encoder* e) const { heif_encoder_release(e); }
};
struct HandleFreer {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};

// Write callback for heif_context_write: `userdata` is the QByteArray that encode passes in. It
// appends, so output delivered in several pieces stays in order.
heif_error appendToBuffer(heif_context*, const void* data, size_t size, void* userdata)
{
    static_cast<QByteArray*>(userdata)->append(static_cast<const char*>(data), qsizetype(size));
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}
} // namespace

std::optional<QByteArray> encode(const QImage& source, double quality, Thumbnail thumbnail)
{
    if (source.isNull())
        return std::nullopt;
    // RGB888 gives three bytes a pixel whatever the source format, which the row copy below and
    // the interleaved RGB image rely on. Any alpha is dropped here.
    const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
    std::unique_ptr<heif_context, ContextFreer> context(heif_context_alloc());
    heif_encoder* rawEncoder = nullptr;
    if (heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder).code != heif_error_Ok)
        return std::nullopt;
    std::unique_ptr<heif_encoder, EncoderFreer> encoder(rawEncoder);
    // libheif takes whole steps from 0 to 100: 0.85 becomes 85, and an out-of-range 1.7 is held at
    // 100.
    heif_encoder_set_lossy_quality(encoder.get(), std::clamp(int(std::lround(quality * 100)), 0, 100));

    heif_image* rawImage = nullptr;
    if (heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &rawImage).code != heif_error_Ok)
        return std::nullopt;
    std::unique_ptr<heif_image, ImageFreer> image(rawImage);
    if (heif_image_add_plane(image.get(), heif_channel_interleaved, rgb.width(), rgb.height(), 8).code != heif_error_Ok)
        return std::nullopt;
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    // Rows are copied one at a time because both sides may pad them differently. A row 5 pixels
    // wide holds 15 bytes of colour, but QImage aligns it to 16 and libheif uses its own stride.
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(plane + ptrdiff_t(y) * stride, rgb.constScanLine(y), size_t(rgb.width()) * 3);

    // The options are a raw pointer, so every return from here until the free after the thumbnail
    // step has to free them by hand.
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->save_alpha_channel = 0;
    heif_image_handle* rawPrimary = nullptr;
    const heif_error encoded = heif_context_encode_image(context.get(), image.get(), encoder.get(), options, &rawPrimary);
    // Ownership is taken before the error check, so the handle is released on both outcomes. It
    // must stay alive for the thumbnail step, which attaches to it.
    std::unique_ptr<heif_image_handle, HandleFreer> primary(rawPrimary);
    if (encoded.code != heif_error_Ok) {
        heif_encoding_options_free(options);
        return std::nullopt;
    }
    // Strictly larger: an image of 256×200 gets no thumbnail, one of 257×200 does.
    if (thumbnail == Thumbnail::embed && std::max(rgb.width(), rgb.height()) > thumbnailMaxPixelSize) {
        heif_image_handle* rawThumbnail = nullptr;
        const heif_error thumbnailed =
            heif_context_encode_thumbnail(context.get(), image.get(), primary.get(), encoder.get(), options, thumbnailMaxPixelSize, &rawThumbnail);
        // Only the handle is given up; the encoded thumbnail stays in the context and is written
        // with it.
        if (rawThumbnail)
            heif_image_handle_release(rawThumbnail);
        // A failed thumbnail fails the whole encoding, so a caller that asked for one never gets a
        // file that silently lacks it.
        if (thumbnailed.code != heif_error_Ok) {
            heif_encoding_options_free(options);
            return std::nullopt;
        }
    }
    heif_encoding_options_free(options);
    QByteArray data;
    heif_writer writer{1, &appendToBuffer};
    // The context is serialised only now, after both pictures are in it. Empty output counts as
    // failure, so a returned array has content.
    if (heif_context_write(context.get(), &writer, &data).code != heif_error_Ok || data.isEmpty())
        return std::nullopt;
    return data;
}

namespace {
using ContextPointer = std::unique_ptr<heif_context, ContextFreer>;
using HandlePointer = std::unique_ptr<heif_image_handle, HandleFreer>;

// Parses `data` into `context` and opens the primary image, or returns null. The context keeps
// pointing into `data`, so the array must stay alive and unchanged while the context is used.
// Callers declare the context before the handle, so the handle is released first.
HandlePointer primaryHandle(heif_context* context, const QByteArray& data)
{
    if (data.isEmpty() || heif_context_read_from_memory_without_copy(context, data.constData(), size_t(data.size()), nullptr).code != heif_error_Ok)
        return nullptr;
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context, &rawHandle).code != heif_error_Ok)
        return nullptr;
    return HandlePointer(rawHandle);
}

// Asks for one ID at most, so any result other than 1 means there is no thumbnail to open.
HandlePointer firstThumbnail(const heif_image_handle* primary)
{
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_thumbnail_IDs(primary, &id, 1) != 1)
        return nullptr;
    heif_image_handle* rawThumbnail = nullptr;
    if (heif_image_handle_get_thumbnail(primary, id, &rawThumbnail).code != heif_error_Ok)
        return nullptr;
    return HandlePointer(rawThumbnail);
}

// Opens every thumbnail it can. One that fails is skipped, so the result may be shorter than the
// count libheif reports.
std::vector<HandlePointer> thumbnails(const heif_image_handle* primary)
{
    const int count = heif_image_handle_get_number_of_thumbnails(primary);
    if (count <= 0)
        return {};
    std::vector<heif_item_id> ids(static_cast<size_t>(count));
    const int listed = heif_image_handle_get_list_of_thumbnail_IDs(primary, ids.data(), count);
    std::vector<HandlePointer> result;
    for (int i = 0; i < listed; ++i) {
        heif_image_handle* rawThumbnail = nullptr;
        if (heif_image_handle_get_thumbnail(primary, ids[size_t(i)], &rawThumbnail).code == heif_error_Ok && rawThumbnail)
            result.emplace_back(rawThumbnail);
    }
    return result;
}

QSize handleSize(const heif_image_handle* handle)
{
    return QSize(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle));
}

// Whether the primary image may be decoded; a refusal is logged as Qt's readers log theirs.
bool isWithinLimit(QSize size)
{
    // The product is taken in 64 bits, as 50000×50000 overflows an int. With a 128 MB limit,
    // 33,554,432 pixels are allowed: 8000×4000 passes and 8000×5000 is refused. A size without two
    // positive sides is refused too, even when there is no limit.
    const qint64 limit = maxPixelCount();
    if (size.width() > 0 && size.height() > 0 && (limit == 0 || qint64(size.width()) * size.height() <= limit))
        return true;
    tovrani::logWarn(QStringLiteral("HEIC image of %1×%2 pixels: rejecting image as it exceeds the current allocation limit of %3 megabytes")
                         .arg(size.width())
                         .arg(size.height())
                         .arg(QImageReader::allocationLimit()));
    return false;
}

// Decodes to interleaved RGB whatever the file stores, so three bytes a pixel holds for the copy.
// The pixels are copied because the libheif image is released on return and the QImage must own
// its memory.
QImage decodeHandle(const heif_image_handle* handle)
{
    heif_image* rawImage = nullptr;
    if (heif_decode_image(handle, &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code != heif_error_Ok)
        return {};
    std::unique_ptr<heif_image, ImageFreer> image(rawImage);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!plane)
        return {};
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    QImage result(width, height, QImage::Format_RGB888);
    // QImage is null when its memory cannot be allocated; writing to its scan lines would then be
    // invalid.
    if (result.isNull())
        return {};
    for (int y = 0; y < height; ++y)
        std::memcpy(result.scanLine(y), plane + ptrdiff_t(y) * stride, size_t(width) * 3);
    return result;
}

// Whether a picture of `size` covers the sides of `shownSize` that are given (one at least).
bool covers(QSize size, QSize shownSize)
{
    // With both sides free no thumbnail qualifies, so the caller falls through to the primary
    // image. With one side free, as in 200×0, the comparison below depends on the width alone.
    if (shownSize.width() <= 0 && shownSize.height() <= 0)
        return false;
    return size.width() >= shownSize.width() && size.height() >= shownSize.height();
}
} // namespace

qint64 maxPixelCount()
{
    const int megabytes = QImageReader::allocationLimit();
    // Widened before multiplying, since a limit of 4096 MB would overflow an int. 128 MB gives
    // 134,217,728 bytes, or 33,554,432 pixels.
    return megabytes <= 0 ? 0 : qint64(megabytes) * 1024 * 1024 / 4;
}

QSize coveringSize(QSize imageSize, QSize shownSize)
{
    if (imageSize.isEmpty())
        return imageSize;
    // The larger ratio wins, so both given sides are covered. For 4000×2000 shown at 1000×1000 the
    // ratios are 0.25 and 0.5, and the result is 2000×1000.
    double scale = 0;
    if (shownSize.width() > 0)
        scale = double(shownSize.width()) / imageSize.width();
    if (shownSize.height() > 0)
        scale = std::max(scale, double(shownSize.height()) / imageSize.height());
    // The scale stays 0 when both sides are free, and reaches 1 when the image is no larger than
    // needed; both keep the original size.
    if (scale <= 0 || scale >= 1)
        return imageSize;
    // Rounding up keeps the cover complete: 1333.3 becomes 1334, where rounding down could leave a
    // side one pixel short.
    return QSize(std::max(1, int(std::ceil(imageSize.width() * scale))), std::max(1, int(std::ceil(imageSize.height() * scale))));
}

QSize imageSize(const QByteArray& data)
{
    ContextPointer context(heif_context_alloc());
    const HandlePointer primary = primaryHandle(context.get(), data);
    return primary ? handleSize(primary.get()) : QSize();
}

int thumbnailCount(const QByteArray& data)
{
    ContextPointer context(heif_context_alloc());
    const HandlePointer primary = primaryHandle(context.get(), data);
    return primary ? heif_image_handle_get_number_of_thumbnails(primary.get()) : 0;
}

QImage decode(const QByteArray& data, Decoded which)
{
    ContextPointer context(heif_context_alloc());
    HandlePointer handle = primaryHandle(context.get(), data);
    if (!handle)
        return {};
    // The pixel limit applies to the primary image only; a thumbnail is decoded whatever its size.
    // firstThumbnail runs before the assignment releases the primary handle it reads from.
    if (which == Decoded::thumbnail)
        handle = firstThumbnail(handle.get());
    else if (!isWithinLimit(handleSize(handle.get())))
        return {};
    return handle ? decodeHandle(handle.get()) : QImage();
}

QImage decode(const QByteArray& data, QSize shownSize)
{
    ContextPointer context(heif_context_alloc());
    const HandlePointer primary = primaryHandle(context.get(), data);
    if (!primary)
        return {};
    // Sorted by area, smallest first, so the first thumbnail that covers is the cheapest to decode
    // and the last is the largest. The vector owns the handles, and `chosen` only points into it,
    // so it must live until decoding is done.
    std::vector<HandlePointer> candidates = thumbnails(primary.get());
    std::sort(candidates.begin(), candidates.end(), [](const HandlePointer& a, const HandlePointer& b) {
        const QSize sa = handleSize(a.get()), sb = handleSize(b.get());
        return qint64(sa.width()) * sa.height() < qint64(sb.width()) * sb.height();
    });
    const heif_image_handle* chosen = nullptr;
    for (const HandlePointer& thumbnail : candidates) {
        if (covers(handleSize(thumbnail.get()), shownSize)) {
            chosen = thumbnail.get();
            break;
        }
    }
    // The limit is checked only when no thumbnail covers, so a large primary image that is not
    // needed logs nothing.
    if (!chosen)
        chosen = isWithinLimit(handleSize(primary.get())) ? primary.get() : candidates.empty() ? nullptr : candidates.back().get();
    if (!chosen)
        return {};
    const QImage image = decodeHandle(chosen);
    if (image.isNull())
        return image;
    const QSize target = coveringSize(image.size(), shownSize);
    return target == image.size() ? image : image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace platform::HeicImage
