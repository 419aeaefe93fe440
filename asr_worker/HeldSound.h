#pragma once

#include <vector>

namespace asr
{
/** Finds where a voice holds one sound on a level pitch: the drawn-out "uh"
    or "um" of a speaker who hesitates. A word, even a one-syllable word said
    on its own, moves its pitch as it ends or changes its sound within a
    fraction of a second; a filled pause holds both for a third of a second
    or more. Works on 16 kHz mono samples, looking at the voice's pitch (60 to
    400 Hz) every 10 ms. */
class HeldSound
{
public:
    /** A stretch of held sound; times in seconds from the first sample given. */
    struct Stretch
    {
        double start = 0.0;
        double end = 0.0;
        double pitchRange = 0.0; // semitones between its lowest and highest pitch
        double change = 0.0;     // the median spectral change between frames 40 ms apart, in dB
        double belowVoice = 0.0; // semitones its pitch lies under the middle of the rest of the voice, 0 where too little of it sounds

        /** True when it is one steady vowel rather than a vowel closing on a hum. */
        bool steady() const { return change <= steadyVowel; }

        /** True when it is held low in the speaker's voice, as a filled
            pause is: a word drawn out while the speaker thinks keeps its
            sentence's pitch. */
        bool low() const { return belowVoice >= lowInVoice; }
    };

    /** The held stretches of samples, in time order and apart. */
    static std::vector<Stretch> find (const float* samples, int count);

    /** A held stretch lasts at least this long, with its pitch within this
        many semitones throughout... */
    static constexpr double shortest = 0.3;
    static constexpr double levelPitch = 1.5;

    /** ...and is one steady vowel, its spectrum changing at most this much
        (the mean difference of its band levels in dB between frames 40 ms
        apart, median over the stretch; a word's vowel moves towards its next
        sound, even said alone)... */
    static constexpr double steadyVowel = 2.0;

    /** ...or, lasting at least this long, a vowel that closes on a hum ("um")
        and changes at most this much. */
    static constexpr double longHeld = 0.38;
    static constexpr double closingVowel = 3.2;

    /** A held stretch is low when its median pitch lies at least this many
        semitones under the median of the voice outside every held stretch,
        of which at least this many seconds must sound. */
    static constexpr double lowInVoice = 1.8;
    static constexpr double leastVoice = 1.0;

    /** Per 10 ms frame: the voice's pitch in semitones above 55 Hz, or a
        negative value where no voice sounds. Exposed for the tests. */
    static std::vector<float> pitchTrack (const float* samples, int count);
};
} // namespace asr
