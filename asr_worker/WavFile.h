#pragma once

#include <string>
#include <vector>

namespace asr
{
/** Reads a mono RIFF WAVE file of 16-bit PCM or 32-bit float samples into
    floats (16-bit values scaled to -1..1). The chunks are walked in order, so
    chunks before "fmt " (such as JUNK) and after it are passed over. Any other
    layout, channel count or sample type is refused: false. */
bool loadAudioFile (const std::string& path, std::vector<float>& samples, int& sampleRate);
} // namespace asr
