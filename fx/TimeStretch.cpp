#include "fx/TimeStretch.h"
#include "fx/FxMath.h"
#include "dsp/SincResampler.h"

#include <cmath>
#include <new>

#if defined(__x86_64__) || defined(__i386__)
 #include <immintrin.h>
 #define WAVELOT_X86_KERNELS 1
#else
 #define WAVELOT_X86_KERNELS 0
#endif

namespace fx
{
namespace
{
constexpr juce::int64 maxChannelLength = 2147483647;

// Rates beyond this only come from damaged values; they would make the
// frame sizes absurd.
constexpr double maxSampleRate = 10.0e6;

/** What the converters may allocate: half the machine's memory, at least 1 GiB. */
double memoryBudgetBytes()
{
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

//==============================================================================
// The WSOLA search scores every second offset of a window around the nominal
// position against a template; 8 candidates (offsets 0, 2, ..., 14 from
// `region`) are scored in one pass so that each template load serves eight
// multiply-adds. scores[m] = sum over j < length of tmpl[j] x region[2m + j].
using ScoreEightFn = void (*) (const float* tmpl, const float* region, int length, float* scores);

#if ! WAVELOT_X86_KERNELS
void scoreEightPlain (const float* tmpl, const float* region, int length, float* scores)
{
    for (int m = 0; m < 8; ++m)
    {
        float sum = 0.0f;

        for (int j = 0; j < length; ++j)
            sum += tmpl[j] * region[2 * m + j];

        scores[m] = sum;
    }
}
#else
__attribute__ ((target ("avx2,fma"))) inline float sumOf (__m256 v)
{
    const auto quad = _mm_add_ps (_mm256_castps256_ps128 (v), _mm256_extractf128_ps (v, 1));
    const auto pair = _mm_add_ps (quad, _mm_movehl_ps (quad, quad));
    return _mm_cvtss_f32 (_mm_add_ss (pair, _mm_shuffle_ps (pair, pair, 1)));
}

__attribute__ ((target ("avx2,fma"))) void scoreEightAvx2 (const float* tmpl, const float* region, int length,
                                                          float* scores)
{
    __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, a3 = a0, a4 = a0, a5 = a0, a6 = a0, a7 = a0;
    int j = 0;

    for (; j + 8 <= length; j += 8)
    {
        const auto t = _mm256_loadu_ps (tmpl + j);
        const auto* g = region + j;
        a0 = _mm256_fmadd_ps (_mm256_loadu_ps (g + 0), t, a0);
        a1 = _mm256_fmadd_ps (_mm256_loadu_ps (g + 2), t, a1);
        a2 = _mm256_fmadd_ps (_mm256_loadu_ps (g + 4), t, a2);
        a3 = _mm256_fmadd_ps (_mm256_loadu_ps (g + 6), t, a3);
        a4 = _mm256_fmadd_ps (_mm256_loadu_ps (g + 8), t, a4);
        a5 = _mm256_fmadd_ps (_mm256_loadu_ps (g + 10), t, a5);
        a6 = _mm256_fmadd_ps (_mm256_loadu_ps (g + 12), t, a6);
        a7 = _mm256_fmadd_ps (_mm256_loadu_ps (g + 14), t, a7);
    }

    scores[0] = sumOf (a0); scores[1] = sumOf (a1); scores[2] = sumOf (a2); scores[3] = sumOf (a3);
    scores[4] = sumOf (a4); scores[5] = sumOf (a5); scores[6] = sumOf (a6); scores[7] = sumOf (a7);

    for (; j < length; ++j)
        for (int m = 0; m < 8; ++m)
            scores[m] += tmpl[j] * region[2 * m + j];
}

inline float sumOf (__m128 v)
{
    const auto pair = _mm_add_ps (v, _mm_movehl_ps (v, v));
    return _mm_cvtss_f32 (_mm_add_ss (pair, _mm_shuffle_ps (pair, pair, 1)));
}

void scoreEightSse (const float* tmpl, const float* region, int length, float* scores)
{
    __m128 a0 = _mm_setzero_ps(), a1 = a0, a2 = a0, a3 = a0, a4 = a0, a5 = a0, a6 = a0, a7 = a0;
    int j = 0;

    for (; j + 4 <= length; j += 4)
    {
        const auto t = _mm_loadu_ps (tmpl + j);
        const auto* g = region + j;
        a0 = _mm_add_ps (a0, _mm_mul_ps (_mm_loadu_ps (g + 0), t));
        a1 = _mm_add_ps (a1, _mm_mul_ps (_mm_loadu_ps (g + 2), t));
        a2 = _mm_add_ps (a2, _mm_mul_ps (_mm_loadu_ps (g + 4), t));
        a3 = _mm_add_ps (a3, _mm_mul_ps (_mm_loadu_ps (g + 6), t));
        a4 = _mm_add_ps (a4, _mm_mul_ps (_mm_loadu_ps (g + 8), t));
        a5 = _mm_add_ps (a5, _mm_mul_ps (_mm_loadu_ps (g + 10), t));
        a6 = _mm_add_ps (a6, _mm_mul_ps (_mm_loadu_ps (g + 12), t));
        a7 = _mm_add_ps (a7, _mm_mul_ps (_mm_loadu_ps (g + 14), t));
    }

    scores[0] = sumOf (a0); scores[1] = sumOf (a1); scores[2] = sumOf (a2); scores[3] = sumOf (a3);
    scores[4] = sumOf (a4); scores[5] = sumOf (a5); scores[6] = sumOf (a6); scores[7] = sumOf (a7);

    for (; j < length; ++j)
        for (int m = 0; m < 8; ++m)
            scores[m] += tmpl[j] * region[2 * m + j];
}
#endif

ScoreEightFn pickScoreEight()
{
   #if WAVELOT_X86_KERNELS
    __builtin_cpu_init();

    if (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"))
        return scoreEightAvx2;

    return scoreEightSse;
   #else
    return scoreEightPlain;
   #endif
}

/** The mono guide (the plain sum of all channels) at [start, start + count),
    0 outside the input. */
void readGuide (const juce::AudioBuffer<float>& input, juce::int64 start, int count, float* destination)
{
    juce::FloatVectorOperations::clear (destination, count);
    const juce::int64 n = input.getNumSamples();
    const auto from = std::max<juce::int64> (start, 0);
    const auto to = std::min<juce::int64> (start + count, n);

    if (from >= to)
        return;

    for (int ch = 0; ch < input.getNumChannels(); ++ch)
        juce::FloatVectorOperations::add (destination + (from - start), input.getReadPointer (ch) + from,
                                          (int) (to - from));
}

inline juce::int64 roundHalfAway (double value)
{
    return (juce::int64) std::round (value);
}

/** The resampling step of the pitch shift and of resample(), on a buffer
    whose rates are known to differ and to be above 0. */
juce::AudioBuffer<float> convertRate (const juce::AudioBuffer<float>& input, double sourceRate,
                                      double destinationRate, juce::String& error)
{
    const juce::int64 n = input.getNumSamples();
    const auto channels = std::max (1, input.getNumChannels());
    const auto wanted = std::ceil ((double) n * destinationRate / sourceRate - 1e-9);

    if (! checkSize (wanted, channels, 0.0, error))
        return {};

    const auto outLength = (juce::int64) wanted;

    try
    {
        juce::AudioBuffer<float> output (input.getNumChannels(), (int) outLength);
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

    if (! checkSize (std::max (1.0, wanted), channels, 0.0, error))
        return {};

    const auto outLength = (juce::int64) wanted;

    try
    {
        if (n < 2 || outLength < 1 || channels < 1)
        {
            juce::AudioBuffer<float> silent (channels, (int) std::max<juce::int64> (1, outLength));
            silent.clear();
            return silent;
        }

        const auto speed = finiteOr (ratio);
        const auto rate = std::clamp (finiteOr (sampleRate), 0.0, maxSampleRate);
        const auto frame = std::max (256, (int) (0.04 * rate)) & ~1;
        const auto hop = frame / 2;
        const auto radius = (int) (0.012 * rate);
        const auto candidates = radius + 1; // offsets -radius, -radius + 2, ..., radius

        std::vector<float> window ((size_t) frame);

        for (int i = 0; i < frame; ++i)
            window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / frame));

        // Scratch for one frame's search: the template, and the guide under
        // every candidate, rounded up to whole blocks of eight candidates
        // (the scores past the last candidate are ignored).
        const auto blocks = (candidates + 7) / 8;
        std::vector<float> tmpl ((size_t) frame);
        std::vector<float> region ((size_t) (2 * 8 * blocks + frame));
        std::vector<float> scores ((size_t) (8 * blocks));
        static const ScoreEightFn scoreEight = pickScoreEight();

        juce::AudioBuffer<float> output (channels, (int) outLength);
        output.clear();
        auto* const* out = output.getArrayOfWritePointers();

        juce::int64 previous = 0;

        for (juce::int64 k = 0; k * hop < outLength; ++k)
        {
            const auto outStart = k * hop;
            const auto nominal = roundHalfAway ((double) outStart / speed);
            auto position = nominal;

            if (k == 0)
            {
                position = 0;
            }
            else
            {
                // What would naturally follow the previous frame is the template.
                readGuide (input, previous + hop, frame, tmpl.data());
                const auto first = nominal - radius;
                readGuide (input, first, (int) region.size(), region.data());

                for (int b = 0; b < blocks; ++b)
                    scoreEight (tmpl.data(), region.data() + 16 * b, frame, scores.data() + 8 * b);

                bool found = false;
                float best = 0.0f;

                for (int m = 0; m < candidates; ++m)
                {
                    const auto candidate = first + 2 * m;

                    if (candidate < 0)
                        continue;

                    if (! found || scores[(size_t) m] > best)
                    {
                        best = scores[(size_t) m];
                        position = candidate;
                        found = true;
                    }
                }
            }

            position = std::clamp<juce::int64> (position, 0, n - 1);
            previous = position;

            const auto count = (int) std::min<juce::int64> ({ (juce::int64) frame, n - position, outLength - outStart });
            // The first frame is not faded in: the start of the audio stays as it was.
            const auto unweighted = k == 0 ? std::min (count, hop) : 0;

            for (int ch = 0; ch < channels; ++ch)
            {
                const auto* in = input.getReadPointer (ch) + position;
                auto* dest = out[ch] + outStart;

                if (unweighted > 0)
                    juce::FloatVectorOperations::add (dest, in, unweighted);

                if (count > unweighted)
                    juce::FloatVectorOperations::addWithMultiply (dest + unweighted, in + unweighted,
                                                                  window.data() + unweighted, count - unweighted);
            }

            if (progress != nullptr && k % 64 == 0)
                if (! progress ((float) ((double) outStart / (double) outLength)))
                    return {};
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

    const auto lengthFactor = clampFinite (factor, 0.25, 4.0);
    const auto shift = clampFinite (semitones, -24.0, 24.0);
    const auto pitch = std::pow (2.0, shift / 12.0);
    const auto rate = finiteOr (sampleRate);

    juce::AudioBuffer<float> stretched;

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

    if (stretched.getNumSamples() == 0 || std::abs (pitch - 1.0) < 0.0001)
        return stretched;

    // Played back at the original rate, audio resampled from pitch x rate is
    // shorter by the pitch ratio and higher by it.
    if (! (rate > 0.0) || std::abs (pitch * rate - rate) < 0.5)
        return stretched;

    return convertRate (stretched, pitch * rate, rate, error);
}

juce::AudioBuffer<float> resample (const juce::AudioBuffer<float>& input, double sourceRate,
                                   double destinationRate, juce::String& error)
{
    error.clear();

    const auto source = finiteOr (sourceRate);
    const auto destination = finiteOr (destinationRate);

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

    if (! (source > 0.0) || ! (destination > 0.0))
    {
        error = "Can't resample between " + juce::String (source) + " Hz and " + juce::String (destination) + " Hz.";
        return {};
    }

    return convertRate (input, source, destination, error);
}

} // namespace fx
