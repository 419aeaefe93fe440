/*
 * Judges a microphone from two recordings, one of the quiet room and one of a read line.
 * analyseMicCheck() picks the loudest channel, filters it and reduces it to short-frame powers and
 * averaged spectra. The room level comes first, because the speech mask, the noise margin and the
 * echo measure depend on it. The row functions then turn the numbers into advice with a rating
 * from 0 (fine) to 2 (fix it), and the highest rating decides the verdict.
 */
#include "recording/MicCheckAnalysis.h"
#include "platform/ResidentFft.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
constexpr int fftOrder = 13;
constexpr int fftSize = 1 << fftOrder;          // 8192
constexpr int spectrumBins = fftSize / 2 + 1;   // 4097

const char* const gainKnob = "the gain knob on the mic or interface, or the input volume in the computer's sound settings";
const char* const noiseAdvice = "Turn off what you can (fans, heaters, the TV), close the window and door, and keep the mic "
                                "away from the computer. Getting closer to the mic helps too: your voice gets louder, "
                                "the room doesn't.";
const char* const echoAdvice = "Get closer to the mic: about a hand's width (10 to 15 cm) suits most. Record somewhere with "
                               "soft things in it (curtains, a sofa, a bed, or in front of a wardrobe full of clothes): "
                               "bare walls and hard floors echo.";

/** A one-channel copy of a channel of a buffer. */
juce::AudioBuffer<float> copyChannel (const juce::AudioBuffer<float>& source, int channel, int samples)
{
    juce::AudioBuffer<float> out (1, samples);
    out.copyFrom (0, 0, source, channel, 0, samples);
    return out;
}

/** Runs a second-order filter over the whole of a one-channel buffer from a cleared state. */
void filter (juce::AudioBuffer<float>& buffer, const juce::IIRCoefficients& coefficients)
{
    juce::IIRFilter f;
    f.setCoefficients (coefficients);
    f.reset();
    f.processSamples (buffer.getWritePointer (0), buffer.getNumSamples());
}

juce::AudioBuffer<float> filtered (const juce::AudioBuffer<float>& source, const juce::IIRCoefficients& coefficients)
{
    juce::AudioBuffer<float> out (source);
    filter (out, coefficients);
    return out;
}

std::vector<double> decibelsOf (const std::vector<double>& powers)
{
    std::vector<double> levels;
    levels.reserve (powers.size());
    for (auto p : powers)
        levels.push_back (toDecibels (p));
    return levels;
}

// Rounds for the text only; the ratings compare the full value, so a peak of -17.6 dB prints as
// -18 yet isn't rated as below -18.
juce::String dB (double value)        { return juce::String (juce::roundToInt (value)); }

/** Up to six significant digits and no trailing zeros: 4, 5.5125, 7. */
juce::String shortNumber (double value)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%.6g", value);
    return text;
}

MicCheckRow row (const char* name, int rating, const juce::String& text, const juce::String& advice = {})
{
    return { name, rating, text, advice };
}

//==============================================================================
MicCheckRow levelRow (double peakDb, int clips)
{
    const auto p = dB (peakDb);
    const juce::String g (gainKnob);
    // The order matters: clipping wins over any peak level, and -30 must be tested before -18, or
    // a peak of -35 dB would come out as only a little quiet.
    if (clips >= 1)
        return row ("Level", 2, "Too loud: it's clipping (distorting) " + juce::String (clips) + (clips == 1 ? " time." : " times."),
                    "Turn the gain down (" + g + ") until your loudest words peak around -6 dB. Distortion can't be fixed afterwards.");
    if (peakDb > -2.0)
        return row ("Level", 1, "Very loud: peaks at " + p + " dB, close to distorting.",
                    "Turn the gain down a little, so a laugh or a shout doesn't distort. Aim for peaks around -6 dB.");
    if (peakDb < -30.0)
        return row ("Level", 2, "Too quiet: peaks at only " + p + " dB.",
                    "Turn the gain up (" + g + "), and get closer to the mic. Aim for peaks around -6 dB.");
    if (peakDb < -18.0)
        return row ("Level", 1, "A little quiet: peaks at " + p + " dB.",
                    "Turn the gain up a bit, or get a little closer. Aim for peaks around -6 dB.");
    return row ("Level", 0, "Peaks at " + p + " dB: a good level.");
}

MicCheckRow backgroundRow (double roomDb, double speechDb, double peakDb)
{
    const auto r = dB (roomDb);
    const auto s = dB (speechDb - roomDb);
    // A voice that is too quiet says nothing about the margin it will have.
    const double margin = peakDb < -18.0 ? 100.0 : speechDb - roomDb;

    // Either a loud room or a thin margin is enough. A room at -50 dB with speech at -20 dB has a
    // margin of 30 dB and gets rating 1. With a peak below -18 dB the margin counts as 100, so
    // only the room's level decides.
    if (roomDb > -45.0 || margin < 25.0)
        return row ("Background noise", 2, "Noisy: the room is at " + r + " dB, your voice only " + s + " dB above it.", noiseAdvice);
    if (roomDb > -55.0 || margin < 35.0)
        return row ("Background noise", 1, "Some background noise: the room is at " + r + " dB, your voice " + s + " dB above it.",
                    noiseAdvice);
    if (peakDb < -18.0)
        return row ("Background noise", 0, "The room is quiet (" + r + " dB). Check again once the level is right.");
    return row ("Background noise", 0, "Quiet: the room is at " + r + " dB, your voice " + s + " dB above it.");
}

/** Rates the mains hum found in the room's spectrum. */
MicCheckRow humRow (const std::vector<double>& noiseSpectrum, double rate, double& humDb)
{
    const auto hum = findMainsHum (noiseSpectrum, rate);
    const auto bestRms = hum.rms, bestProminence = hum.prominenceDb;
    const auto bestFrequency = hum.frequency;

    humDb = bestRms > 0.0 ? 20.0 * std::log10 (bestRms) : -200.0;
    // The line has to stand clear of its surroundings and also be loud enough to matter: a clear
    // hum at -60 dB gets rating 1, one at -50 dB rating 2.
    if (bestProminence >= 12.0 && humDb > -70.0)
        return row ("Hum", humDb > -55.0 ? 2 : 1,
                    "Mains hum at " + juce::String (bestFrequency) + " Hz (" + dB (humDb) + " dB).",
                    "Usually a laptop charger, or the mic cable lying next to a power lead. Try running the laptop on its "
                    "battery, another USB port, or moving the cables apart.");
    return row ("Hum", 0, "No mains hum.");
}

/** The time the voice takes to fall by 20 dB after loud syllables, from 5 ms frames. */
MicCheckRow echoRow (const juce::AudioBuffer<float>& v150, int readingSamples, double rate, double roomDb,
                     double& decaySeconds)
{
    const auto env = decibelsOf (frameEnergies (v150.getReadPointer (0), readingSamples, rate, 0.005));
    // Both gates follow this recording: a syllable has to be within 15 dB of the loud frames, and
    // a fall is followed no closer than 3 dB to the room, where noise would hide the decay.
    const double loudGate = percentile (env, 0.95) - 15.0;
    const double floorGate = roomDb + 3.0;
    const int size = (int) env.size();
    constexpr int span = 60;   // 300 ms

    std::vector<double> decays;
    if (size > span)
    {
        int i = 0;
        while (i + span < size)
        {
            // A decay starts at a frame that is louder than the whole 300 ms after it and at least
            // 20 dB louder than the last frame of that span.
            const double top = env[(size_t) i];
            bool starts = top >= loudGate && env[(size_t) (i + span)] <= top - 20.0;
            for (int j = i + 1; starts && j <= i + span; ++j)
                starts = top > env[(size_t) j];
            // Only the part of the fall above the floor gate can be measured. A top at -20 dB over
            // a room at -39 dB leaves 16 dB; less than 12 dB is skipped.
            const double usable = std::min (top - floorGate, 20.0);
            if (! starts || usable < 12.0)
            {
                ++i;
                continue;
            }

            // The last frame of the span is known to be 20 dB down, so it serves as the answer
            // when no earlier frame has fallen far enough.
            int k = i + span;
            for (int j = i + 1; j < i + span; ++j)
                if (env[(size_t) j] <= top - usable)
                {
                    k = j;
                    break;
                }
            // Scaled to a 20 dB fall: 16 dB lost in 24 frames is 0.12 s, and times 20 / 16 that
            // gives 0.15 s.
            decays.push_back ((k - i) * 0.005 * 20.0 / usable);
            i += span + 1;
        }
    }

    // A single decay could be chance. Rating 0 keeps an unmeasured echo from affecting the
    // verdict, and decaySeconds keeps the value it came in with.
    if (decays.size() < 2)
        return row ("Room echo", 0, "Not enough pauses to tell: read the line with a breath at the commas.");

    decaySeconds = percentile (decays, 0.5);
    if (decaySeconds > 0.2)
        return row ("Room echo", 2, "Echoey: your voice hangs on in the room.", echoAdvice);
    if (decaySeconds > 0.165)
        return row ("Room echo", 1, "A little roomy.", echoAdvice);
    return row ("Room echo", 0, "Dry and close.");
}

/** Loud 20 ms frames whose power is mostly below 100 Hz; each run of them is one pop. */
int countPops (const juce::AudioBuffer<float>& v20, const juce::AudioBuffer<float>& vLow, int readingSamples, double rate)
{
    const auto full = frameEnergies (v20.getReadPointer (0), readingSamples, rate, 0.02);
    const auto low = frameEnergies (vLow.getReadPointer (0), readingSamples, rate, 0.02);
    const auto fullLevels = decibelsOf (full);
    const double popGate = percentile (fullLevels, 0.95) - 10.0;

    int pops = 0;
    bool previous = false;
    for (size_t i = 0; i < full.size(); ++i)
    {
        // Both powers cover the same frame, so their ratio is the share of low frequencies in it.
        // A pop lasting three frames, 60 ms, counts once, because only its first frame follows one
        // that isn't a pop.
        const bool pop = fullLevels[i] >= popGate && low[i] >= 0.6 * full[i];
        if (pop && ! previous)
            ++pops;
        previous = pop;
    }
    return pops;
}

MicCheckRow popsRow (int pops, double boomDb)
{
    if (pops >= 2)
        return row ("Pops", 1, juce::String (pops) + " pops on P and B sounds.",
                    "The mic is catching your breath. Move it a little to the side of your mouth, so you talk past it, "
                    "or use a pop filter or foam windshield.");
    if (boomDb > 6.0)
        return row ("Pops", 1, "Very bass-heavy: you may be too close.", "Back off to about a hand's width (10 to 15 cm).");
    return row ("Pops", 0, "No pops.");
}

MicCheckRow qualityRow (const std::vector<double>& speech, const std::vector<double>& noise, double rate, double& topDb)
{
    // Stays under half the sample rate, the highest frequency a recording can hold: 7200 Hz at a
    // rate of 16 kHz, 12000 Hz at 48 kHz.
    const double topHigh = std::min (0.45 * rate, 12000.0);
    const double speechTop = bandMean (speech, rate, 7000.0, topHigh);
    const double noiseTop = bandMean (noise, rate, 7000.0, topHigh);
    const double voiceBand = bandMean (speech, rate, 300.0, 3000.0);

    // topDb is the voice's top end relative to its middle, with the room's share taken out. Below
    // a rate of 16 kHz it isn't measured and gets -200; without a speech spectrum it gets 0.
    if (rate < 16000.0)
        topDb = -200.0;
    else if (speech.empty())
        topDb = 0.0;
    else
        topDb = toDecibels (std::max (speechTop - noiseTop, 0.0)) - toDecibels (voiceBand);

    // The room hides the top band when it makes up over half of the power there and isn't far
    // below the voice. With the voice band at -20 dB, the speech top at -58 and the noise top at
    // -60, the noise is 63 % of the power and 40 dB under the voice, so the band is masked.
    const bool masked = rate >= 16000.0 && noiseTop > 0.5 * speechTop
                        && toDecibels (noiseTop) - toDecibels (voiceBand) > -55.0;

    // Tested before the limits on topDb, because a masked top end can read as missing, and the mic
    // would be blamed for the room's noise.
    if (rate >= 16000.0 && (speech.empty() || masked))
        return row ("Mic quality", 0, "Couldn't tell over the background noise: check again somewhere quieter.");
    if (rate < 16000.0 || topDb < -55.0)
        return row ("Mic quality", 2, "Telephone quality: nothing above " + shortNumber (rate < 16000.0 ? rate / 2000.0 : 7.0) + " kHz.",
                    "Sounds like a Bluetooth headset (they drop to phone quality while the mic is on) or a cheap headset. "
                    "A wired USB mic sounds far better, and even wired earbuds beat Bluetooth.");
    if (topDb < -48.0)
        return row ("Mic quality", 1, "A little dull or muffled.",
                    "Point the mic at your mouth (some talk into the side, not the end), and don't cover it with a hand or a scarf.");
    return row ("Mic quality", 0, "Full range.");
}

MicCheckRow stereoRow (const float rms[2], int loudest, const juce::StringArray& channelNames)
{
    const double larger = std::max (rms[0], rms[1]), smaller = std::min (rms[0], rms[1]);
    // The tiny terms keep a silent channel from dividing by zero. RMS levels of 0.1 and 0.01
    // differ by 20 dB, rating 1; 0.1 and 0.001 differ by 40 dB, rating 2.
    const double difference = 20.0 * std::log10 ((larger + 1e-12) / (smaller + 1e-12));
    if (difference < 15.0)
        return row ("Stereo", 0, "Both sides.");

    // StringArray gives an empty string for an index it doesn't have, so a missing name falls back
    // to one like "In 2".
    auto name = channelNames[loudest];
    if (name.isEmpty())
        name = "In " + juce::String (loudest + 1);
    return row ("Stereo", difference >= 30.0 ? 2 : 1,
                "Your voice is only on the " + juce::String (loudest == 0 ? "left" : "right") + ".",
                "A mic is one channel: choose the single input (" + name
                    + ") above and as the record input, so you're in the middle and not on one side.");
}
} // namespace

//==============================================================================
juce::String micCheckReadingLine()
{
    return "\"Good morning, and welcome to the breakfast show. Coming up before the news: the best birthday "
           "pictures you've sent us, and a big prize to be won.\"";
}

std::vector<double> frameEnergies (const float* samples, int count, double sampleRate, double frameSeconds)
{
    // 10 ms at 48 kHz is 480 samples. Only whole frames count, so 1000 samples give 2 powers and
    // the last 40 are left out.
    const int length = std::max (1, (int) (sampleRate * frameSeconds));
    std::vector<double> powers;
    if (samples == nullptr || count < length)
        return powers;

    powers.reserve ((size_t) (count / length));
    for (int start = 0; start + length <= count; start += length)
    {
        double sum = 0.0;
        for (int i = start; i < start + length; ++i)
            sum += (double) samples[i] * (double) samples[i];
        powers.push_back (sum / length);
    }
    return powers;
}

double toDecibels (double power)
{
    // Takes a power, hence 10 and not 20. The added term keeps silence finite, at -200 dB.
    return 10.0 * std::log10 (power + 1e-20);
}

// Sorts its own copy and picks one of the values, without interpolating. The index is cut to a
// whole number: for 5 values and 0.95, 4 * 0.95 = 3.8 becomes 3, the second highest. An empty list
// gives 0, the same as a real value of 0.
double percentile (std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    const auto last = (double) (values.size() - 1);
    const auto index = juce::jlimit (0.0, last, std::trunc (last * fraction));
    return values[(size_t) index];
}

// Averages the power of windowed frames that overlap by half, so 12288 samples give 2 frames.
// frameFilter gets a frame's first sample index and may refuse the frame. The result is empty when
// no frame fits or none is accepted; bandMean() and measureHumLine() accept that.
std::vector<double> powerSpectrum (const float* samples, int count, const std::function<bool (int)>& frameFilter)
{
    if (samples == nullptr || count < fftSize)
        return {};

    std::vector<float> window ((size_t) fftSize);
    for (int i = 0; i < fftSize; ++i)
        window[(size_t) i] = 0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float) i / (float) fftSize);

    platform::ResidentFft fft (fftOrder);
    std::vector<float> buffer ((size_t) fftSize * 2);
    std::vector<double> sum ((size_t) spectrumBins, 0.0);
    int frames = 0;

    for (int start = 0; start + fftSize <= count; start += fftSize / 2)
    {
        if (frameFilter && ! frameFilter (start))
            continue;

        std::fill (buffer.begin(), buffer.end(), 0.0f);
        juce::FloatVectorOperations::multiply (buffer.data(), samples + start, window.data(), fftSize);
        fft.performFrequencyOnlyForwardTransform (buffer.data());
        for (int k = 0; k < spectrumBins; ++k)
            sum[(size_t) k] += (double) buffer[(size_t) k] * (double) buffer[(size_t) k];
        ++frames;
    }

    if (frames == 0)
        return {};
    for (auto& bin : sum)
        bin /= frames;
    return sum;
}

double bandMean (const std::vector<double>& spectrum, double sampleRate, double lowHz, double highHz)
{
    if (spectrum.empty() || sampleRate <= 0.0)
        return 0.0;

    const int last = (int) spectrum.size() - 1;
    // Rounds inward, so only bins inside the band count: 80 to 200 Hz at 48 kHz is 13.65 to 34.13,
    // so bins 14 to 34. Bin 0, the constant offset, is left out, and a band narrower than a bin
    // still uses one.
    auto a = (int) std::ceil (lowHz * fftSize / sampleRate);
    a = a < 1 ? 1 : std::min (a, last);
    auto b = (int) std::floor (highHz * fftSize / sampleRate);
    b = b < a ? a : std::min (b, last);

    double sum = 0.0;
    for (int k = a; k <= b; ++k)
        sum += spectrum[(size_t) k];
    return sum / (b - a + 1);
}

HumLine measureHumLine (const std::vector<double>& spectrum, double sampleRate, double frequency)
{
    if (spectrum.empty() || frequency >= sampleRate / 2.0 - 30.0)
        return {};

    const int size = (int) spectrum.size();
    const double binHz = sampleRate / fftSize;
    const auto inside = [size] (int k) { return k > 0 && k < size; };
    auto power = [&spectrum] (int k) { return spectrum[(size_t) k]; };

    // At 48 kHz a bin is 5.86 Hz wide, so 50 Hz lands at 8.53 and the search covers bins 8 to 10.
    // A line seldom falls exactly on a bin, so the strongest of them is taken.
    const auto centre = (int) std::lround (frequency / binHz);
    const auto halfWidth = (int) std::ceil (2.0 / binHz);
    int best = juce::jlimit (0, size - 1, centre);
    for (int k = centre - halfWidth; k <= centre + halfWidth; ++k)
        if (inside (k) && power (k) > power (best))
            best = k;

    // The floor is the median of the bins 8 to 25 Hz away, far enough to miss the line itself and
    // near enough to share its background. At 48 kHz those are 2 to 4 bins away on either side.
    const auto reach = (int) (25.0 / binHz);
    std::vector<double> neighbours;
    for (int k = best - reach; k <= best + reach; ++k)
        if (inside (k) && std::abs (k - best) * binHz >= 8.0)
            neighbours.push_back (power (k));
    const double floor = percentile (neighbours, 0.5);

    // Adds the peak bin and its two neighbours, where a Hann window puts most of a sine's power,
    // each less the floor so that the background isn't counted as hum.
    double excess = 0.0;
    for (int k = best - 1; k <= best + 1; ++k)
        if (inside (k))
            excess += std::max (power (k) - floor, 0.0);

    // A Hann window spreads a sine's power over 1.5 bins and scales its
    // amplitude by half the frame length: back to full-scale RMS.
    HumLine line;
    line.rms = std::sqrt (excess / 1.5) * 4.0 / fftSize / std::sqrt (2.0);
    line.prominenceDb = toDecibels (power (best)) - toDecibels (floor);
    line.peakHz = best * binHz;
    return line;
}

MainsHum findMainsHum (const std::vector<double>& spectrum, double sampleRate)
{
    MainsHum best;
    for (int mains : { 50, 60 })
    {
        double sum = 0.0, highest = 0.0;
        for (int harmonic = 1; harmonic <= 3; ++harmonic)
        {
            const double hz = mains * harmonic, otherHz = (110 - mains) * harmonic;
            const auto line = measureHumLine (spectrum, sampleRate, hz);
            // A peak counts only for the mains frequency it lies nearer to. At 48 kHz a 60 Hz hum
            // peaks in bin 10, at 58.6 Hz; the search around 50 Hz reaches that bin too, but it is
            // 8.6 Hz off against 1.4 Hz, so it is refused there.
            if (line.prominenceDb >= 12.0 && std::abs (line.peakHz - hz) < std::abs (line.peakHz - otherHz))
            {
                sum += line.rms * line.rms;
                highest = std::max (highest, line.prominenceDb);
            }
        }
        // Strictly greater, so 50 Hz keeps a tie.
        if (sum > best.rms * best.rms)
            best = { mains, std::sqrt (sum), highest };
    }
    return best;
}

bool isSpeechFrame (const std::vector<bool>& speechMask, double sampleRate, int frameStart)
{
    // Looks up the 10 ms mask frame at the middle of the FFT frame, where the Hann window weighs
    // most. At 48 kHz a start of 4096 gives 8192 / 480 = 17.07, so mask frame 17.
    const auto index = (juce::int64) std::floor ((frameStart + fftSize / 2) / (0.01 * sampleRate));
    return index >= 0 && index < (juce::int64) speechMask.size() && speechMask[(size_t) index];
}

//==============================================================================
MicCheckResult analyseMicCheck (const juce::AudioBuffer<float>& room, const juce::AudioBuffer<float>& reading,
                                double rate, const juce::StringArray& channelNames)
{
    MicCheckResult result;

    // 1. Too little to analyse.
    const int readingSamples = reading.getNumSamples();
    if (rate < 8000.0 || reading.getNumChannels() == 0 || readingSamples < (int) rate)
    {
        result.worst = 2;
        result.verdict = "The check didn't record anything.";
        return result;
    }

    // 2. The loudest channel (the lower one on a tie).
    const int readingChannels = reading.getNumChannels();
    float rms[2] = { 0.0f, 0.0f };
    int loudest = 0;
    float loudestRms = -1.0f;
    for (int ch = 0; ch < readingChannels; ++ch)
    {
        const float level = reading.getRMSLevel (ch, 0, readingSamples);
        if (ch < 2)
            rms[ch] = level;
        if (level > loudestRms)
        {
            loudest = ch;
            loudestRms = level;
        }
    }

    // 3. The working signals.
    const int roomSamples = room.getNumChannels() > 0 ? room.getNumSamples() : 0;
    auto v20 = copyChannel (reading, loudest, readingSamples);
    filter (v20, juce::IIRCoefficients::makeHighPass (rate, 20.0));

    // Holds at least one silent sample, so the filters below have a buffer to work on when there
    // is no room recording.
    juce::AudioBuffer<float> r20 (1, std::max (roomSamples, 1));
    r20.clear();
    if (roomSamples > 0)
    {
        r20.copyFrom (0, 0, room, std::min (room.getNumChannels() - 1, loudest), 0, roomSamples);
        filter (r20, juce::IIRCoefficients::makeHighPass (rate, 20.0));
    }

    // The levels use signals above 150 Hz, so that hum and rumble don't pass for room noise or
    // voice. Hum, pops and boom lie in the low end and are measured on the 20 Hz versions.
    const auto highPass150 = juce::IIRCoefficients::makeHighPass (rate, 150.0);
    const auto v150 = filtered (v20, highPass150);
    const auto r150 = filtered (r20, highPass150);
    const auto vLow = filtered (v20, juce::IIRCoefficients::makeLowPass (rate, 100.0));

    // 4. Room level, speech level and the speech mask, on 10 ms frames.
    const auto roomPowers = frameEnergies (r150.getReadPointer (0), roomSamples, rate, 0.01);
    const auto speechPowers = frameEnergies (v150.getReadPointer (0), readingSamples, rate, 0.01);
    const auto speechLevels = decibelsOf (speechPowers);

    // The median of at least 50 frames, half a second, isn't moved by a single knock. With a
    // shorter room recording, the quiet end of the reading, such as the gaps between words, stands
    // for the room.
    result.roomDb = roomPowers.size() >= 50 ? toDecibels (percentile (roomPowers, 0.5))
                                            : percentile (speechLevels, 0.10);

    const double loud = percentile (speechLevels, 0.95);
    std::vector<bool> speechMask (speechPowers.size(), false);
    double speechSum = 0.0;
    int speechFrames = 0;
    // A speech frame has to pass both gates. With loud frames at -20 dB and the room at -50 dB
    // they are -45 and -38 dB, so -38 decides.
    for (size_t i = 0; i < speechPowers.size(); ++i)
        if (speechLevels[i] >= loud - 25.0 && speechLevels[i] >= result.roomDb + 12.0)
        {
            speechMask[i] = true;
            speechSum += speechPowers[i];
            ++speechFrames;
        }
    if (speechFrames > 0)
        result.speechDb = toDecibels (speechSum / speechFrames);
    // 100 frames of 10 ms make one second of speech in all, not necessarily in one piece.
    result.heard = speechFrames >= 100 && result.speechDb > -70.0;

    // 5. Peak and clipped runs over every channel of the raw reading.
    for (int ch = 0; ch < readingChannels; ++ch)
    {
        const auto* samples = reading.getReadPointer (ch);
        const auto range = juce::FloatVectorOperations::findMinAndMax (samples, readingSamples);
        const float peak = std::max (std::abs (range.getStart()), std::abs (range.getEnd()));
        const double level = peak > 0.0f ? std::max (-200.0f, 20.0f * std::log10 (peak)) : -200.0;
        result.peakDb = std::max (result.peakDb, level);

        int run = 0;
        for (int i = 0; i < readingSamples; ++i)
        {
            // Counts a run when it reaches 3 samples, so a longer one still counts once and a lone
            // full-scale sample doesn't count.
            run = std::abs (samples[i]) >= 0.998f ? run + 1 : 0;
            if (run == 3)
                ++result.clips;
        }
    }

    // 6. Nothing louder than the room.
    if (! result.heard)
    {
        result.rows.push_back (row ("Input", 2, "Nothing louder than the room came in.",
                                    "Check the input chosen above is your mic, that it's plugged in and switched on (some "
                                    "have a mute button or a light that goes red), and that Wavelot is allowed to use the "
                                    "microphone."));
        result.worst = 2;
        result.verdict = "Wavelot didn't hear you speak.";
        return result;
    }

    // 7, 8. Level and background noise.
    result.rows.push_back (levelRow (result.peakDb, result.clips));
    result.rows.push_back (backgroundRow (result.roomDb, result.speechDb, result.peakDb));

    // 9. Mains hum in the room.
    const auto noiseSpectrum = powerSpectrum (r20.getReadPointer (0), roomSamples);
    if (! roomPowers.empty())
        result.rows.push_back (humRow (noiseSpectrum, rate, result.humDb));

    // 10. Room echo.
    result.rows.push_back (echoRow (v150, readingSamples, rate, result.roomDb, result.decaySeconds));

    // 11, 12, 13. Pops and boom.
    result.pops = countPops (v20, vLow, readingSamples, rate);
    const auto speechSpectrum = powerSpectrum (v20.getReadPointer (0), readingSamples,
                                               [&speechMask, rate] (int start) { return isSpeechFrame (speechMask, rate, start); });
    // Mean times width gives a band's total: 120 Hz from 80 to 200, and 2700 Hz from 300 to 3000.
    // Equal totals give 0 dB, and the 6 dB limit in popsRow() means about four times as much power
    // in the bass as in the voice band.
    if (! speechSpectrum.empty())
        result.boomDb = toDecibels (bandMean (speechSpectrum, rate, 80.0, 200.0) * 120.0)
                        - toDecibels (bandMean (speechSpectrum, rate, 300.0, 3000.0) * 2700.0);
    result.rows.push_back (popsRow (result.pops, result.boomDb));

    // 14. Microphone bandwidth.
    result.rows.push_back (qualityRow (speechSpectrum, noiseSpectrum, rate, result.topDb));

    // 15. One-sided stereo.
    if (readingChannels == 2)
        result.rows.push_back (stereoRow (rms, loudest, channelNames));

    // 16. The verdict.
    for (const auto& r : result.rows)
        result.worst = std::max (result.worst, r.rating);
    // The highest rating alone picks the text, so one red row outweighs any number of good ones.
    result.verdict = result.worst == 2 ? "Fix the red ones before you record."
                   : result.worst == 1 ? "Good enough to record, but it could sound better."
                                       : "Sounds good. Go ahead and record.";
    return result;
}
