// Stand-ins for the libmpv, FFmpeg and libheif functions the programs call. Each has the library's own name
// and signature (the library's header declares it), binds the real function on its first call and calls it
// from then on. When the library or the function is missing, the call fails the way the library reports a
// failure (a null pointer, an error code or error struct) after one logged error, rather than crashing.
//
// The stubs are not exported from the programs (see CMakeLists.txt): a library opened here must bind its own
// calls to its dependencies, not to these stand-ins.

#include "Platform/MediaLoader/MediaLibraries.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libheif/heif.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
#include <mpv/client.h>
#include <mpv/render.h>
#include <mpv/render_gl.h>
}

#include <cerrno>
#include <cstdio>
#include <type_traits>

namespace {

using platform::MediaLibrary;

// What a call returns when its library or function is missing.
template <typename R>
R unavailable(MediaLibrary library)
{
    // The return type picks the branch at compile time, and only the int branch also looks at the
    // library. The order of the tests counts: const char* is a pointer too, so it must be tested
    // before the general pointer branch or its callers would get nullptr instead of text. Each
    // stub names its own return type, so unavailable<int> and unavailable<AVFrame*> are separate
    // functions that hold just the one branch they need.
    if constexpr (std::is_void_v<R>) {
        // The macro can write "return unavailable<ret>(...)" for void stubs as well, because C++
        // lets a void function return a void expression. Nothing is done to the arguments:
        // av_packet_free leaves the caller's pointer as it was. With the whole library missing
        // that leaks nothing, since av_packet_alloc has returned nullptr and there is no packet to
        // release.
        return;
    } else if constexpr (std::is_same_v<R, const char*>) {
        // Reached by avcodec_get_name and mpv_error_string, whose results callers print or measure
        // without a null check. The literal lives as long as the program, so it may be kept and
        // must not be freed, as with the strings of the real functions. The text is the same
        // whatever code or id was passed in.
        return "library unavailable";
    } else if constexpr (std::is_pointer_v<R>) {
        // Covers the allocators, the finders and the plane and side data getters, where null
        // already means "none" or "out of memory", so a caller's usual null check handles a
        // missing library too. Output arguments such as the out_stride of heif_image_get_plane are
        // not written, so they may be read only after the returned pointer has been checked.
        return nullptr;
    } else if constexpr (std::is_same_v<R, int>) {
        // The same C type carries different conventions: a status code in mpv and FFmpeg, but a
        // size or a count in the libheif functions stubbed here. All three values are negative, so
        // a test for "< 0" catches each of them, while a comparison with one particular code must
        // use that library's own.
        switch (library) {
        // mpv reports success as 0 or more and errors as negative codes, so this passes through
        // the same checks as a failure inside libmpv. The code is a real member of mpv's error
        // list, and once mpv_error_string is unavailable as well, its stub still gives a text for
        // it.
        case MediaLibrary::Mpv: return MPV_ERROR_UNSUPPORTED;
        // The libheif stubs that return int give widths, heights and thumbnail counts; its status
        // results travel in heif_error instead. Zero could pass for an empty image or for "no
        // thumbnails", whereas -1 cannot be a real size or count. A caller must therefore check
        // the sign before it uses the value as a dimension, a loop bound or an allocation size.
        case MediaLibrary::Heif: return -1;
        // Takes in the five FFmpeg libraries, which share one error scheme: a negated errno value.
        // ENOSYS is 38 on Linux, so the call returns -38. That differs from AVERROR(EAGAIN) and
        // AVERROR_EOF, so a decode loop around avcodec_receive_frame takes it for a hard error and
        // not for "send more input" or "finished". A new member of MediaLibrary lands here without
        // a compiler warning; one that is not part of FFmpeg needs a case of its own above.
        default: return AVERROR(ENOSYS);
        }
    } else if constexpr (std::is_same_v<R, heif_error>) {
        // The struct is returned by value, but its message is only a pointer; a string literal
        // keeps it valid for as long as a caller holds the error. The message must not be null,
        // since callers may print it without a check. The code differs from heif_error_Ok, so the
        // usual comparison with that value sees the failure. Output handles, such as the one
        // heif_context_get_primary_image_handle fills, stay unwritten.
        return heif_error{heif_error_Unsupported_feature, heif_suberror_Unspecified, "libheif is unavailable"};
    } else if constexpr (std::is_same_v<R, AVRational>) {
        // Only av_d2q returns this type. The denominator is 1 and not 0, so that a caller who
        // divides by it, or passes the result to av_q2d, gets 0 instead of a division by zero. For
        // example, av_d2q(0.5, 100) gives 1/2 with libavutil present and 0/1 without it.
        return AVRational{0, 1};
    } else {
        // Stops the build when a new stub returns a struct or an enum that has no branch above.
        // Without it, R{} would quietly hand out a zeroed value, which for a status type often
        // means success. Such a type needs its own branch with a value that its callers read as a
        // failure.
        static_assert(std::is_arithmetic_v<R>);
        // Two stubs end up here, and zero is harmless for both. av_display_rotation_get returns
        // 0.0, which reads as "not rotated". mpv_render_context_update returns no flags, so the
        // MPV_RENDER_UPDATE_FRAME bit is clear and the caller sees no new frame to draw. A stub
        // for which zero would mean something else should not rely on this branch.
        return R{};
    }
}

} // namespace

// A stub: the real function is looked up once (thread-safe), on the first call.
#define LUMAVEIL_MEDIA_STUB(library, ret, name, params, args)                                                                                        \
    extern "C" ret name params                                                                                                                       \
    {                                                                                                                                                \
        using Function = ret(*) params;                                                                                                              \
        static const auto real = reinterpret_cast<Function>(platform::mediaLibrary(MediaLibrary::library).symbol(#name));                            \
        if (!real) [[unlikely]]                                                                                                                      \
            return unavailable<ret>(MediaLibrary::library);                                                                                          \
        return real args;                                                                                                                            \
    }

// To add a function, name the library that exports it, then its return type, name, parameters and
// arguments. The last two keep their own parentheses, which also stop their commas from splitting
// the macro's arguments. The signature must match the header, or the two C declarations conflict
// and the build fails. The name is also turned into the string that is looked up, so it cannot be
// an alias. The result is kept for the life of the process, nullptr included: a failed lookup is
// not tried again. A variadic function does not fit, as its arguments cannot be passed on.
LUMAVEIL_MEDIA_STUB(AvCodec, AVCodecContext*, avcodec_alloc_context3, (const AVCodec* codec), (codec))
LUMAVEIL_MEDIA_STUB(AvCodec, AVCodecParameters*, avcodec_parameters_alloc, (void), ())
LUMAVEIL_MEDIA_STUB(AvCodec, AVPacket*, av_packet_alloc, (void), ())
LUMAVEIL_MEDIA_STUB(AvCodec, const AVCodec*, avcodec_find_decoder, (enum AVCodecID id), (id))
LUMAVEIL_MEDIA_STUB(AvCodec, const AVCodec*, avcodec_find_encoder_by_name, (const char* name), (name))
LUMAVEIL_MEDIA_STUB(AvCodec, const char*, avcodec_get_name, (enum AVCodecID id), (id))
LUMAVEIL_MEDIA_STUB(AvCodec, int, av_new_packet, (AVPacket * pkt, int size), (pkt, size))
LUMAVEIL_MEDIA_STUB(AvCodec, int, av_packet_ref, (AVPacket * dst, const AVPacket* src), (dst, src))
LUMAVEIL_MEDIA_STUB(AvCodec, int, avcodec_open2, (AVCodecContext * avctx, const AVCodec* codec, AVDictionary** options), (avctx, codec, options))
LUMAVEIL_MEDIA_STUB(AvCodec, int, avcodec_parameters_copy, (AVCodecParameters * dst, const AVCodecParameters* src), (dst, src))
LUMAVEIL_MEDIA_STUB(AvCodec, int, avcodec_parameters_from_context, (AVCodecParameters * par, const AVCodecContext* codec), (par, codec))
LUMAVEIL_MEDIA_STUB(AvCodec, int, avcodec_parameters_to_context, (AVCodecContext * codec, const AVCodecParameters* par), (codec, par))
LUMAVEIL_MEDIA_STUB(AvCodec, int, avcodec_receive_frame, (AVCodecContext * avctx, AVFrame* frame), (avctx, frame))
LUMAVEIL_MEDIA_STUB(AvCodec, int, avcodec_receive_packet, (AVCodecContext * avctx, AVPacket* avpkt), (avctx, avpkt))
LUMAVEIL_MEDIA_STUB(AvCodec, int, avcodec_send_frame, (AVCodecContext * avctx, const AVFrame* frame), (avctx, frame))
LUMAVEIL_MEDIA_STUB(AvCodec, int, avcodec_send_packet, (AVCodecContext * avctx, const AVPacket* avpkt), (avctx, avpkt))
LUMAVEIL_MEDIA_STUB(AvCodec, void, av_packet_free, (AVPacket * *pkt), (pkt))
LUMAVEIL_MEDIA_STUB(AvCodec, void, av_packet_rescale_ts, (AVPacket * pkt, AVRational tb_src, AVRational tb_dst), (pkt, tb_src, tb_dst))
LUMAVEIL_MEDIA_STUB(AvCodec, void, av_packet_unref, (AVPacket * pkt), (pkt))
LUMAVEIL_MEDIA_STUB(AvCodec, void, avcodec_free_context, (AVCodecContext * *avctx), (avctx))
LUMAVEIL_MEDIA_STUB(AvCodec, void, avcodec_parameters_free, (AVCodecParameters * *par), (par))

LUMAVEIL_MEDIA_STUB(AvFormat, AVStream*, avformat_new_stream, (AVFormatContext * s, const AVCodec* c), (s, c))
LUMAVEIL_MEDIA_STUB(AvFormat, int, av_find_best_stream,
    (AVFormatContext * ic, enum AVMediaType type, int wanted_stream_nb, int related_stream, const AVCodec** decoder_ret, int flags),
    (ic, type, wanted_stream_nb, related_stream, decoder_ret, flags))
LUMAVEIL_MEDIA_STUB(AvFormat, int, av_interleaved_write_frame, (AVFormatContext * s, AVPacket* pkt), (s, pkt))
LUMAVEIL_MEDIA_STUB(AvFormat, int, av_read_frame, (AVFormatContext * s, AVPacket* pkt), (s, pkt))
LUMAVEIL_MEDIA_STUB(
    AvFormat, int, av_seek_frame, (AVFormatContext * s, int stream_index, int64_t timestamp, int flags), (s, stream_index, timestamp, flags))
LUMAVEIL_MEDIA_STUB(AvFormat, int, av_write_trailer, (AVFormatContext * s), (s))
LUMAVEIL_MEDIA_STUB(AvFormat, int, avformat_alloc_output_context2,
    (AVFormatContext * *ctx, const AVOutputFormat* oformat, const char* format_name, const char* filename), (ctx, oformat, format_name, filename))
LUMAVEIL_MEDIA_STUB(AvFormat, int, avformat_find_stream_info, (AVFormatContext * ic, AVDictionary** options), (ic, options))
LUMAVEIL_MEDIA_STUB(AvFormat, int, avformat_open_input, (AVFormatContext * *ps, const char* url, const AVInputFormat* fmt, AVDictionary** options),
    (ps, url, fmt, options))
LUMAVEIL_MEDIA_STUB(AvFormat, int, avformat_write_header, (AVFormatContext * s, AVDictionary** options), (s, options))
LUMAVEIL_MEDIA_STUB(AvFormat, int, avio_closep, (AVIOContext * *s), (s))
LUMAVEIL_MEDIA_STUB(AvFormat, int, avio_open, (AVIOContext * *s, const char* url, int flags), (s, url, flags))
LUMAVEIL_MEDIA_STUB(
    AvFormat, uint8_t*, av_stream_get_side_data, (const AVStream* stream, enum AVPacketSideDataType type, size_t* size), (stream, type, size))
LUMAVEIL_MEDIA_STUB(
    AvFormat, uint8_t*, av_stream_new_side_data, (AVStream * stream, enum AVPacketSideDataType type, size_t size), (stream, type, size))
LUMAVEIL_MEDIA_STUB(AvFormat, void, avformat_close_input, (AVFormatContext * *s), (s))
LUMAVEIL_MEDIA_STUB(AvFormat, void, avformat_free_context, (AVFormatContext * s), (s))

LUMAVEIL_MEDIA_STUB(AvUtil, AVFrame*, av_frame_alloc, (void), ())
LUMAVEIL_MEDIA_STUB(AvUtil, AVRational, av_d2q, (double d, int max), (d, max))
LUMAVEIL_MEDIA_STUB(AvUtil, const AVPixFmtDescriptor*, av_pix_fmt_desc_get, (enum AVPixelFormat pix_fmt), (pix_fmt))
LUMAVEIL_MEDIA_STUB(AvUtil, double, av_display_rotation_get, (const int32_t matrix[9]), (matrix))
LUMAVEIL_MEDIA_STUB(AvUtil, int, av_channel_layout_copy, (AVChannelLayout * dst, const AVChannelLayout* src), (dst, src))
LUMAVEIL_MEDIA_STUB(AvUtil, int, av_frame_get_buffer, (AVFrame * frame, int align), (frame, align))
LUMAVEIL_MEDIA_STUB(AvUtil, int, av_frame_make_writable, (AVFrame * frame), (frame))
LUMAVEIL_MEDIA_STUB(AvUtil, int, av_frame_ref, (AVFrame * dst, const AVFrame* src), (dst, src))
LUMAVEIL_MEDIA_STUB(AvUtil, int, av_opt_set, (void* obj, const char* name, const char* val, int search_flags), (obj, name, val, search_flags))
LUMAVEIL_MEDIA_STUB(AvUtil, int, av_opt_set_int, (void* obj, const char* name, int64_t val, int search_flags), (obj, name, val, search_flags))
LUMAVEIL_MEDIA_STUB(AvUtil, void, av_channel_layout_default, (AVChannelLayout * ch_layout, int nb_channels), (ch_layout, nb_channels))
LUMAVEIL_MEDIA_STUB(AvUtil, void, av_channel_layout_uninit, (AVChannelLayout * channel_layout), (channel_layout))
LUMAVEIL_MEDIA_STUB(AvUtil, void, av_frame_free, (AVFrame * *frame), (frame))
LUMAVEIL_MEDIA_STUB(AvUtil, void, av_frame_unref, (AVFrame * frame), (frame))

LUMAVEIL_MEDIA_STUB(Heif, const uint8_t*, heif_image_get_plane_readonly, (const struct heif_image* image, enum heif_channel channel, int* out_stride),
    (image, channel, out_stride))
LUMAVEIL_MEDIA_STUB(Heif, int, heif_image_get_height, (const struct heif_image* image, enum heif_channel channel), (image, channel))
LUMAVEIL_MEDIA_STUB(Heif, int, heif_image_get_width, (const struct heif_image* image, enum heif_channel channel), (image, channel))
LUMAVEIL_MEDIA_STUB(Heif, int, heif_image_handle_get_list_of_thumbnail_IDs, (const struct heif_image_handle* handle, heif_item_id* ids, int count),
    (handle, ids, count))
LUMAVEIL_MEDIA_STUB(Heif, int, heif_image_handle_get_number_of_thumbnails, (const struct heif_image_handle* handle), (handle))
LUMAVEIL_MEDIA_STUB(Heif, int, heif_image_handle_get_width, (const struct heif_image_handle* handle), (handle))
LUMAVEIL_MEDIA_STUB(Heif, int, heif_image_handle_get_height, (const struct heif_image_handle* handle), (handle))
LUMAVEIL_MEDIA_STUB(Heif, struct heif_context*, heif_context_alloc, (void), ())
LUMAVEIL_MEDIA_STUB(Heif, struct heif_encoding_options*, heif_encoding_options_alloc, (void), ())
LUMAVEIL_MEDIA_STUB(Heif, struct heif_error, heif_context_encode_image,
    (struct heif_context * context, const struct heif_image* image, struct heif_encoder* encoder, const struct heif_encoding_options* options,
        struct heif_image_handle** out_image_handle),
    (context, image, encoder, options, out_image_handle))
LUMAVEIL_MEDIA_STUB(Heif, struct heif_error, heif_context_encode_thumbnail,
    (struct heif_context * context, const struct heif_image* image, const struct heif_image_handle* master_image_handle, struct heif_encoder* encoder,
        const struct heif_encoding_options* options, int bbox_size, struct heif_image_handle** out_thumb_image_handle),
    (context, image, master_image_handle, encoder, options, bbox_size, out_thumb_image_handle))
LUMAVEIL_MEDIA_STUB(Heif, struct heif_error, heif_context_get_encoder_for_format,
    (struct heif_context * context, enum heif_compression_format format, struct heif_encoder** encoder), (context, format, encoder))
LUMAVEIL_MEDIA_STUB(
    Heif, struct heif_error, heif_context_get_primary_image_handle, (struct heif_context * ctx, struct heif_image_handle** handle), (ctx, handle))
LUMAVEIL_MEDIA_STUB(Heif, struct heif_error, heif_context_read_from_memory_without_copy,
    (struct heif_context * context, const void* mem, size_t size, const struct heif_reading_options* options), (context, mem, size, options))
LUMAVEIL_MEDIA_STUB(Heif, struct heif_error, heif_context_write, (struct heif_context * context, struct heif_writer* writer, void* userdata),
    (context, writer, userdata))
LUMAVEIL_MEDIA_STUB(Heif, struct heif_error, heif_decode_image,
    (const struct heif_image_handle* in_handle, struct heif_image** out_img, enum heif_colorspace colorspace, enum heif_chroma chroma,
        const struct heif_decoding_options* options),
    (in_handle, out_img, colorspace, chroma, options))
LUMAVEIL_MEDIA_STUB(Heif, struct heif_error, heif_encoder_set_lossy_quality, (struct heif_encoder * encoder, int quality), (encoder, quality))
LUMAVEIL_MEDIA_STUB(Heif, struct heif_error, heif_image_add_plane,
    (struct heif_image * image, enum heif_channel channel, int width, int height, int bit_depth), (image, channel, width, height, bit_depth))
LUMAVEIL_MEDIA_STUB(Heif, struct heif_error, heif_image_create,
    (int width, int height, enum heif_colorspace colorspace, enum heif_chroma chroma, struct heif_image** out_image),
    (width, height, colorspace, chroma, out_image))
LUMAVEIL_MEDIA_STUB(Heif, struct heif_error, heif_image_handle_get_thumbnail,
    (const struct heif_image_handle* main_image_handle, heif_item_id thumbnail_id, struct heif_image_handle** out_thumbnail_handle),
    (main_image_handle, thumbnail_id, out_thumbnail_handle))
LUMAVEIL_MEDIA_STUB(
    Heif, uint8_t*, heif_image_get_plane, (struct heif_image * image, enum heif_channel channel, int* out_stride), (image, channel, out_stride))
LUMAVEIL_MEDIA_STUB(Heif, void, heif_context_free, (struct heif_context * context), (context))
LUMAVEIL_MEDIA_STUB(Heif, void, heif_encoder_release, (struct heif_encoder * encoder), (encoder))
LUMAVEIL_MEDIA_STUB(Heif, void, heif_encoding_options_free, (struct heif_encoding_options * options), (options))
LUMAVEIL_MEDIA_STUB(Heif, void, heif_image_handle_release, (const struct heif_image_handle* handle), (handle))
LUMAVEIL_MEDIA_STUB(Heif, void, heif_image_release, (const struct heif_image* image), (image))

LUMAVEIL_MEDIA_STUB(Mpv, const char*, mpv_error_string, (int error), (error))
LUMAVEIL_MEDIA_STUB(Mpv, int, mpv_command_node, (mpv_handle * ctx, mpv_node* args, mpv_node* result), (ctx, args, result))
LUMAVEIL_MEDIA_STUB(Mpv, int, mpv_command_node_async, (mpv_handle * ctx, uint64_t reply_userdata, mpv_node* args), (ctx, reply_userdata, args))
LUMAVEIL_MEDIA_STUB(Mpv, int, mpv_get_property, (mpv_handle * ctx, const char* name, mpv_format format, void* data), (ctx, name, format, data))
LUMAVEIL_MEDIA_STUB(Mpv, int, mpv_initialize, (mpv_handle * ctx), (ctx))
LUMAVEIL_MEDIA_STUB(Mpv, int, mpv_observe_property, (mpv_handle * mpv, uint64_t reply_userdata, const char* name, mpv_format format),
    (mpv, reply_userdata, name, format))
LUMAVEIL_MEDIA_STUB(Mpv, int, mpv_render_context_create, (mpv_render_context * *res, mpv_handle* mpv, mpv_render_param* params), (res, mpv, params))
LUMAVEIL_MEDIA_STUB(Mpv, int, mpv_render_context_render, (mpv_render_context * ctx, mpv_render_param* params), (ctx, params))
LUMAVEIL_MEDIA_STUB(Mpv, int, mpv_request_log_messages, (mpv_handle * ctx, const char* min_level), (ctx, min_level))
LUMAVEIL_MEDIA_STUB(Mpv, int, mpv_set_option_string, (mpv_handle * ctx, const char* name, const char* data), (ctx, name, data))
LUMAVEIL_MEDIA_STUB(Mpv, int, mpv_set_property, (mpv_handle * ctx, const char* name, mpv_format format, void* data), (ctx, name, format, data))
LUMAVEIL_MEDIA_STUB(Mpv, mpv_event*, mpv_wait_event, (mpv_handle * ctx, double timeout), (ctx, timeout))
LUMAVEIL_MEDIA_STUB(Mpv, mpv_handle*, mpv_create, (void), ())
LUMAVEIL_MEDIA_STUB(Mpv, uint64_t, mpv_render_context_update, (mpv_render_context * ctx), (ctx))
LUMAVEIL_MEDIA_STUB(Mpv, void, mpv_free_node_contents, (mpv_node * node), (node))
LUMAVEIL_MEDIA_STUB(Mpv, void, mpv_render_context_free, (mpv_render_context * ctx), (ctx))
LUMAVEIL_MEDIA_STUB(Mpv, void, mpv_render_context_set_update_callback, (mpv_render_context * ctx, mpv_render_update_fn callback, void* callback_ctx),
    (ctx, callback, callback_ctx))
LUMAVEIL_MEDIA_STUB(Mpv, void, mpv_set_wakeup_callback, (mpv_handle * ctx, void (*cb)(void* d), void* d), (ctx, cb, d))
LUMAVEIL_MEDIA_STUB(Mpv, void, mpv_terminate_destroy, (mpv_handle * ctx), (ctx))

LUMAVEIL_MEDIA_STUB(SwResample, int, swr_alloc_set_opts2,
    (struct SwrContext * *ps, AVChannelLayout* out_ch_layout, enum AVSampleFormat out_sample_fmt, int out_sample_rate, AVChannelLayout* in_ch_layout,
        enum AVSampleFormat in_sample_fmt, int in_sample_rate, int log_offset, void* log_ctx),
    (ps, out_ch_layout, out_sample_fmt, out_sample_rate, in_ch_layout, in_sample_fmt, in_sample_rate, log_offset, log_ctx))
LUMAVEIL_MEDIA_STUB(SwResample, int, swr_convert, (struct SwrContext * s, uint8_t** out, int out_count, const uint8_t** in, int in_count),
    (s, out, out_count, in, in_count))
LUMAVEIL_MEDIA_STUB(SwResample, int, swr_get_out_samples, (struct SwrContext * s, int in_samples), (s, in_samples))
LUMAVEIL_MEDIA_STUB(SwResample, int, swr_init, (struct SwrContext * s), (s))
LUMAVEIL_MEDIA_STUB(SwResample, void, swr_free, (struct SwrContext * *s), (s))

LUMAVEIL_MEDIA_STUB(SwScale, int, sws_scale,
    (struct SwsContext * c, const uint8_t* const srcSlice[], const int srcStride[], int srcSliceY, int srcSliceH, uint8_t* const dst[],
        const int dstStride[]),
    (c, srcSlice, srcStride, srcSliceY, srcSliceH, dst, dstStride))
LUMAVEIL_MEDIA_STUB(SwScale, struct SwsContext*, sws_getContext,
    (int srcW, int srcH, enum AVPixelFormat srcFormat, int dstW, int dstH, enum AVPixelFormat dstFormat, int flags, SwsFilter* srcFilter,
        SwsFilter* dstFilter, const double* param),
    (srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter, dstFilter, param))
LUMAVEIL_MEDIA_STUB(SwScale, void, sws_freeContext, (struct SwsContext * swsContext), (swsContext))

// Fills the buffer whatever happens: callers print it.
extern "C" int av_strerror(int errnum, char* errbuf, size_t errbuf_size)
{
    using Function = int (*)(int, char*, size_t);
    // Written by hand because the macro's failure path would return an error code and leave errbuf
    // unwritten, and a caller that prints it would then read whatever the memory held. The binding
    // works as in the macro: a local static, set on the first call by one thread while others
    // wait. Here the looked-up name and the Function type are spelled out separately, so both must
    // be kept in step with the signature by hand.
    static const auto real = reinterpret_cast<Function>(platform::mediaLibrary(MediaLibrary::AvUtil).symbol("av_strerror"));
    // With libavutil present its result is passed on unchanged. That may be negative too, for a
    // code it has no description of, but it then still writes a generic text into the buffer.
    if (real)
        return real(errnum, errbuf, errbuf_size);
    // A null buffer or a size of 0 leaves no room even for the terminator, so nothing is written.
    // Otherwise snprintf cuts the text to fit and terminates it. For errnum -38 the full text is
    // "error -38 (libavutil is unavailable)", 36 characters plus the terminator, which fits
    // FFmpeg's customary 64-byte buffer; a 10-byte buffer gets just "error -38".
    if (errbuf && errbuf_size > 0)
        std::snprintf(errbuf, errbuf_size, "error %d (libavutil is unavailable)", errnum);
    // Negative, as when libavutil finds no description, and the same value the other libavutil
    // stubs with an int result give. It tells of the missing library and not of errnum; the buffer
    // has been filled by then, so a caller may ignore it.
    return AVERROR(ENOSYS);
}
