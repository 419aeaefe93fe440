#pragma once

#include "asr_worker/Words.h"

#include <cstdint>
#include <string>
#include <vector>

namespace asr
{
/** One presenter or caller turn from the turns file, in seconds. */
struct Turn
{
    double start = 0.0;
    double end = 0.0;
    char who = '?';
};

/** One stretch of the recording that is transcribed at once. Samples are
    counted from the first sample of the recording; the end is exclusive. */
struct Chunk
{
    int startSample = 0;
    int endSample = 0;
    char who = 0; // 0 when no turns were given, else the turn's who

    bool operator== (const Chunk& other) const
    {
        return startSample == other.startSample && endSample == other.endSample && who == other.who;
    }
};

/** Cuts samples into chunks of at most 38 s, each cut made at the quietest
    50 ms window between 22 s and 38 s after the chunk's start. The chunks
    cover [0, count) and carry who 0. */
std::vector<Chunk> splitIntoChunks (const float* samples, int count, int rate);
std::vector<Chunk> splitIntoChunks (const int16_t* samples, int count, int rate); // values / 32768

/** The chunks of the given turns: each turn padded by up to 0.15 s into the
    gaps beside it, skipped when shorter than 0.1 s, and cut like a recording
    of its own. */
std::vector<Chunk> chunksForTurns (const std::vector<Turn>& turns, const std::vector<float>& samples, int rate);
std::vector<Chunk> chunksForTurns (const std::vector<Turn>& turns, const std::vector<int16_t>& samples, int rate);

/** Reads start, end and who triples until one fails to parse; turns whose
    end is not after their start are left out. A file that cannot be opened
    gives no turns. */
std::vector<Turn> readTurnsFile (const std::string& path);

/** Reads time and word pairs until one fails to parse. A file that cannot be
    opened gives no words. */
std::vector<ExtraWord> readExtraWordsFile (const std::string& path);
} // namespace asr
