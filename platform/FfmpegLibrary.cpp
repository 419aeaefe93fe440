// FFmpeg is loaded on first use instead of at start-up. Linking its libraries
// directly maps some hundred shared libraries (every codec's own dependencies)
// into every start of the editor, the worker and the tests, though only the
// M4A/AAC reader needs them. The functions below stand in for the FFmpeg
// functions that reader calls: the first call loads the four libraries with
// dlopen, and each one forwards to the real function. When the libraries are
// missing, every call fails the way FFmpeg itself reports failure (an error
// code or a null pointer), so opening such a file gives the reader's ordinary
// "cannot open" path instead of a crash.
//
// This file is compiled with hidden visibility: the editor exports its own
// symbols for the crash report's backtrace, and these stand-ins must never be
// what FFmpeg's libraries bind their calls to each other to.

#include "platform/FfmpegLibrary.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswresample/swresample.h>
}

#include <dlfcn.h>

#include <array>
#include <cerrno>
#include <string>

namespace
{
struct LoadedLibraries
{
    std::array<void*, 4> handles {};
    bool complete = false;
    std::string error;
};

std::string sonameOf (const char* stem, int major)
{
    return std::string (stem) + ".so." + std::to_string (major);
}

const LoadedLibraries& libraries()
{
    // A function-local static: loaded once, on first use, safely across threads.
    static const LoadedLibraries loaded = []
    {
        LoadedLibraries result;
        // Dependencies first, so each later library finds what it needs mapped.
        const std::array<std::string, 4> names {
            sonameOf ("libavutil", LIBAVUTIL_VERSION_MAJOR),
            sonameOf ("libswresample", LIBSWRESAMPLE_VERSION_MAJOR),
            sonameOf ("libavcodec", LIBAVCODEC_VERSION_MAJOR),
            sonameOf ("libavformat", LIBAVFORMAT_VERSION_MAJOR)
        };

        result.complete = true;
        for (size_t i = 0; i < names.size(); ++i)
        {
            result.handles[i] = dlopen (names[i].c_str(), RTLD_NOW | RTLD_LOCAL);
            if (result.handles[i] == nullptr)
            {
                const char* reason = dlerror();
                result.error = reason != nullptr ? reason : names[i] + " could not be loaded";
                result.complete = false;
                break;
            }
        }
        return result;
    }();
    return loaded;
}

void* findFunction (const char* name)
{
    const auto& loaded = libraries();
    if (! loaded.complete)
        return nullptr;

    for (auto* handle : loaded.handles)
        if (void* function = dlsym (handle, name))
            return function;

    return nullptr;
}

template <typename Function>
Function real (const char* name)
{
    return reinterpret_cast<Function> (findFunction (name));
}

constexpr int notAvailable = AVERROR (ENOSYS);
} // namespace

namespace platform
{
bool loadFfmpegLibraries (std::string& error)
{
    const auto& loaded = libraries();
    error = loaded.error;
    return loaded.complete;
}

bool ffmpegLibrariesLoaded()
{
    const auto name = sonameOf ("libavformat", LIBAVFORMAT_VERSION_MAJOR);
    void* handle = dlopen (name.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    dlclose (handle);
    return true;
}
} // namespace platform

// Each stand-in looks its function up once and keeps it.
#define WAVELOT_FFMPEG_CALL(name, failure, ...)                                  \
    static const auto function = real<decltype (&::name)> (#name);             \
    if (function == nullptr)                                                   \
        return failure;                                                        \
    return function (__VA_ARGS__);

#define WAVELOT_FFMPEG_VOID_CALL(name, ...)                                      \
    static const auto function = real<decltype (&::name)> (#name);             \
    if (function != nullptr)                                                   \
        function (__VA_ARGS__);

extern "C"
{
void av_log_set_level (int level)
{
    WAVELOT_FFMPEG_VOID_CALL (av_log_set_level, level)
}

void av_dict_free (AVDictionary** m)
{
    WAVELOT_FFMPEG_VOID_CALL (av_dict_free, m)
}

int av_dict_set (AVDictionary** pm, const char* key, const char* value, int flags)
{
    WAVELOT_FFMPEG_CALL (av_dict_set, notAvailable, pm, key, value, flags)
}

AVFrame* av_frame_alloc (void)
{
    WAVELOT_FFMPEG_CALL (av_frame_alloc, nullptr)
}

void av_frame_free (AVFrame** frame)
{
    WAVELOT_FFMPEG_VOID_CALL (av_frame_free, frame)
}

void av_frame_unref (AVFrame* frame)
{
    WAVELOT_FFMPEG_VOID_CALL (av_frame_unref, frame)
}

enum AVSampleFormat av_get_packed_sample_fmt (enum AVSampleFormat format)
{
    WAVELOT_FFMPEG_CALL (av_get_packed_sample_fmt, AV_SAMPLE_FMT_NONE, format)
}

int64_t av_rescale_q (int64_t a, AVRational bq, AVRational cq)
{
    WAVELOT_FFMPEG_CALL (av_rescale_q, 0, a, bq, cq)
}

int64_t av_rescale_q_rnd (int64_t a, AVRational bq, AVRational cq, enum AVRounding rounding)
{
    WAVELOT_FFMPEG_CALL (av_rescale_q_rnd, 0, a, bq, cq, rounding)
}

int64_t av_rescale_rnd (int64_t a, int64_t b, int64_t c, enum AVRounding rounding)
{
    WAVELOT_FFMPEG_CALL (av_rescale_rnd, 0, a, b, c, rounding)
}

AVPacket* av_packet_alloc (void)
{
    WAVELOT_FFMPEG_CALL (av_packet_alloc, nullptr)
}

void av_packet_free (AVPacket** packet)
{
    WAVELOT_FFMPEG_VOID_CALL (av_packet_free, packet)
}

uint8_t* av_packet_get_side_data (const AVPacket* packet, enum AVPacketSideDataType type, size_t* size)
{
    WAVELOT_FFMPEG_CALL (av_packet_get_side_data, nullptr, packet, type, size)
}

void av_packet_unref (AVPacket* packet)
{
    WAVELOT_FFMPEG_VOID_CALL (av_packet_unref, packet)
}

AVCodecContext* avcodec_alloc_context3 (const AVCodec* codec)
{
    WAVELOT_FFMPEG_CALL (avcodec_alloc_context3, nullptr, codec)
}

const AVCodecDescriptor* avcodec_descriptor_get (enum AVCodecID id)
{
    WAVELOT_FFMPEG_CALL (avcodec_descriptor_get, nullptr, id)
}

const AVCodec* avcodec_find_decoder (enum AVCodecID id)
{
    WAVELOT_FFMPEG_CALL (avcodec_find_decoder, nullptr, id)
}

void avcodec_free_context (AVCodecContext** context)
{
    WAVELOT_FFMPEG_VOID_CALL (avcodec_free_context, context)
}

int avcodec_open2 (AVCodecContext* context, const AVCodec* codec, AVDictionary** options)
{
    WAVELOT_FFMPEG_CALL (avcodec_open2, notAvailable, context, codec, options)
}

int avcodec_parameters_to_context (AVCodecContext* context, const AVCodecParameters* parameters)
{
    WAVELOT_FFMPEG_CALL (avcodec_parameters_to_context, notAvailable, context, parameters)
}

int avcodec_receive_frame (AVCodecContext* context, AVFrame* frame)
{
    WAVELOT_FFMPEG_CALL (avcodec_receive_frame, notAvailable, context, frame)
}

int avcodec_send_packet (AVCodecContext* context, const AVPacket* packet)
{
    WAVELOT_FFMPEG_CALL (avcodec_send_packet, notAvailable, context, packet)
}

int av_read_frame (AVFormatContext* context, AVPacket* packet)
{
    WAVELOT_FFMPEG_CALL (av_read_frame, notAvailable, context, packet)
}

int64_t avio_seek (AVIOContext* context, int64_t offset, int whence)
{
    WAVELOT_FFMPEG_CALL (avio_seek, (int64_t) notAvailable, context, offset, whence)
}

int av_find_best_stream (AVFormatContext* context, enum AVMediaType type, int wanted, int related,
                         const AVCodec** decoder, int flags)
{
    WAVELOT_FFMPEG_CALL (av_find_best_stream, notAvailable, context, type, wanted, related, decoder, flags)
}

void avformat_close_input (AVFormatContext** context)
{
    WAVELOT_FFMPEG_VOID_CALL (avformat_close_input, context)
}

int avformat_find_stream_info (AVFormatContext* context, AVDictionary** options)
{
    WAVELOT_FFMPEG_CALL (avformat_find_stream_info, notAvailable, context, options)
}

int avformat_open_input (AVFormatContext** context, const char* url, const AVInputFormat* format, AVDictionary** options)
{
    WAVELOT_FFMPEG_CALL (avformat_open_input, notAvailable, context, url, format, options)
}

int av_packet_make_writable (AVPacket* packet)
{
    WAVELOT_FFMPEG_CALL (av_packet_make_writable, notAvailable, packet)
}

const AVInputFormat* av_probe_input_format2 (const AVProbeData* probe, int isOpened, int* score)
{
    WAVELOT_FFMPEG_CALL (av_probe_input_format2, nullptr, probe, isOpened, score)
}

int swr_alloc_set_opts2 (struct SwrContext** context,
                         AVChannelLayout* outLayout, enum AVSampleFormat outFormat, int outRate,
                         AVChannelLayout* inLayout, enum AVSampleFormat inFormat, int inRate,
                         int logOffset, void* logContext)
{
    WAVELOT_FFMPEG_CALL (swr_alloc_set_opts2, notAvailable, context, outLayout, outFormat, outRate,
                         inLayout, inFormat, inRate, logOffset, logContext)
}

int swr_convert (struct SwrContext* context, uint8_t** out, int outCount, const uint8_t** in, int inCount)
{
    WAVELOT_FFMPEG_CALL (swr_convert, notAvailable, context, out, outCount, in, inCount)
}

void swr_free (struct SwrContext** context)
{
    WAVELOT_FFMPEG_VOID_CALL (swr_free, context)
}

int swr_init (struct SwrContext* context)
{
    WAVELOT_FFMPEG_CALL (swr_init, notAvailable, context)
}
} // extern "C"
