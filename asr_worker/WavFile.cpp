/*
 * Loads mono WAVE audio into memory and converts samples between 16-bit and float. Both
 * loadAudioFile overloads run one template, which walks the chunks until it meets the data and
 * lets the store overloads pick the conversion from the file's sample type to the caller's.
 * toFloats goes through the same store, so a stretch cut from 16-bit audio has the scale a float
 * load would give it.
 */
#include "asr_worker/WavFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>

namespace asr
{
namespace
{
// Shifting bytes together makes the result independent of the machine's byte order and of p's
// alignment: 80 3E 00 00 gives 0x3E80, which is 16000.
uint32_t readLE32 (const unsigned char* p)
{
    return uint32_t (p[0]) | (uint32_t (p[1]) << 8) | (uint32_t (p[2]) << 16) | (uint32_t (p[3]) << 24);
}

uint16_t readLE16 (const unsigned char* p)
{
    return static_cast<uint16_t> (p[0] | (p[1] << 8));
}

constexpr uint16_t formatPcm = 1;
constexpr uint16_t formatFloat = 3;
constexpr uint16_t formatExtensible = 0xFFFE;

// Dividing by a power of two is exact here, so toPcm16 gets the same integer back; 32767 lands
// just under 1.
void store (float& to, int16_t value) { to = static_cast<float> (value) / 32768.0f; }
void store (float& to, float value) { to = value; }
void store (int16_t& to, int16_t value) { to = value; }
void store (int16_t& to, float value) { to = toPcm16 (value); }

template <typename Sample>
bool loadSamples (const std::string& path, std::vector<Sample>& samples, int& sampleRate)
{
    std::ifstream in (path, std::ios::binary);
    if (! in)
        return false;

    unsigned char header[12];
    if (! in.read (reinterpret_cast<char*> (header), sizeof (header))
        || std::memcmp (header, "RIFF", 4) != 0 || std::memcmp (header + 8, "WAVE", 4) != 0)
        return false;

    bool haveFormat = false;
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;

    for (;;)
    {
        unsigned char chunkHeader[8];
        if (! in.read (reinterpret_cast<char*> (chunkHeader), sizeof (chunkHeader)))
            return false; // no data chunk
        const uint32_t size = readLE32 (chunkHeader + 4);

        if (std::memcmp (chunkHeader, "fmt ", 4) == 0)
        {
            // The fields read below reach to byte 16; the upper bound keeps a corrupt size from
            // asking for a huge buffer.
            if (size < 16 || size > 1024)
                return false;
            std::vector<unsigned char> fmt (size);
            if (! in.read (reinterpret_cast<char*> (fmt.data()), size))
                return false;
            // An odd-sized chunk is followed by a pad byte that its size does not count;
            // unskipped, it would be taken for the start of the next chunk header.
            if ((size & 1) != 0)
                in.ignore (1);
            format = readLE16 (fmt.data());
            channels = readLE16 (fmt.data() + 2);
            rate = readLE32 (fmt.data() + 4);
            bits = readLE16 (fmt.data() + 14);
            if (format == formatExtensible)
            {
                if (size < 40)
                    return false;
                format = readLE16 (fmt.data() + 24); // the sub-format GUID starts with the tag
            }
            haveFormat = true;
        }
        else if (std::memcmp (chunkHeader, "data", 4) == 0)
        {
            // Samples cannot be interpreted before the format is known, so a data chunk ahead of
            // "fmt " is refused.
            if (! haveFormat || channels != 1 || rate == 0
                || rate > static_cast<uint32_t> (std::numeric_limits<int>::max()))
                return false;
            const bool isPcm16 = format == formatPcm && bits == 16;
            const bool isFloat32 = format == formatFloat && bits == 32;
            if (! isPcm16 && ! isFloat32)
                return false;

            // A data size larger than the file (a recorder that never went
            // back to write it) means "up to the end of the file".
            const auto here = in.tellg();
            in.seekg (0, std::ios::end);
            const auto available = static_cast<uint64_t> (in.tellg() - here);
            in.seekg (here);
            const size_t bytesPerSample = bits / 8;
            // Whole samples only: 7 bytes of 16-bit audio give 3 samples. An empty data chunk
            // loads as no samples and still returns true.
            uint64_t count = std::min<uint64_t> (size, available) / bytesPerSample;
            if (count > static_cast<uint64_t> (std::numeric_limits<int>::max()))
                return false;

            // Read a block at a time: an hour's file is never held twice.
            samples.resize (static_cast<size_t> (count));
            std::vector<unsigned char> raw (65536 * bytesPerSample);
            for (size_t done = 0; done < samples.size();)
            {
                // 70000 samples take two passes, of 65536 and 4464.
                const auto n = std::min (samples.size() - done, static_cast<size_t> (65536));
                // samples already has its full size here, so after a false return its contents
                // must not be used.
                if (! in.read (reinterpret_cast<char*> (raw.data()), static_cast<std::streamsize> (n * bytesPerSample)))
                    return false;
                for (size_t i = 0; i < n; ++i)
                {
                    if (isPcm16)
                    {
                        store (samples[done + i], static_cast<int16_t> (readLE16 (raw.data() + 2 * i)));
                    }
                    else
                    {
                        const uint32_t bitsValue = readLE32 (raw.data() + 4 * i);
                        float value = 0.0f;
                        // Copying the bits is the defined way to view them as a float; a pointer
                        // cast would break the aliasing rules.
                        std::memcpy (&value, &bitsValue, sizeof (float));
                        store (samples[done + i], value);
                    }
                }
                done += n;
            }
            sampleRate = static_cast<int> (rate);
            return true;
        }
        else
        {
            // Widened before the pad is added, so a size near the 32-bit limit does not wrap; a
            // size of 5 skips 6 bytes.
            in.seekg (static_cast<std::streamoff> (size) + (size & 1), std::ios::cur);
            if (! in)
                return false;
        }
    }
}
} // namespace

bool loadAudioFile (const std::string& path, std::vector<float>& samples, int& sampleRate)
{
    return loadSamples (path, samples, sampleRate);
}

bool loadAudioFile (const std::string& path, std::vector<int16_t>& samples, int& sampleRate)
{
    return loadSamples (path, samples, sampleRate);
}

int16_t toPcm16 (float value)
{
    const float scaled = value * 32768.0f;
    // Tested first because lrint has no defined result for such values; an infinity also gives 0,
    // not full scale.
    if (! std::isfinite (scaled))
        return 0;
    // 1.0 scales to 32768, one more than fits, and becomes 32767.
    return static_cast<int16_t> (std::clamp (std::lrint (scaled), -32768L, 32767L));
}

std::vector<float> toFloats (const std::vector<int16_t>& samples, long first, long last)
{
    const auto total = static_cast<long> (samples.size());
    // last is clamped from first upwards, so a reversed range comes out empty rather than
    // negative. With 10 samples, [8, 15) gives two and [12, 5) none.
    first = std::clamp (first, 0L, total);
    last = std::clamp (last, first, total);
    std::vector<float> out (static_cast<size_t> (last - first));
    for (size_t i = 0; i < out.size(); ++i)
        store (out[i], samples[static_cast<size_t> (first) + i]);
    return out;
}
} // namespace asr
