/*
 * Copies, converts and mixes clips for the six internal clipboards. A copy normally shares the
 * document's segments; new stores are written only for one channel of a stereo file, a change of
 * rate, Paste to New or a mix. For a mix, mixTargetOf first takes what is needed from the
 * document, then renderMix works from that and the clip alone. Failures come back as a false or
 * null result with a message in error, which each operation clears first.
 */
#include "editview/Clipboards.h"

#include "document/LayoutConverter.h"
#include "document/StoreWriter.h"
#include "ui/TimeRuler.h"

#include <cmath>
#include <new>

//==============================================================================
juce::String Clipboards::select (int index)
{
    current = juce::jlimit (0, numClipboards - 1, index);

    // The last slot reports this fixed text whether it holds audio or not.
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
    // Built apart from the slot and moved in only at the end, so each early return leaves the
    // current clipboard as it was.
    Clipboard filled;
    filled.sampleRate = document.getSampleRate();

    // A mono file, or both channels of a stereo one, can share the document's segments as they
    // stand.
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
            // Checked before readRange, which brings the whole selection into memory.
            if (end - start > AudioDocument::maxBufferLength)
            {
                error = AudioDocument::rangeTooLongMessage;
                return false;
            }

            const auto audio = document.readRange (start, end);
            juce::AudioBuffer<float> one (1, audio.getNumSamples());
            // Edit channels 2 takes the second channel (index 1); otherwise the first is taken.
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

bool Clipboards::pasteNeedsConversion (const Clipboard& clip, const AudioDocument& document) noexcept
{
    return ! clip.isEmpty() && document.isLoaded() && ! ratesMatch (clip.sampleRate, document.getSampleRate());
}

bool Clipboards::segmentsAtRate (const Clipboard& clip, double rate, Layout::SegmentList& result, juce::String& error,
                                 const Progress& progress)
{
    error.clear();

    // An empty clip also ends here: it gives an empty list and true, so success doesn't mean there
    // is audio to paste.
    if (clip.isEmpty() || ratesMatch (clip.sampleRate, rate))
    {
        result = clip.segments;
        return true;
    }

    SampleStorePtr store;

    if (! convertLayoutToStore (*makeLayout (clip.segments), { clip.channels, clip.sampleRate, rate }, store, error,
                                progress))
    {
        // Leaves no pieces from an earlier call in the caller's list.
        result.clear();
        return false;
    }

    result = { { store, 0, store->length } };
    return true;
}

SampleStorePtr Clipboards::writeToStore (const Clipboard& clip, juce::String& error, const Progress& progress)
{
    error.clear();

    if (clip.isEmpty())
        return nullptr;

    SampleStorePtr store;
    // Source and target rate are the same, so the pieces are joined into one store without a
    // change of rate.
    convertLayoutToStore (*makeLayout (clip.segments), { clip.channels, clip.sampleRate, clip.sampleRate },
                          store, error, progress);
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
    // 20 dB gives 10^1 = 10 and -6 dB about 0.5. The floor is a case of its own: -100 dB would
    // otherwise give 0.00001, not silence.
    return db > minimumMixDb ? std::pow (10.0f, (float) (db * 0.05)) : 0.0f;
}

Clipboards::MixTarget Clipboards::mixTargetOf (const AudioDocument& document)
{
    MixTarget target;
    target.layout = document.getLayout();
    target.sampleRate = document.getSampleRate();
    // A document with no channels still gives 1, so the mix buffer always has a channel.
    target.channels = juce::jlimit (1, 2, document.getNumChannels());
    target.position = document.hasSelection() ? document.getSelectionStart() : document.getCursor();
    return target;
}

bool Clipboards::renderMix (const Clipboard& clip, const MixTarget& target, MixMode mode, double db, MixResult& result,
                            juce::String& error, const Progress& progress)
{
    error.clear();
    result = {};

    // The error stays empty here, which tells the caller there was nothing to mix rather than that
    // something failed.
    if (clip.isEmpty() || target.layout == nullptr)
        return false;

    if (clip.getLength() > AudioDocument::maxBufferLength)
    {
        error = AudioDocument::rangeTooLongMessage;
        return false;
    }

    const int channels = juce::jlimit (1, 2, target.channels);
    const auto report = [&progress] (float fraction) { return progress == nullptr || progress (fraction); };

    try
    {
        // The clip at the document's rate and channel count, streamed through
        // the converter (the long part, with progress), then mixed in memory.
        SampleStorePtr converted;

        // The conversion fills the first 80% of the progress: halfway through it, the caller sees
        // 0.4.
        if (! convertLayoutToStore (*makeLayout (clip.segments), { channels, clip.sampleRate, target.sampleRate },
                                    converted, error, [&report] (float f) { return report (f * 0.8f); }))
            return false;

        const auto count64 = converted->length;

        // Tested again because a higher rate lengthens the clip: from 48000 to 96000 Hz its length
        // doubles. It must come before the narrowing to int below.
        if (count64 > AudioDocument::maxBufferLength)
        {
            error = AudioDocument::rangeTooLongMessage;
            return false;
        }

        const int count = (int) count64;
        const auto clipLayout = makeLayout ({ { converted, 0, count64 } });
        juce::AudioBuffer<float> buffer (channels, count);

        // When the store has fewer channels than the buffer, its last one is repeated, so a mono
        // store fills both sides.
        for (int c = 0; c < channels; ++c)
            clipLayout->read (std::min (c, clipLayout->numChannels - 1), 0, count, buffer.getWritePointer (c));

        converted = nullptr;
        // Applied before the overlap is added, so the volume scales the clip and leaves the
        // document's audio at its own level.
        buffer.applyGain (mixGain (db));

        // Insert and replace render the same store; only overlap reads the document's audio.
        if (mode == MixMode::overlap)
        {
            // Clamped to the file: beyond its end the clip stays alone.
            auto from = target.position, to = target.position + count;
            // With a file of 1000 samples, a position of 900 and a count of 200, the range becomes
            // 900 to 1000: 100 samples are summed and the clip's last 100 stay alone.
            target.layout->clampRange (from, to);
            const int overlap = (int) std::max<juce::int64> (to - from, 0);

            if (overlap > 0)
            {
                std::vector<float> existing ((size_t) overlap);

                for (int c = 0; c < channels; ++c)
                {
                    target.layout->read (std::min (c, target.layout->numChannels - 1), from, overlap, existing.data());
                    buffer.addFrom (c, 0, existing.data(), overlap);
                }
            }
        }

        // The last point where a cancel is noticed; the write below asks no more.
        if (! report (0.9f))
        {
            error = "Cancelled";
            return false;
        }

        auto store = storeFromBuffer (buffer);

        if (store == nullptr)
        {
            error = AudioDocument::diskFullMessage;
            return false;
        }

        // Filled only once the store exists; on every failure the result stays as it was reset at
        // the top.
        result.store = std::move (store);
        result.position = target.position;
        result.count = count;
        return true;
    }
    catch (const std::bad_alloc&)
    {
        error = AudioDocument::outOfMemoryMessage;
        return false;
    }
}
