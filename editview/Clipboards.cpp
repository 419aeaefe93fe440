#include "editview/Clipboards.h"

#include "document/LayoutConverter.h"
#include "document/StoreWriter.h"
#include "editview/TimeRuler.h"
#include "fx/TimeStretch.h"

#include <cmath>
#include <new>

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

    const auto start = document.getSelectionStart();
    const auto end = document.getSelectionEnd();
    Clipboard filled;
    filled.sampleRate = document.getSampleRate();

    if (document.getNumChannels() < 2 || document.getEditChannels() == 3)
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
            one.copyFrom (0, 0, audio, document.getEditChannels() == 2 ? 1 : 0, 0, audio.getNumSamples());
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

    if (clip.isEmpty() || ratesMatch (clip.sampleRate, document.getSampleRate()) || ! document.isLoaded())
    {
        result = clip.segments;
        return true;
    }

    SampleStorePtr store;

    if (! convertLayoutToStore (*makeLayout (clip.segments), { clip.channels, clip.sampleRate, document.getSampleRate() },
                                store, error))
    {
        result.clear();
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

    SampleStorePtr store;
    convertLayoutToStore (*makeLayout (clip.segments), { clip.channels, clip.sampleRate, clip.sampleRate },
                          store, error);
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

        buffer = fx::resample (buffer, clip.sampleRate, document.getSampleRate(), error);

        if (error.isNotEmpty())
            return false;

        const int count = buffer.getNumSamples();
        buffer.applyGain (mixGain (db));

        const auto position = document.hasSelection() ? document.getSelectionStart() : document.getCursor();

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
