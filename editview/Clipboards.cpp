#include "editview/Clipboards.h"

#include "dsp/SincResampler.h"
#include "document/StoreWriter.h"
#include "editview/TimeRuler.h"
#include "fx/TimeStretch.h"

#include <cmath>
#include <new>

namespace
{
constexpr int blockSize = 65536;

bool ratesMatch (double a, double b) noexcept
{
    return std::abs (a - b) < 0.5;
}

/** Streams [0, length) of a layout into a writer, channel 0 and channel
    min (1, channels - 1) of the layout per block, converting from one rate to
    another through the sinc resampler when they differ by 0.5 Hz or more. */
SampleStorePtr writeLayout (const Layout& layout, int channels, double fromRate, double toRate)
{
    channels = juce::jlimit (1, 2, channels);
    StoreWriter writer (channels);
    const auto length = layout.totalLength;
    const bool convert = ! ratesMatch (fromRate, toRate) && fromRate > 0.0 && toRate > 0.0;

    std::unique_ptr<SincResampler> resampler;
    std::vector<std::vector<float>> pending;

    if (convert)
        resampler = std::make_unique<SincResampler> (fromRate, toRate, channels);

    std::vector<float> block[2];
    for (auto& b : block)
        b.resize ((size_t) std::min<juce::int64> (blockSize, std::max<juce::int64> (length, 1)));

    for (juce::int64 done = 0; done < length;)
    {
        const int n = (int) std::min<juce::int64> (blockSize, length - done);

        for (int c = 0; c < channels; ++c)
            layout.read (c, done, n, block[c].data());

        const float* data[2] = { block[0].data(), block[channels > 1 ? 1 : 0].data() };

        if (resampler != nullptr)
        {
            resampler->append (data, n);
            resampler->process (false, 0, pending);

            if (! flushResamplerToWriter (pending, channels, writer))
                return nullptr;
        }
        else if (! writer.append (data, n))
        {
            return nullptr;
        }

        done += n;
    }

    if (resampler != nullptr)
    {
        resampler->process (true, SincResampler::importLength (length, fromRate, toRate), pending);

        if (! flushResamplerToWriter (pending, channels, writer))
            return nullptr;
    }

    return writer.finish();
}

} // namespace

//==============================================================================
juce::String Clipboards::select (int index)
{
    current = juce::jlimit (0, numClipboards - 1, index);

    if (current == numClipboards - 1)
        return "Clipboard 6 (the system audio clipboard isn't supported yet; this is a sixth internal one)";

    const auto& clip = getCurrent();
    juce::String text = "Clipboard " + juce::String (current + 1);

    if (clip.isEmpty())
        return text + " (empty)";

    return text + " - " + formatTime (clip.getLength(), clip.sampleRate);
}

bool Clipboards::copyFrom (const AudioDocument& document, juce::String& error)
{
    error.clear();

    if (! document.hasSelection())
        return false;

    const auto start = document.selStart;
    const auto end = document.selEnd;
    Clipboard filled;
    filled.sampleRate = document.rate;

    if (document.getNumChannels() < 2 || document.editChannels == 3)
    {
        filled.segments = document.getSegments (start, end);
        filled.channels = document.getNumChannels();
    }
    else
    {
        // One channel of a stereo file: the only copy that copies samples.
        SampleStorePtr store;

        try
        {
            if (end - start > AudioDocument::maxBufferLength)
            {
                error = AudioDocument::rangeTooLongMessage;
                return false;
            }

            const auto audio = document.readRange (start, end);
            juce::AudioBuffer<float> one (1, audio.getNumSamples());
            one.copyFrom (0, 0, audio, document.editChannels == 2 ? 1 : 0, 0, audio.getNumSamples());
            store = storeFromBuffer (one);
        }
        catch (const std::bad_alloc&)
        {
            error = AudioDocument::outOfMemoryMessage;
            return false;
        }

        if (store == nullptr)
        {
            error = AudioDocument::diskFullMessage;
            return false;
        }

        filled.segments = { { store, 0, store->length } };
        filled.channels = 1;
    }

    slots[(size_t) current] = std::move (filled);
    return true;
}

void Clipboards::restore (int index, Clipboard previous)
{
    slots[(size_t) juce::jlimit (0, numClipboards - 1, index)] = std::move (previous);
}

bool Clipboards::segmentsForPaste (const AudioDocument& document, Layout::SegmentList& result, juce::String& error) const
{
    error.clear();
    const auto& clip = getCurrent();

    if (clip.isEmpty() || ratesMatch (clip.sampleRate, document.rate) || ! document.isLoaded())
    {
        result = clip.segments;
        return true;
    }

    const auto layout = makeLayout (clip.segments);
    const auto store = writeLayout (*layout, clip.channels, clip.sampleRate, document.rate);

    if (store == nullptr)
    {
        result.clear();
        error = AudioDocument::diskFullMessage;
        return false;
    }

    result = { { store, 0, store->length } };
    return true;
}

SampleStorePtr Clipboards::writeCurrentToStore (juce::String& error) const
{
    error.clear();
    const auto& clip = getCurrent();

    if (clip.isEmpty())
        return nullptr;

    const auto layout = makeLayout (clip.segments);
    auto store = writeLayout (*layout, clip.channels, clip.sampleRate, clip.sampleRate);

    if (store == nullptr)
        error = AudioDocument::diskFullMessage;

    return store;
}

//==============================================================================
double Clipboards::clampMixDb (double db) noexcept
{
    // A typed "1e999" is as much a non-number as NaN: like every effect
    // value, it reads as 0 dB rather than the loudest volume allowed.
    if (! std::isfinite (db))
        return 0.0;

    return juce::jlimit (minimumMixDb, maximumMixDb, db);
}

float Clipboards::mixGain (double db) noexcept
{
    db = clampMixDb (db);
    return db > minimumMixDb ? std::pow (10.0f, (float) (db * 0.05)) : 0.0f;
}

bool Clipboards::renderMix (const AudioDocument& document, MixMode mode, double db, MixResult& result,
                            juce::String& error) const
{
    error.clear();
    result = {};
    const auto& clip = getCurrent();

    if (clip.isEmpty() || ! document.isLoaded())
        return false;

    const int channels = juce::jlimit (1, 2, document.getNumChannels());
    const auto clipLength = clip.getLength();

    if (clipLength > AudioDocument::maxBufferLength)
    {
        error = AudioDocument::rangeTooLongMessage;
        return false;
    }

    try
    {
        const auto layout = makeLayout (clip.segments);
        juce::AudioBuffer<float> buffer (channels, (int) clipLength);

        for (int c = 0; c < channels; ++c)
            layout->read (std::min (c, clip.channels - 1), 0, (int) clipLength, buffer.getWritePointer (c));

        buffer = fx::resample (buffer, clip.sampleRate, document.rate, error);

        if (error.isNotEmpty())
            return false;

        const int count = buffer.getNumSamples();
        buffer.applyGain (mixGain (db));

        const auto position = document.hasSelection() ? document.selStart : document.cursor;

        if (mode == MixMode::overlap)
        {
            // Clamped to the file: beyond its end the clip stays alone.
            const auto existing = document.readRange (position, position + count);
            const int overlap = std::min (count, existing.getNumSamples());

            if (overlap > 0 && existing.getNumChannels() > 0)
                for (int c = 0; c < channels; ++c)
                    buffer.addFrom (c, 0, existing, std::min (c, existing.getNumChannels() - 1), 0, overlap);
        }

        auto store = storeFromBuffer (buffer);

        if (store == nullptr)
        {
            error = AudioDocument::diskFullMessage;
            return false;
        }

        result.store = std::move (store);
        result.position = position;
        result.count = count;
        return true;
    }
    catch (const std::bad_alloc&)
    {
        error = AudioDocument::outOfMemoryMessage;
        return false;
    }
}
