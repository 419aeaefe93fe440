/*
 * Changes the length, pitch or sample rate of audio by combining a WSOLA stretch with a sinc
 * resampler. A pitch shift first stretches by pitch times the length factor, then resamples from
 * pitch x rate to rate, which raises the pitch and takes the extra length away again. One form of
 * stretchAndPitch works on whole buffers, the other pulls from a reader and pushes to a sink. The
 * whole-buffer functions report failures through error and return an empty buffer.
 */
#include "fx/TimeStretch.h"
#include "fx/FxMath.h"
#include "fx/WsolaStretcher.h"
#include "dsp/SincResampler.h"

#include <cmath>
#include <new>

namespace fx
{
namespace
{
// AudioBuffer counts its samples in an int, so this is the longest channel it can describe.
constexpr juce::int64 maxChannelLength = 2147483647;

/** What the converters may allocate: half the machine's memory, at least 1 GiB. */
double memoryBudgetBytes()
{
    // The cast comes first so that the multiplication runs in double; in int the byte count would
    // overflow.
    const auto physical = (double) juce::SystemStats::getMemorySizeInMegabytes() * 1024.0 * 1024.0;
    return std::max (1024.0 * 1024.0 * 1024.0, physical / 2.0);
}

/** Refuses a length (as a real number, before any conversion to an integer)
    that a buffer cannot hold, or work that would need too much memory. */
bool checkSize (double samplesPerChannel, int channels, double extraFloats, juce::String& error)
{
    if (samplesPerChannel > (double) maxChannelLength)
    {
        error = "The result would be " + juce::String (samplesPerChannel, 0)
              + " samples long; at most 2,147,483,647 samples per channel can be made.";
        return false;
    }

    // Two channels of 10,000,000 samples come to 80,000,000 bytes. The sum stays in double, so a
    // huge request is compared with the budget instead of wrapping round.
    const auto bytes = (std::max (0.0, samplesPerChannel) * std::max (1, channels) + extraFloats) * sizeof (float);

    if (bytes > memoryBudgetBytes())
    {
        error = "The result would need " + juce::File::descriptionOfSizeInBytes ((juce::int64) bytes)
              + " of memory, more than this computer can spare ("
              + juce::File::descriptionOfSizeInBytes ((juce::int64) memoryBudgetBytes()) + ").";
        return false;
    }

    return true;
}

const char* outOfMemoryText = "There is not enough memory for the result.";

/** The resampling step of the pitch shift and of resample(), on a buffer
    whose rates are known to differ and to be above 0. */
juce::AudioBuffer<float> convertRate (const juce::AudioBuffer<float>& input, double sourceRate,
                                      double destinationRate, juce::String& error)
{
    const juce::int64 n = input.getNumSamples();
    const auto channels = std::max (1, input.getNumChannels());
    // Taking off 1e-9 keeps rounding noise from adding a sample: 44100.0000000001 should give
    // 44100, not 44101. A true fraction still rounds up.
    const auto wanted = std::ceil ((double) n * destinationRate / sourceRate - 1e-9);

    if (! checkSize (wanted, channels, 0.0, error))
        return {};

    // Converting to an integer is only sound after checkSize has bounded the value.
    const auto outLength = (juce::int64) wanted;

    try
    {
        juce::AudioBuffer<float> output (input.getNumChannels(), (int) outLength);
        // If the converter delivers fewer than outLength samples, the rest of the buffer is
        // silence.
        output.clear();

        if (input.getNumChannels() == 0 || outLength <= 0)
            return output;

        // The input goes in blocks, so the converter's history stays short;
        // its output does not depend on how the input is cut.
        constexpr int blockLength = 65536;
        SincResampler resampler (sourceRate, destinationRate, channels);
        std::vector<std::vector<float>> pending;
        std::vector<const float*> pointers ((size_t) channels);
        juce::int64 written = 0;

        auto collect = [&]
        {
            const auto available = (juce::int64) pending[0].size();
            // Samples beyond outLength are dropped: the copy stops at the room left, and the clear
            // below discards the surplus.
            const auto take = (int) std::min (available, outLength - written);

            for (int ch = 0; ch < channels; ++ch)
            {
                juce::FloatVectorOperations::copy (output.getWritePointer (ch) + written, pending[(size_t) ch].data(), take);
                pending[(size_t) ch].clear();
            }

            written += take;
        };

        for (juce::int64 start = 0; start < n; start += blockLength)
        {
            const auto count = (int) std::min<juce::int64> (blockLength, n - start);

            for (int ch = 0; ch < channels; ++ch)
                pointers[(size_t) ch] = input.getReadPointer (ch) + start;

            resampler.append (pointers.data(), count);
            resampler.process (false, 0, pending);
            collect();
        }

        // The closing call comes after all input has been appended and passes the total output
        // length. What it yields still has to be collected, or the end of the signal would be
        // missing.
        resampler.process (true, outLength, pending);
        collect();
        return output;
    }
    catch (const std::bad_alloc&)
    {
        error = outOfMemoryText;
        return {};
    }
}
} // namespace

//==============================================================================
juce::AudioBuffer<float> wsolaStretch (const juce::AudioBuffer<float>& input, double sampleRate, double ratio,
                                       const std::function<bool (float)>& progress, juce::String& error)
{
    error.clear();

    const juce::int64 n = input.getNumSamples();
    const auto channels = input.getNumChannels();
    const auto wanted = std::round ((double) n * finiteOr (ratio));

    // The estimate is checked before anything is allocated, and counts as at least one sample even
    // for an empty input or a ratio of 0.
    if (! checkSize (std::max (1.0, wanted), channels, 0.0, error))
        return {};

    try
    {
        // The reader refers to input instead of copying it, which holds because the stretcher does
        // not outlive this call. It does no range check of its own, so the stretcher must ask only
        // for positions inside the input.
        WsolaStretcher stretcher (channels, sampleRate, ratio, n, [&input] (int ch, juce::int64 start, int count, float* destination)
        {
            juce::FloatVectorOperations::copy (destination, input.getReadPointer (ch) + start, count);
        });

        const auto outLength = stretcher.getOutputLength();
        juce::AudioBuffer<float> output (channels, (int) outLength);
        std::vector<float*> out ((size_t) channels);

        for (juce::int64 done = 0; done < outLength;)
        {
            // A read may return fewer samples than asked for, so the write pointers are worked out
            // again from done each time.
            for (int ch = 0; ch < channels; ++ch)
                out[(size_t) ch] = output.getWritePointer (ch) + done;

            const auto count = stretcher.read (out.data(), (int) std::min<juce::int64> (65536, outLength - done), progress);
            // A cancel returns an empty buffer with error still empty, which tells it apart from a
            // failure.
            if (count < 0)
                return {};
            if (count == 0)
                break;
            done += count;
        }

        return output;
    }
    catch (const std::bad_alloc&)
    {
        error = outOfMemoryText;
        return {};
    }
}

juce::AudioBuffer<float> stretchAndPitch (const juce::AudioBuffer<float>& input, double sampleRate, double factor,
                                          double semitones, const std::function<bool (float)>& progress,
                                          juce::String& error)
{
    error.clear();

    // With the shift held to two octaves either way, pitch also lies between 0.25 and 4, so the
    // stretch ratio stays between 1/16 and 16.
    const auto lengthFactor = clampFinite (factor, 0.25, 4.0);
    const auto shift = clampFinite (semitones, -24.0, 24.0);
    const auto pitch = std::pow (2.0, shift / 12.0);
    const auto rate = finiteOr (sampleRate);

    juce::AudioBuffer<float> stretched;

    // The two changes can cancel out: 12 semitones up at factor 0.5 gives a ratio of 1, so the
    // audio is only copied here and the resampling below does all the work.
    if (std::abs (pitch * lengthFactor - 1.0) >= 0.0001)
    {
        stretched = wsolaStretch (input, rate, pitch * lengthFactor, progress, error);
    }
    else
    {
        try
        {
            stretched = input;
        }
        catch (const std::bad_alloc&)
        {
            error = outOfMemoryText;
            return {};
        }
    }

    // An empty result from a failed or cancelled stretch leaves here too, with error as
    // wsolaStretch set it.
    if (stretched.getNumSamples() == 0 || std::abs (pitch - 1.0) < 0.0001)
        return stretched;

    // Played back at the original rate, audio resampled from pitch x rate is
    // shorter by the pitch ratio and higher by it.
    if (! (rate > 0.0) || std::abs (pitch * rate - rate) < 0.5)
        return stretched;

    // For 12 semitones at factor 1 and 48000 Hz, the stretch doubles the length and this step
    // converts from 96000 to 48000 Hz, which halves it again an octave higher.
    return convertRate (stretched, pitch * rate, rate, error);
}

// Produces the result piece by piece, so neither the input nor the output has to fit in memory. It
// returns false when progress or the sink answers false; the sink has by then received the pieces
// before that. Nothing is caught here, so a std::bad_alloc reaches the caller.
bool stretchAndPitch (int numChannels, juce::int64 length, double sampleRate, double factor, double semitones,
                      const WsolaStretcher::Reader& reader,
                      const std::function<bool (const float* const* data, int count)>& sink,
                      const std::function<bool (float)>& progress)
{
    constexpr int piece = 65536;
    const auto lengthFactor = clampFinite (factor, 0.25, 4.0);
    const auto shift = clampFinite (semitones, -24.0, 24.0);
    const auto pitch = std::pow (2.0, shift / 12.0);
    const auto rate = finiteOr (sampleRate);
    const auto channels = std::max (0, numChannels);

    // The same stages, on the same conditions, as the whole-buffer form.
    const bool stretching = std::abs (pitch * lengthFactor - 1.0) >= 0.0001;
    // This is the reverse of the whole-buffer form's two early returns, so a changed limit has to
    // change in both. A shift of 0.002 semitones moves 48000 Hz by about 5.5 Hz and is resampled;
    // at 4000 Hz it moves by about 0.46 Hz and is not.
    const bool resampling = std::abs (pitch - 1.0) >= 0.0001 && rate > 0.0 && std::abs (pitch * rate - rate) >= 0.5;

    std::unique_ptr<WsolaStretcher> stretcher;
    if (stretching)
        stretcher = std::make_unique<WsolaStretcher> (channels, rate, pitch * lengthFactor, length, reader);

    const auto stretchedLength = stretcher != nullptr ? stretcher->getOutputLength() : length;
    juce::AudioBuffer<float> block (std::max (1, channels), piece);
    auto* const* blockData = block.getArrayOfWritePointers();
    juce::int64 copied = 0;

    // The next piece of the stretched signal into the block: its length, 0 at the end, -1 on a cancel.
    auto nextPiece = [&]() -> int
    {
        // The stretcher gets the progress callback itself; the plain copy below has to report its
        // own.
        if (stretcher != nullptr)
            return stretcher->read (blockData, piece, progress);

        const auto count = (int) std::min<juce::int64> (piece, length - copied);
        for (int ch = 0; ch < channels && count > 0; ++ch)
            reader (ch, copied, count, blockData[ch]);
        // Counting the piece before reporting lets the last report reach exactly 1.
        copied += count;
        if (count > 0 && progress != nullptr && ! progress ((float) ((double) copied / (double) length)))
            return -1;
        return count;
    };

    if (! resampling)
    {
        for (;;)
        {
            const auto count = nextPiece();
            if (count < 0)
                return false;
            if (count == 0)
                return true;
            // The sink is given the shared block, which the next piece overwrites, so it has to
            // use or copy the samples before it returns.
            if (! sink (blockData, count))
                return false;
        }
    }

    // Played back at the original rate, audio resampled from pitch x rate is
    // shorter by the pitch ratio and higher by it.
    const auto sourceRate = pitch * rate;
    // The same formula as in convertRate, so both forms agree on the length: 96000 stretched
    // samples at a pitch of 2 give 48000.
    const auto outLength = (juce::int64) std::ceil ((double) stretchedLength * rate / sourceRate - 1e-9);
    SincResampler resampler (sourceRate, rate, std::max (1, channels));
    std::vector<std::vector<float>> pending;
    std::vector<const float*> pendingData;
    juce::int64 written = 0;

    auto collect = [&]
    {
        const auto take = (int) std::min ((juce::int64) pending[0].size(), outLength - written);
        // The pointers are gathered anew each time, because a vector that has grown may have moved
        // its samples.
        pendingData.clear();
        for (auto& samples : pending)
            pendingData.push_back (samples.data());

        // The converter may have nothing ready yet, or outLength may already be reached. The sink
        // is not called then, and the empty round counts as a success.
        const bool stored = take <= 0 || sink (pendingData.data(), take);
        for (auto& samples : pending)
            samples.clear();
        written += std::max (0, take);
        return stored;
    };

    for (;;)
    {
        const auto count = nextPiece();
        if (count < 0)
            return false;
        if (count == 0)
            break;

        resampler.append (blockData, count);
        resampler.process (false, 0, pending);
        if (! collect())
            return false;
    }

    // Only this last call gets the total length, which was not needed while input was still
    // coming. The sink's answer to the final samples becomes the result of the whole run.
    resampler.process (true, outLength, pending);
    return collect();
}

juce::AudioBuffer<float> resample (const juce::AudioBuffer<float>& input, double sourceRate,
                                   double destinationRate, juce::String& error)
{
    error.clear();

    const auto source = finiteOr (sourceRate);
    const auto destination = finiteOr (destinationRate);

    // Rates less than 0.5 Hz apart count as equal, so 44100 to 44100.3 returns a plain copy. This
    // comes before the check for valid rates, so an empty input is never an error, whatever its
    // rates.
    if (std::abs (source - destination) < 0.5 || input.getNumSamples() == 0)
    {
        try
        {
            return input;
        }
        catch (const std::bad_alloc&)
        {
            error = outOfMemoryText;
            return {};
        }
    }

    // Zero and negative rates end here, and so do non-finite ones, which finiteOr has replaced.
    // convertRate divides by the source rate and relies on both being above 0.
    if (! (source > 0.0) || ! (destination > 0.0))
    {
        error = "Can't resample between " + juce::String (source) + " Hz and " + juce::String (destination) + " Hz.";
        return {};
    }

    return convertRate (input, source, destination, error);
}

} // namespace fx
