#include "document/AudioDocument.h"

#include "document/LayoutReader.h"
#include "document/StoreWriter.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
void sortRanges (std::vector<AudioDocument::SampleRange>& ranges)
{
    std::sort (ranges.begin(), ranges.end());
}

/** Fades a level edit in over the first r samples and out over the last r:
    0 at the very first and very last sample, 1 in between. */
float rampWeight (int i, int n, int r) noexcept
{
    if (i < r)
        return (float) i / (float) r;

    if (i >= n - r)
        return (float) (n - 1 - i) / (float) r;

    return 1.0f;
}

/** Applies a level edit of n samples to count samples of each channel that
    start at sample `from` of the edit, in place: a whole edit gives the
    same samples in one call or in any number of blocks. */
void applyLevelEdit (float* const* channels, int numChannels, int from, int count, int n,
                     const autoedit::LevelEdit& edit, double rate)
{
    const int rampLength = std::max (1, (int) (rate * 0.01));
    const int r = std::min (n / 2, rampLength);

    if (edit.bleep)
    {
        const float amplitude = std::pow (10.0f, -0.75f);
        const float phaseStep = 6283.1855f / (float) rate;

        for (int c = 0; c < numChannels; ++c)
        {
            auto* x = channels[c];

            for (int k = 0; k < count; ++k)
            {
                const int i = from + k;
                const float v = rampWeight (i, n, r);
                x[k] = (1.0f - v) * x[k] + v * amplitude * std::sin ((float) i * phaseStep);
            }
        }
        return;
    }

    // Not-a-number compares false, so it silences like -100 dB does.
    const float g = edit.gainDb > -100.0f ? std::pow (10.0f, edit.gainDb * 0.05f) : 0.0f;

    for (int c = 0; c < numChannels; ++c)
    {
        auto* x = channels[c];

        for (int k = 0; k < count; ++k)
            x[k] *= (g - 1.0f) * rampWeight (from + k, n, r) + 1.0f;
    }
}
} // namespace

Layout::SegmentList AudioDocument::cutRanges (const Layout& source, std::vector<SampleRange>& ranges,
                                              std::vector<SampleRange>& removed)
{
    sortRanges (ranges);

    const auto length = source.totalLength;
    Layout::SegmentList pieces;
    juce::int64 a = 0;

    for (auto& range : ranges)
    {
        const auto b = juce::jlimit (a, length, range.first);
        auto kept = source.slice (a, b);
        pieces.insert (pieces.end(), kept.begin(), kept.end());

        a = juce::jlimit (b, length, range.second);

        if (a > b)
            removed.push_back ({ b, a });
    }

    auto rest = source.slice (a, length);
    pieces.insert (pieces.end(), rest.begin(), rest.end());
    return pieces;
}

void AudioDocument::shiftCuesForRemovals (const std::vector<SampleRange>& removed)
{
    if (removed.empty() || state.edit.cues.empty())
        return;

    // removedBefore[k]: the samples removed by the spans before span k.
    std::vector<juce::int64> removedBefore (removed.size() + 1, 0);

    for (size_t k = 0; k < removed.size(); ++k)
        removedBefore[k + 1] = removedBefore[k] + (removed[k].second - removed[k].first);

    std::vector<ExportCue> shifted;
    shifted.reserve (state.edit.cues.size());

    for (auto& cue : state.edit.cues)
    {
        // The first span that ends after the cue: the cue is inside it or before it.
        const auto k = (size_t) (std::upper_bound (removed.begin(), removed.end(), cue.position,
                                                   [] (juce::int64 p, const SampleRange& span) { return p < span.second; })
                                 - removed.begin());

        if (k < removed.size() && cue.position >= removed[k].first)
            continue;

        shifted.push_back ({ cue.position - removedBefore[k], cue.name });
    }

    state.edit.cues = std::move (shifted);
}

void AudioDocument::finishRemoval (const juce::String& stepName, Layout::SegmentList pieces,
                                   const std::vector<SampleRange>& removed)
{
    auto newLayout = makeLayout (std::move (pieces), getNumChannels());

    pushUndo (stepName);
    setLayout (std::move (newLayout));

    // Cues move by the spans actually cut, so they stay on the audio they marked.
    shiftCuesForRemovals (removed);

    state.edit.cursor = juce::jlimit ((juce::int64) 0, getLength(), state.edit.cursor);
    state.edit.selStart = state.edit.selEnd = state.edit.cursor;
    state.edit.editChannels = 3;
    afterEdit();
}

void AudioDocument::deleteRanges (std::vector<SampleRange> ranges, const juce::String& undoName)
{
    if (ranges.empty())
        return;

    const auto current = getLayout();
    std::vector<SampleRange> removed;
    auto pieces = cutRanges (*current, ranges, removed);
    finishRemoval (undoName.isNotEmpty() ? undoName : "Delete Silence", std::move (pieces), removed);
}

bool AudioDocument::applyAutoEdit (std::vector<autoedit::LevelEdit> levelEdits,
                                   std::vector<SampleRange> removals, juce::String& error,
                                   const juce::String& undoName)
{
    error.clear();

    if (levelEdits.empty())
    {
        deleteRanges (std::move (removals), undoName);
        return true;
    }

    const auto current = getLayout();
    const auto length = current->totalLength;

    Layout::SegmentList pieces;
    std::stable_sort (levelEdits.begin(), levelEdits.end(),
                      [] (const autoedit::LevelEdit& a, const autoedit::LevelEdit& b) { return a.start < b.start; });

    // Every level edit is written before anything changes: one that cannot
    // be written (a bleep over a name, say) must not be dropped while the
    // step claims it was applied. The edits stream block by block from the
    // store files into one new store, whatever their length.
    struct Written
    {
        juce::int64 start, end, offset;
    };
    std::vector<Written> written;
    const int channels = getNumChannels();
    constexpr int blockSize = 65536;

    try
    {
        LayoutReader reader (current);
        StoreWriter writer (channels);
        juce::AudioBuffer<float> block (channels, blockSize);
        juce::int64 d = 0, offset = 0;

        for (auto& edit : levelEdits)
        {
            const auto h = juce::jlimit (d, length, edit.start);
            const auto e = juce::jlimit (h, length, edit.end);

            if (e - h < 2)
                continue;

            if (e - h > maxBufferLength)
            {
                error = rangeTooLongMessage;
                return false;
            }

            const int n = (int) (e - h);
            for (int from = 0; from < n; from += blockSize)
            {
                const int count = std::min (blockSize, n - from);
                for (int c = 0; c < channels; ++c)
                    reader.read (c, h + from, count, block.getWritePointer (c));

                applyLevelEdit (block.getArrayOfWritePointers(), channels, from, count, n, edit, state.edit.rate);

                if (! writer.appendBuffer (block, 0, count))
                {
                    error = diskFullMessage;
                    return false;
                }
            }

            written.push_back ({ h, e, offset });
            offset += n;
            d = e;
        }

        SampleStorePtr store;
        if (! written.empty() && (store = writer.finish()) == nullptr)
        {
            error = diskFullMessage;
            return false;
        }

        d = 0;
        for (const auto& edit : written)
        {
            auto before = current->slice (d, edit.start);
            pieces.insert (pieces.end(), before.begin(), before.end());
            pieces.push_back ({ store, edit.offset, edit.end - edit.start });
            d = edit.end;
        }
    }
    catch (const std::bad_alloc&)
    {
        error = outOfMemoryMessage;
        return false;
    }

    const auto d = written.empty() ? (juce::int64) 0 : written.back().end;
    auto rest = current->slice (d, length);
    pieces.insert (pieces.end(), rest.begin(), rest.end());

    // Same length as the current layout, so the removal ranges keep their meaning.
    const auto levelled = makeLayout (std::move (pieces), getNumChannels());

    std::vector<SampleRange> removed;
    auto cut = cutRanges (*levelled, removals, removed);
    finishRemoval (undoName.isNotEmpty() ? undoName : "Auto Edit", std::move (cut), removed);
    return true;
}
