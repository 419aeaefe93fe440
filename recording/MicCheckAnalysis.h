#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <vector>

/** One finding of the Mic Check: a label, a rating (0 good, 1 could be
    better, 2 needs fixing), the finding and what to do about it (empty for
    every row rated 0). */
struct MicCheckRow
{
    juce::String name;
    int rating = 0;
    juce::String text;
    juce::String advice;
};

/** What the Mic Check found in one room capture and one reading. Levels are
    in dB (-200 for "nothing measured"), the decay in seconds. */
struct MicCheckResult
{
    bool heard = false;             // enough speech was found
    std::vector<MicCheckRow> rows;
    int worst = 0;                  // highest rating; 2 when nothing could be analysed
    juce::String verdict;
    double peakDb = -200.0;         // highest sample peak of the reading
    double speechDb = -200.0;       // mean power of the reading's speech frames
    double roomDb = -200.0;         // level of the room
    double humDb = -200.0;          // RMS level of the mains hum in the room
    double decaySeconds = 0.0;      // median decay of the voice after loud syllables
    double topDb = -200.0;          // the speech's top band against its voice band
    double boomDb = -200.0;         // bass band against voice band
    int clips = 0;                  // clipped runs
    int pops = 0;
};

/** Measures a room capture (the user keeping quiet) and a reading (the user
    reading micCheckReadingLine aloud), both at the same rate, and rates the
    level, background noise, mains hum, room echo, pops and boom, microphone
    bandwidth and stereo balance. channelNames name the reading's channels
    for the stereo advice. A pure function: never fails, any thread. */
MicCheckResult analyseMicCheck (const juce::AudioBuffer<float>& room, const juce::AudioBuffer<float>& reading,
                                double sampleRate, const juce::StringArray& channelNames);

/** The line the user reads aloud, with its straight double quotes. */
juce::String micCheckReadingLine();

//==============================================================================
// The measuring steps, each usable on its own.

/** The mean square of each whole frame of trunc(sampleRate * frameSeconds)
    samples (at least 1) from the first sample; a shorter tail is dropped. */
std::vector<double> frameEnergies (const float* samples, int count, double sampleRate, double frameSeconds);

/** 10 log10 (power + 1e-20). */
double toDecibels (double power);

/** The element at trunc((n - 1) * fraction) of the sorted values (so the
    median of an even count is the lower middle one); 0 for no values. */
double percentile (std::vector<double> values, double fraction);

/** The mean power of bins 0..4096 of 8192-point Hann-windowed frames at a
    hop of 4096, over the frames the filter (given a frame's start sample)
    lets through; empty when no frame was used. */
std::vector<double> powerSpectrum (const float* samples, int count,
                                   const std::function<bool (int frameStart)>& frameFilter = {});

/** The mean bin power of a spectrum between two frequencies (bins rounded
    inwards, at least one bin, never bin 0); 0 for an empty spectrum. */
double bandMean (const std::vector<double>& spectrum, double sampleRate, double lowHz, double highHz);

/** A spectral line near a frequency: its RMS in full-scale units and how far
    its peak bin stands above the local floor, in dB. */
struct HumLine
{
    double rms = 0.0;
    double prominenceDb = 0.0;
    double peakHz = 0.0;            // the frequency of its strongest bin
};

/** The strongest line within 2 Hz of the frequency, measured against the
    median of the bins 8 to 25 Hz away; (0, 0) for an empty spectrum or a
    frequency within 30 Hz of half the rate. */
HumLine measureHumLine (const std::vector<double>& spectrum, double sampleRate, double frequency);

/** The mains frequency whose lines (the fundamental and two harmonics, each
    counted when it stands at least 12 dB above its floor) carry the most
    power: 50 or 60 Hz (50 on a tie), 0 when no line counts. A line counts
    only for the mains frequency its strongest bin lies nearer to: with bins
    almost 6 Hz wide, the searches around 50 and 60 Hz can both land on the
    same bin, and a 60 Hz hum would otherwise tie and read as 50 Hz. */
struct MainsHum
{
    int frequency = 0;
    double rms = 0.0;               // of the counted lines together
    double prominenceDb = 0.0;      // the highest of the counted lines
};

MainsHum findMainsHum (const std::vector<double>& spectrum, double sampleRate);

/** Whether the 8192-sample frame starting at frameStart is centred in a
    10 ms frame that speechMask marks as speech (false past its end). */
bool isSpeechFrame (const std::vector<bool>& speechMask, double sampleRate, int frameStart);
