/*
 * Pulls audio from a SampleSource, encodes it with LAME and writes the MP3 to a stream. The order
 * in writeMp3() matters: settings and tag texts come first, lame_init_params() puts them into
 * effect, then follow the ID3v2 tag, the audio blocks, the flush and finally the info frame,
 * written over the first frame. The stream position behind the tag is kept for that last step.
 * Encoder owns the LAME handle, so each early return releases it.
 */
#include "document/Mp3Encoder.h"

#include <lame/lame.h>

namespace
{
constexpr int blockSize = 8192;
// This gives 10240 + 7200 = 17440 bytes and grows with blockSize; the flush at the end uses the
// same buffer.
constexpr int outputBufferSize = blockSize * 5 / 4 + 7200; // LAME's worst case for one block
constexpr int infoFrameBufferSize = 2880;

// Closes the encoder on every way out.
struct Encoder
{
    Encoder() : flags (lame_init()) {}
    ~Encoder()
    {
        if (flags != nullptr)
            lame_close (flags);
    }

    lame_global_flags* flags;
    // A copy would close the same handle a second time.
    JUCE_DECLARE_NON_COPYABLE (Encoder)
};

void setTags (lame_global_flags* flags, const ExportTags& tags)
{
    // Resets the tag data, so it has to come before any text is set.
    id3tag_init (flags);
    id3tag_v2_only (flags);

    const auto setText = [flags] (const char* frame, const juce::String& text)
    {
        // An empty text adds no frame at all. The vector is a temporary that lives until the call
        // has returned, so its pointer stays valid long enough.
        if (text.isNotEmpty())
            id3tag_set_textinfo_utf16 (flags, frame, toUtf16WithBom (text).data());
    };

    setText ("TIT2", tags.title);
    setText ("TPE1", tags.artist);
    setText ("TALB", tags.album);

    if (tags.year.isNotEmpty())
        id3tag_set_year (flags, tags.year.toRawUTF8());

    if (tags.comment.isNotEmpty())
        id3tag_set_comment_utf16 (flags, "eng", toUtf16WithBom ({}).data(), toUtf16WithBom (tags.comment).data());
}
} // namespace

std::vector<unsigned short> toUtf16WithBom (const juce::String& text)
{
    std::vector<unsigned short> units { 0xFEFF };

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = (juce::uint32) p.getAndAdvance();
        if (c >= 0x10000)
        {
            // Example: U+1F600 minus 0x10000 is 0xF600, whose upper bits 0x3D give 0xD83D; the low
            // ten bits 0x200 give 0xDE00. The low half needs no subtraction, as 0x10000 does not
            // touch those ten bits.
            units.push_back ((unsigned short) (0xD800 + ((c - 0x10000) >> 10)));
            units.push_back ((unsigned short) (0xDC00 + (c & 0x3FF)));
        }
        else
        {
            units.push_back ((unsigned short) c);
        }
    }

    units.push_back (0);
    return units;
}

bool writeMp3 (juce::OutputStream& stream, int channels, juce::int64 length, const SampleSource& source,
               double outputRate, const ExportFormat& format, juce::String& error,
               const std::function<bool (float)>& progress)
{
    Encoder encoder;
    auto* flags = encoder.flags;
    if (flags == nullptr)
    {
        error = "Could not start the MP3 encoder";
        return false;
    }

    channels = juce::jlimit (1, 2, channels);
    const int rate = (int) outputRate;

    // The output rate and bitrate are always set: left to itself the encoder
    // picks a lower rate for low bitrates and cuts bitrates the rate cannot
    // carry, and the file would not be the one the save described. The writer
    // hands over audio at an MPEG rate already.
    lame_set_in_samplerate (flags, rate);
    lame_set_out_samplerate (flags, snapMp3SampleRate (outputRate));
    lame_set_num_channels (flags, channels);
    lame_set_mode (flags, channels == 1 ? MONO : (format.jointStereo ? JOINT_STEREO : STEREO));
    lame_set_quality (flags, 2);

    // A kbps below 1 selects variable bitrate, where vbrQuality counts; otherwise the bitrate is
    // constant and vbrQuality is ignored.
    if (format.kbps < 1)
    {
        lame_set_VBR (flags, vbr_default);
        lame_set_VBR_quality (flags, (float) format.vbrQuality);
    }
    else
    {
        lame_set_VBR (flags, vbr_off);
        lame_set_brate (flags, nearestMp3Bitrate (format.kbps, outputRate));
    }

    // Keeps LAME from putting the tag into the encoded output by itself. It is fetched and written
    // separately below, so that the position where the audio begins is known.
    lame_set_write_id3tag_automatic (flags, 0);

    const bool tagged = ! format.tags.isEmpty();
    if (tagged)
        setTags (flags, format.tags);

    // The settings and tags above take effect here, so none of them may move below this call.
    if (lame_init_params (flags) < 0)
    {
        error = "The MP3 encoder does not support this sample rate / bitrate";
        return false;
    }

    if (tagged)
    {
        // Without a buffer the call only gives the size needed; the second call fills a buffer of
        // exactly that size.
        const auto tagSize = lame_get_id3v2_tag (flags, nullptr, 0);
        if (tagSize > 0)
        {
            juce::HeapBlock<unsigned char> tag (tagSize);
            const auto written = lame_get_id3v2_tag (flags, tag.getData(), tagSize);
            if (written == 0 || ! stream.write (tag.getData(), written))
            {
                error = "Could not write the file";
                return false;
            }
        }
    }

    // Taken after the tag, because the info frame must later land on the first audio frame and not
    // on the tag.
    const auto audioStart = stream.getPosition();

    juce::HeapBlock<unsigned char> output (outputBufferSize);
    juce::HeapBlock<float> left (blockSize), right (blockSize);

    for (juce::int64 position = 0; position < length;)
    {
        const int n = (int) std::min<juce::int64> (blockSize, length - position);
        source (0, position, n, left.getData());
        if (channels == 2)
            source (1, position, n, right.getData());

        const int bytes = lame_encode_buffer_ieee_float (flags, left.getData(), channels == 2 ? right.getData() : nullptr,
                                                         n, output.getData(), outputBufferSize);
        // Only a negative value is an error. Zero means that LAME holds the samples back for a
        // later frame, so there is nothing to write yet.
        if (bytes < 0)
        {
            error = "MP3 encoding failed (" + juce::String (bytes) + ")";
            return false;
        }

        if (bytes > 0 && ! stream.write (output.getData(), (size_t) bytes))
        {
            error = "Could not write the file (disk full?)";
            return false;
        }

        position += n;

        if (progress && ! progress ((float) ((double) position / (double) length)))
        {
            error = "Cancelled";
            return false;
        }
    }

    // Brings out the samples LAME still holds; without it the end of the audio would be missing.
    const int flushed = lame_encode_flush (flags, output.getData(), outputBufferSize);
    if (flushed > 0 && ! stream.write (output.getData(), (size_t) flushed))
    {
        error = "Could not write the file";
        return false;
    }

    // The first frame was written as a placeholder; LAME's info frame (with
    // the frame count, seek table and encoder delay) now replaces it.
    unsigned char infoFrame[infoFrameBufferSize];
    const auto infoSize = lame_get_lametag_frame (flags, infoFrame, sizeof (infoFrame));
    // Only a frame that fits the array is used; otherwise the placeholder stays in the file.
    if (infoSize >= 1 && infoSize <= sizeof (infoFrame))
    {
        stream.flush();
        // Remembered so that the stream is left at its end again, not just behind the info frame.
        const auto end = stream.getPosition();
        if (stream.setPosition (audioStart))
        {
            stream.write (infoFrame, infoSize);
            stream.setPosition (end);
        }
    }

    return true;
}
