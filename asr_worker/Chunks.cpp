/*
 * Turns a recording into sample ranges short enough to transcribe, and reads turn and word lists
 * from text files. Without turns the whole recording goes to split; with them turnChunks pads each
 * turn, runs split on its samples and shifts the results back to recording positions. Templates
 * let float and 16-bit samples share this code, with valueOf bringing both to one scale.
 */
#include "asr_worker/Chunks.h"

#include <algorithm>
#include <fstream>

namespace asr
{
namespace
{
double valueOf (float sample) { return static_cast<double> (sample); }
double valueOf (int16_t sample) { return static_cast<double> (sample) / 32768.0; }

template <typename Sample>
std::vector<Chunk> split (const Sample* samples, int count, int rate)
{
    // At 16000 Hz the limit is 608000 samples, with windows of 800 and steps of 400, so
    // neighbouring windows overlap by half.
    const int maxLength = 38 * rate;
    const int window = rate / 20;
    const int step = window / 2;

    std::vector<Chunk> chunks;
    int start = 0;
    while (count - start > maxLength)
    {
        // Stays at 30 s if no window compares below the starting best, as when NaN samples make
        // every energy NaN.
        int cut = start + 30 * rate;
        double best = 1e30;
        for (int p = start + 22 * rate; p + window < start + maxLength; p += step)
        {
            double energy = 0.0;
            for (int i = p; i < p + window; ++i)
            {
                const auto value = valueOf (samples[i]);
                energy += value * value;
            }
            // Strictly less, so the earliest of equally quiet windows wins: in pure silence at
            // 16000 Hz the first chunk ends at 352000 + 400 = 352400.
            if (energy < best)
            {
                best = energy;
                cut = p + step;
            }
        }
        chunks.push_back ({ start, cut, 0 });
        start = cut;
    }
    // The rest, at most 38 s; a count of 0 gives one empty chunk.
    chunks.push_back ({ start, count, 0 });
    return chunks;
}

/** seconds x rate as a sample index inside [low, high]. The product is
    clamped as a double first, so huge or broken times never overflow. */
int sampleAt (double seconds, int rate, int low, int high)
{
    const double position = seconds * rate;
    if (! (position > low)) // also catches NaN
        return low;
    if (position >= high)
        return high;
    return static_cast<int> (position);
}

template <typename Sample>
std::vector<Chunk> turnChunks (const std::vector<Turn>& turns, const std::vector<Sample>& samples, int rate)
{
    const int count = static_cast<int> (samples.size());
    const double length = static_cast<double> (count) / rate;
    std::vector<Chunk> chunks;

    for (size_t i = 0; i < turns.size(); ++i)
    {
        const auto& turn = turns[i];
        // Overlapping turns give a negative gap, which the padding takes as 0. Each side gets at
        // most half the gap, so neighbouring pads do not cross: a 0.2 s gap gives 0.1 s to either
        // side, a 1 s gap 0.15 s.
        const double gapBefore = i == 0 ? 0.0 : turn.start - turns[i - 1].end;
        const double gapAfter = (i + 1 < turns.size() ? turns[i + 1].start : length) - turn.end;
        const double padBefore = std::min (std::max (gapBefore, 0.0) / 2.0, 0.15);
        const double padAfter = std::min (std::max (gapAfter, 0.0) / 2.0, 0.15);

        const int startSample = sampleAt (turn.start - padBefore, rate, 0, count);
        // With startSample as the lower bound the length cannot be negative.
        const int endSample = sampleAt (turn.end + padAfter, rate, startSample, count);
        if (endSample - startSample < rate / 10)
            continue;

        for (const auto& piece : split (samples.data() + startSample, endSample - startSample, rate))
            chunks.push_back ({ piece.startSample + startSample, piece.endSample + startSample, turn.who });
    }
    return chunks;
}
} // namespace

std::vector<Chunk> splitIntoChunks (const float* samples, int count, int rate) { return split (samples, count, rate); }
std::vector<Chunk> splitIntoChunks (const int16_t* samples, int count, int rate) { return split (samples, count, rate); }

std::vector<Chunk> chunksForTurns (const std::vector<Turn>& turns, const std::vector<float>& samples, int rate)
{
    return turnChunks (turns, samples, rate);
}

std::vector<Chunk> chunksForTurns (const std::vector<Turn>& turns, const std::vector<int16_t>& samples, int rate)
{
    return turnChunks (turns, samples, rate);
}

std::vector<Turn> readTurnsFile (const std::string& path)
{
    std::vector<Turn> turns;
    if (path.empty())
        return turns;
    std::ifstream in (path);
    double start = 0.0, end = 0.0;
    std::string who;
    // Just the first character of who is kept, so "caller" becomes 'c'.
    while (in >> start >> end >> who)
        if (end > start)
            turns.push_back ({ start, end, who.empty() ? '?' : who[0] });
    return turns;
}

std::vector<ExtraWord> readExtraWordsFile (const std::string& path)
{
    std::vector<ExtraWord> words;
    if (path.empty())
        return words;
    std::ifstream in (path);
    double time = 0.0;
    std::string word;
    // Words end at white space: after "1.5 uh huh" the next time fails on "huh" and reading stops.
    while (in >> time >> word)
        words.push_back ({ time, word });
    return words;
}
} // namespace asr
