#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace asr
{
/** Reads a mono RIFF WAVE file of 16-bit PCM or 32-bit float samples into
    floats (16-bit values scaled to -1..1). The chunks are walked in order, so
    chunks before "fmt " (such as JUNK) and after it are passed over. Any other
    layout, channel count or sample type is refused: false. */
bool loadAudioFile (const std::string& path, std::vector<float>& samples, int& sampleRate);

/** The same read into 16-bit values, half the memory of floats: 16-bit
    files exactly, float files as toPcm16 gives them. */
bool loadAudioFile (const std::string& path, std::vector<int16_t>& samples, int& sampleRate);

/** A sample of -1..1 as the 16-bit value a recogniser that takes 16-bit
    audio is given: scaled by 32768, rounded to the nearest, clamped; 0 for
    a value that is not a number. */
int16_t toPcm16 (float value);

/** Samples [first, last) of 16-bit audio as the floats the recognisers take,
    scaled as loadAudioFile scales them; the range is kept inside the audio. */
std::vector<float> toFloats (const std::vector<int16_t>& samples, long first, long last);
} // namespace asr
