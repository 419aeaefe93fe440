#pragma once

#include "autoedit/Analysis.h"
#include "dsp/Voicing.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>
#include <vector>

class LayoutWindowReader;

namespace autoedit
{
/** Listens to the analysed audio itself, to check what the recogniser says
    it heard there: whether two takes of a repeat sound alike, and whether a
    filler sounds like one held voiced sound. Both compare short-time
    spectra (mel-cepstra of about 25 ms windows every 10 ms, taken over the
    telephone band so a caller on the phone is heard like the presenter).
    Reads the audio front to back as asked; one thread at a time. */
class VoicePrint
{
public:
    static constexpr int coefficients = 12;
    using Frame = std::array<float, coefficients>;

    explicit VoicePrint (const Analysis& analysis);
    ~VoicePrint();

    /** The mean distance between the frames of (aStart, aEnd) and those of
        (bStart, bEnd) along their best time alignment: near 0 for the same
        sound said twice, larger the more the two differ. Negative when either
        stretch holds no audio to compare. */
    double takesDistance (double aStart, double aEnd, double bStart, double bEnd);

    /** The frames of (start, end), for comparing one take with several
        others without analysing it again for each. */
    std::vector<Frame> framesOf (double start, double end);

    /** takesDistance() between two takes' frames. */
    static double framesDistance (const std::vector<Frame>& a, const std::vector<Frame>& b);

    /** What a stretch sounds like: the share of its sounding frames that are
        voiced (Voicing), and how far its spectrum moves (the median over its sounding
        frames of the distance to the frames 20 ms before and after). */
    struct Sound
    {
        bool heard = false;     // false: no audio there, or nothing louder than digital silence
        double voiced = 0.0;    // 0..1
        double change = 0.0;
    };
    Sound describe (double start, double end);

    /** The stretches of (start, end), in time order, where a voice sounds:
        at least shortest seconds of frames in a row that are voiced
        (Voicing) and reach floorDb (dBFS RMS), over the whole band or in
        the band Voicing looks at, the floor there moved by the share of the
        noise's power that lies in that band (measured on at least
        leastNoiseFrames frames of the stretch under the floor with no
        voice). Level alone cannot tell a soft word from a line's noise just
        under it; the noise has no pitch, nor has a room's. A voice of one
        window counts only where fewer than noiseFramesNearTheBar frames of
        the stretch away from every voice (further than voiceShowsAgain)
        come within noiseNearTheBar of being voiced, or where another voiced
        window lies within voiceShowsAgain of it. */
    std::vector<std::pair<double, double>> voicedStretches (double start, double end, double floorDb, double shortest);

    /** The stretches of (start, end), in time order, where a sound stands
        over the stretch's own noise in the voice's bands (measured on
        either side of a step in it, noiseStep), averaged over
        soundFramesAveraged frames: its power under 1 kHz (from 300 Hz,
        where a voice's first formant and strongest harmonics lie down a
        line) reaches soundOverNoiseLowDb over the median of the stretch's
        frames there, or its power from 1 kHz to the line's top (the
        consonants, the "s" of a "yes") reaches soundOverNoiseHighDb over
        theirs; or its power under 1 kHz reaches pitchedSoundOverNoiseDb
        where a frame of it comes within noiseNearTheBar of being voiced.
        Each lasts at least soundShortest seconds of frames, pieces within
        voiceShowsAgain of each other joined, except one at the stretch's
        start when soundBefore (a sound just before it, such as a word,
        may fade into it) or at its end when soundAfter; the frames just
        outside the stretch there are heard too, and each stretch found
        runs from the first to the last of its frames that reach a bar
        unaveraged. The stretch
        is asked to be mostly noise, as a silence is; one shorter than
        soundLeastFrames frames holds too little noise to measure, and none
        is found there. Under a room's loud noise a soft word adds little to
        the level and its pitch can stay under the bar, yet it stands over
        that noise in these bands, which broad noise fills no more than any
        other. */
    std::vector<std::pair<double, double>> soundStretches (double start, double end, bool soundBefore, bool soundAfter);

    /** Set on white and pink room noise at -54 to -39 dBFS under three
        synthetic voices: the noise alone, averaged over 90 ms, reached at
        most 2.1 dB under 1 kHz and 1.4 dB over it, a word said 24 dB under
        its speaker 3.5-6 dB under 1 kHz, and the "s" of a soft "yes" down
        a line 2-2.5 dB over it; under pink noise at -42 dBFS a "no" 24 dB
        under stood 2.2 dB over it, its pitch short of the bar. */
    static constexpr double soundOverNoiseLowDb = 3.0, soundOverNoiseHighDb = 2.0, pitchedSoundOverNoiseDb = 2.0;
    static constexpr int soundFramesAveraged = 9;
    static constexpr double soundShortest = 0.05;
    static constexpr size_t soundLeastFrames = 30;

    /** How much wider (the quartiles of its frames' power under 1 kHz, in
        dB) a steady noise's frames may spread than another's: noise's
        frames there vary by chance alone, about 1.5 dB, where a word's
        move from sound to sound and from sound to quiet. */
    static constexpr double noiseSpreadDb = 2.0;

    /** How near the bar a frame of noise comes when the noise can reach it by
        chance, and how many such frames tell that it can: a room's pink
        noise has one in fifty this near, a line's or a studio's noise one in
        three hundred or none. */
    static constexpr float noiseNearTheBar = 0.1f;
    static constexpr int noiseFramesNearTheBar = 2;

    /** The fewest frames of noise (10 ms apart) that tell how the noise
        divides its power. */
    static constexpr size_t leastNoiseFrames = 10;

    /** A voice of one window that shows again this close (in seconds) is a
        voice under any noise. */
    static constexpr double voiceShowsAgain = 0.1;

    /** Takes whose distance is at most this sound alike. Set on phone-ins of
        several synthetic voices at several noise floors: the same words said
        again stay well under it, a word misheard as a repeat of its
        neighbour lies well over it. */
    static constexpr double sameTakesDistance = 3.0;

    /** A filler is one held voiced sound (a vowel, perhaps closing on a
        hum): at least this share of it voiced and its spectrum moving at
        most this far. Words of two sounds or more move further. */
    static constexpr double fillerVoiced = 0.65;
    static constexpr double fillerChange = 2.4;

    /** True when describe() says the stretch sounds like a filler, or there
        is nothing there to hear (a filler over silence takes out no word). */
    bool soundsLikeFiller (double start, double end);

private:
    struct Analysed
    {
        std::vector<Frame> frames;
        std::vector<float> energyDb;
        std::vector<float> periodicity; // Voicing's measure of each frame
        std::vector<float> bandDb;      // each frame's level in the band Voicing looks at
        std::vector<float> lowPower, highPower; // each frame's power at 300 Hz-1 kHz and 1-3.4 kHz
    };
    Analysed analyse (double start, double end);

    /** One frame of measure(). */
    struct Measured
    {
        double start;
        float periodicity, energyDb, bandDb, lowPower, highPower;
        bool voiced = false;
    };
    /** Every frame of (start, end), read in pieces that analyse() takes. */
    std::vector<Measured> measure (double start, double end);

    /** The median of power over measured[from, to). */
    static double medianPower (const std::vector<Measured>& measured, size_t from, size_t to, float Measured::*power);

    /** Where the noise of measured steps from one steady level to another
        in both of soundStretches' bands at once (at least
        soundOverNoiseHighDb, each side at least soundLeastFrames frames,
        the louder side's frames spreading no more than noiseSpreadDb wider
        than the quieter's): the first frame after the step, or 0. */
    static size_t noiseStep (const std::vector<Measured>& measured);

    const Analysis& analysis;
    const Voicing voicing;
    int fftOrder = 9;
    int size = 512;
    int hop = 160;
    std::unique_ptr<juce::dsp::FFT> fft;
    std::unique_ptr<LayoutWindowReader> reader;
    std::vector<float> window, work, channelBuffer, samples, correlations;
    std::vector<std::vector<float>> melWeights; // per band, per bin
    std::vector<int> melFirst;
    int lowFirst = 0, highFirst = 0, highLast = 0; // the bins of the low and high voice bands
};
} // namespace autoedit
