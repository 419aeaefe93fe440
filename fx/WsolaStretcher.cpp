#include "fx/WsolaStretcher.h"
#include "fx/FxMath.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <limits>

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
// Rates beyond this only come from damaged values; they would make the
// frame sizes absurd.
constexpr double maxSampleRate = 10.0e6;

// The input is read, and dropped behind the frames, in pieces of this size.
constexpr int inputPiece = 65536;

// What a candidate at the edge of the search loses against one at the nominal place, on a
// likeness scale of -1 to 1.
constexpr double distancePenalty = 0.2;

//==============================================================================
// The WSOLA search scores every offset of a window around the nominal
// position against a template; 8 candidates (offsets 0, 1, ..., 7 from
// `region`) are scored in one pass so that each template load serves eight
// multiply-adds. scores[m] = sum over j < length of tmpl[j] x region[m + j].
using ScoreEightFn = void (*) (const float* tmpl, const float* region, int length, float* scores);

#if ! WAVELOT_X86_KERNELS
void scoreEightPlain (const float* tmpl, const float* region, int length, float* scores)
{
    for (int m = 0; m < 8; ++m)
    {
        float sum = 0.0f;

        for (int j = 0; j < length; ++j)
            sum += tmpl[j] * region[m + j];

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
        a1 = _mm256_fmadd_ps (_mm256_loadu_ps (g + 1), t, a1);
        a2 = _mm256_fmadd_ps (_mm256_loadu_ps (g + 2), t, a2);
        a3 = _mm256_fmadd_ps (_mm256_loadu_ps (g + 3), t, a3);
        a4 = _mm256_fmadd_ps (_mm256_loadu_ps (g + 4), t, a4);
        a5 = _mm256_fmadd_ps (_mm256_loadu_ps (g + 5), t, a5);
        a6 = _mm256_fmadd_ps (_mm256_loadu_ps (g + 6), t, a6);
        a7 = _mm256_fmadd_ps (_mm256_loadu_ps (g + 7), t, a7);
    }

    scores[0] = sumOf (a0); scores[1] = sumOf (a1); scores[2] = sumOf (a2); scores[3] = sumOf (a3);
    scores[4] = sumOf (a4); scores[5] = sumOf (a5); scores[6] = sumOf (a6); scores[7] = sumOf (a7);

    for (; j < length; ++j)
        for (int m = 0; m < 8; ++m)
            scores[m] += tmpl[j] * region[m + j];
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
        a1 = _mm_add_ps (a1, _mm_mul_ps (_mm_loadu_ps (g + 1), t));
        a2 = _mm_add_ps (a2, _mm_mul_ps (_mm_loadu_ps (g + 2), t));
        a3 = _mm_add_ps (a3, _mm_mul_ps (_mm_loadu_ps (g + 3), t));
        a4 = _mm_add_ps (a4, _mm_mul_ps (_mm_loadu_ps (g + 4), t));
        a5 = _mm_add_ps (a5, _mm_mul_ps (_mm_loadu_ps (g + 5), t));
        a6 = _mm_add_ps (a6, _mm_mul_ps (_mm_loadu_ps (g + 6), t));
        a7 = _mm_add_ps (a7, _mm_mul_ps (_mm_loadu_ps (g + 7), t));
    }

    scores[0] = sumOf (a0); scores[1] = sumOf (a1); scores[2] = sumOf (a2); scores[3] = sumOf (a3);
    scores[4] = sumOf (a4); scores[5] = sumOf (a5); scores[6] = sumOf (a6); scores[7] = sumOf (a7);

    for (; j < length; ++j)
        for (int m = 0; m < 8; ++m)
            scores[m] += tmpl[j] * region[m + j];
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

inline juce::int64 roundHalfAway (double value)
{
    return (juce::int64) std::round (value);
}
} // namespace

WsolaStretcher::WsolaStretcher (int numChannels, double sampleRate, double ratio, juce::int64 inputLength, Reader r)
    : channels (std::max (0, numChannels)), length (inputLength),
      outLength ((juce::int64) std::round ((double) inputLength * finiteOr (ratio))), reader (std::move (r)),
      input ((size_t) channels), output ((size_t) channels)
{
    if (length < 2 || outLength < 1 || channels < 1)
    {
        silent = true;
        outLength = std::max<juce::int64> (1, outLength);
        return;
    }

    speed = finiteOr (ratio);
    const auto rate = std::clamp (finiteOr (sampleRate), 0.0, maxSampleRate);
    frame = std::max (256, (int) (0.04 * rate)) & ~1;
    overlap = frame / 4;
    hop = frame - overlap;
    radius = std::max (1, (int) (0.009 * rate));
    candidates = 2 * radius + 1; // offsets -radius, ..., radius

    // Each frame is copied whole except its ends, which cross-fade with its neighbours over
    // `overlap` samples: the fade-in and the fade-out add up to 1.
    fadeIn.resize ((size_t) overlap);

    for (int i = 0; i < overlap; ++i)
        fadeIn[(size_t) i] = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * (i + 0.5) / overlap));

    fadeOut.resize ((size_t) overlap);

    for (int i = 0; i < overlap; ++i)
        fadeOut[(size_t) i] = 1.0f - fadeIn[(size_t) i];

    // Scratch for one frame's search: the template, and the guide under
    // every candidate, rounded up to whole blocks of eight candidates (the
    // scores past the last candidate are ignored).
    blocks = (candidates + 7) / 8;
    tmpl.resize ((size_t) overlap);
    region.resize ((size_t) (8 * blocks + overlap));
    scores.resize ((size_t) (8 * blocks));
}

WsolaStretcher::~WsolaStretcher() = default;

void WsolaStretcher::loadInput (juce::int64 upTo)
{
    upTo = std::min (length, upTo);

    if (inputEnd >= upTo)
        return;

    const auto end = std::min (length, std::max (upTo, inputEnd + inputPiece));
    const auto count = (int) (end - inputEnd);
    const auto at = (size_t) (inputEnd - inputStart);

    for (int ch = 0; ch < channels; ++ch)
    {
        auto& samples = input[(size_t) ch];
        samples.resize (at + (size_t) count);
        reader (ch, inputEnd, count, samples.data() + at);
    }

    // The guide as a sum from zero, channel by channel.
    guide.resize (at + (size_t) count);
    juce::FloatVectorOperations::clear (guide.data() + at, count);

    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::add (guide.data() + at, input[(size_t) ch].data() + at, count);

    inputEnd = end;
}

void WsolaStretcher::dropInputBefore (juce::int64 position)
{
    const auto drop = std::min (position, inputEnd) - inputStart;

    if (drop < inputPiece)
        return;

    for (auto& samples : input)
        samples.erase (samples.begin(), samples.begin() + drop);

    guide.erase (guide.begin(), guide.begin() + drop);
    inputStart += drop;
}

void WsolaStretcher::readGuide (juce::int64 start, int count, float* destination) const
{
    juce::FloatVectorOperations::clear (destination, count);
    const auto from = std::max<juce::int64> (start, 0);
    const auto to = std::min<juce::int64> (start + count, length);

    if (from < to)
        juce::FloatVectorOperations::copy (destination + (from - start), guide.data() + (from - inputStart), (int) (to - from));
}

bool WsolaStretcher::runFrame (const std::function<bool (float)>& progress)
{
    static const ScoreEightFn scoreEight = pickScoreEight();
    const auto k = nextFrame;
    const auto outStart = k * hop;
    const auto nominal = roundHalfAway ((double) outStart / speed);
    auto position = nominal;

    if (k == 0)
    {
        position = 0;
        loadInput (frame);
    }
    else
    {
        // The template is what would naturally follow the previous frame under this frame's
        // fade-in: the previous frame's own fading-out end. A candidate scores the correlation
        // of its start with the template (-1 to 1, 0 where either is silent) less a penalty
        // that grows with the square of its distance from the nominal place, up to
        // `distancePenalty` at the edge of the search: a close likeness near the nominal place
        // beats a slightly closer one far from it, which would move the speech's timing. The
        // highest score wins, the earliest on ties.
        const auto first = nominal - radius;
        loadInput (std::max (previous + hop + overlap, first + (juce::int64) region.size()));
        readGuide (previous + hop, overlap, tmpl.data());
        readGuide (first, (int) region.size(), region.data());

        for (int b = 0; b < blocks; ++b)
            scoreEight (tmpl.data(), region.data() + 8 * b, overlap, scores.data() + 8 * b);

        double templateEnergy = 0.0, energy = 0.0;

        for (int j = 0; j < overlap; ++j)
        {
            templateEnergy += (double) tmpl[(size_t) j] * tmpl[(size_t) j];
            energy += (double) region[(size_t) j] * region[(size_t) j];
        }

        double best = -std::numeric_limits<double>::infinity();

        for (int m = 0; m < candidates; ++m)
        {
            if (m > 0)
            {
                const double leaving = region[(size_t) (m - 1)], entering = region[(size_t) (m - 1 + overlap)];
                energy = std::max (0.0, energy + entering * entering - leaving * leaving);
            }

            const auto candidate = first + m;

            if (candidate < 0)
                continue;

            const double product = energy * templateEnergy;
            const double likeness = product > 0.0 ? scores[(size_t) m] / std::sqrt (product) : 0.0;
            const double distance = (double) (m - radius) / radius;
            const double score = likeness - distancePenalty * distance * distance;

            if (score > best)
            {
                best = score;
                position = candidate;
            }
        }
    }

    position = std::clamp<juce::int64> (position, 0, length - 1);
    previous = position;
    loadInput (position + frame);

    const auto count = (int) std::min<juce::int64> ({ (juce::int64) frame, length - position, outLength - outStart });
    // The first frame is not faded in: the start of the audio stays as it was.
    const auto fadedIn = k == 0 ? 0 : std::min (count, overlap);
    const auto whole = std::min (count, hop);
    const auto at = (size_t) (outStart - outputStart);

    for (int ch = 0; ch < channels; ++ch)
    {
        auto& out = output[(size_t) ch];
        if (out.size() < at + (size_t) frame)
            out.resize (at + (size_t) frame, 0.0f);

        const auto* in = input[(size_t) ch].data() + (position - inputStart);
        auto* dest = out.data() + at;

        if (fadedIn > 0)
            juce::FloatVectorOperations::addWithMultiply (dest, in, fadeIn.data(), fadedIn);

        if (whole > fadedIn)
            juce::FloatVectorOperations::add (dest + fadedIn, in + fadedIn, whole - fadedIn);

        if (count > hop)
            juce::FloatVectorOperations::addWithMultiply (dest + hop, in + hop, fadeOut.data(), count - hop);
    }

    ++nextFrame;
    finishedEnd = std::min (outLength, nextFrame * hop);

    // The next frame reads from its template (after this frame's start) or its search region on.
    const auto nextNominal = roundHalfAway ((double) (nextFrame * hop) / speed);
    dropInputBefore (std::max<juce::int64> (0, std::min ({ previous + hop, nextNominal - radius, length - 1 })));

    if (progress != nullptr && k % 64 == 0)
        if (! progress ((float) ((double) outStart / (double) outLength)))
            return false;

    return true;
}

int WsolaStretcher::read (float* const* out, int most, const std::function<bool (float)>& progress)
{
    if (silent)
    {
        const auto count = (int) std::min<juce::int64> (most, outLength - readEnd);
        for (int ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::clear (out[ch], count);
        readEnd += count;
        return count;
    }

    while (finishedEnd - readEnd < most && finishedEnd < outLength)
        if (! runFrame (progress))
            return -1;

    const auto count = (int) std::min<juce::int64> (most, finishedEnd - readEnd);
    const auto at = (size_t) (readEnd - outputStart);

    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::copy (out[ch], output[(size_t) ch].data() + at, count);

    readEnd += count;

    // What has been handed out goes, a piece at a time.
    if (const auto done = readEnd - outputStart; done >= inputPiece)
    {
        for (auto& samples : output)
            samples.erase (samples.begin(), samples.begin() + done);

        outputStart = readEnd;
    }

    return count;
}
} // namespace fx
