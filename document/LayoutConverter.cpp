/*
 * Renders a layout into a new sample store in blocks of up to 65536 samples, on one of two paths.
 * With matching rates a block goes straight from Layout::read() to the writer; otherwise it is
 * appended to the resampler, and flushResamplerToWriter() passes on what has come out so far.
 * After the loop the resampler is processed a last time, and only then does finish() give the
 * store. Failures leave result null and a text in error.
 */
#include "document/LayoutConverter.h"

#include "dsp/SincResampler.h"
#include "document/StoreWriter.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace
{
constexpr int blockSize = 65536;
const char* const diskFullText = "Could not write to the temp folder (disk full?)";
const char* const cancelledText = "Cancelled";
const char* const outOfMemoryText = "There is not enough memory to process this range";
} // namespace

bool ratesMatch (double a, double b) noexcept
{
    return std::abs (a - b) < 0.5;
}

bool convertLayoutToStore (const Layout& source, const LayoutConversion& conversion,
                           SampleStorePtr& result, juce::String& error,
                           const std::function<bool (float)>& progress)
{
    result = nullptr;
    error.clear();

    const int channels = juce::jlimit (1, 2, conversion.channels);
    const auto fromRate = conversion.fromRate, toRate = conversion.toRate;
    const auto length = source.totalLength;
    // A rate of zero or below also switches conversion off, and the samples then go through
    // unchanged.
    const bool convert = ! ratesMatch (fromRate, toRate) && fromRate > 0.0 && toRate > 0.0;

    // The writer lives inside this block, so it is destroyed, and its files with it, before the
    // handler below runs.
    try
    {
        // The writer deletes its files unless finish() succeeds, so every
        // early return below leaves nothing behind.
        StoreWriter writer (channels);
        std::unique_ptr<SincResampler> resampler;
        std::vector<std::vector<float>> pending;

        if (convert)
            resampler = std::make_unique<SincResampler> (fromRate, toRate, channels);

        std::vector<float> block[2];
        // A layout of 1000 samples needs only 1000 floats per channel; the lower limit of 1 covers
        // an empty layout.
        for (auto& b : block)
            b.resize ((size_t) std::min<juce::int64> (blockSize, std::max<juce::int64> (length, 1)));

        for (juce::int64 done = 0; done < length;)
        {
            const int n = (int) std::min<juce::int64> (blockSize, length - done);

            for (int c = 0; c < channels; ++c)
                source.read (c, done, n, block[c].data());

            // For mono both entries point to the first block, because the second is never filled.
            const float* data[2] = { block[0].data(), block[channels > 1 ? 1 : 0].data() };
            bool written = true;

            if (resampler != nullptr)
            {
                resampler->append (data, n);
                resampler->process (false, 0, pending);
                written = flushResamplerToWriter (pending, channels, writer);
            }
            else
            {
                written = writer.append (data, n);
            }

            if (! written)
            {
                error = diskFullText;
                return false;
            }

            done += n;

            // The fraction reaches 1.0 on the last block, before the resampler's end and finish(),
            // and a cancel still counts then.
            if (progress && ! progress ((float) ((double) done / (double) length)))
            {
                error = cancelledText;
                return false;
            }
        }

        if (resampler != nullptr)
        {
            // The final call gets the output length of the whole source, which the calls inside
            // the loop could not settle block by block.
            resampler->process (true, SincResampler::importLength (length, fromRate, toRate), pending);

            if (! flushResamplerToWriter (pending, channels, writer))
            {
                error = diskFullText;
                return false;
            }
        }

        result = writer.finish();
    }
    catch (const std::bad_alloc&)
    {
        error = outOfMemoryText;
        return false;
    }

    // finish() reports failure by a null store, which is turned into the same error as a failed
    // append.
    if (result == nullptr)
    {
        error = diskFullText;
        return false;
    }

    return true;
}
