// The worker's own listen for fillers: which sounds count as held (a vowel
// drawn out on a level pitch, against a short word, a falling pitch, a
// gliding vowel and noise), and when a held sound's filler may take the
// place of the recogniser's words. The voices are generated: harmonics of a
// pitch shaped by three formants, 0.3 s of near silence either side.
#include "asr_worker/HeldFillers.h"
#include "asr_worker/HeldSound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace asr::test
{
namespace
{
constexpr double rate = 16000.0;
constexpr double lead = 0.3;

struct Formants
{
    double f1, f2, f3;
    double hum = 0.0; // 1: the mouth closed on a hum, little above the first formant
};

const Formants schwa { 500, 1500, 2500 }, hum { 250, 1200, 2300, 1.0 }, ah { 700, 1100, 2500 }, ee { 300, 2300, 3000 };

double envelope (double f, const Formants& s)
{
    const double peaks[] = { s.f1, s.f2, s.f3 };
    const double gains[] = { 1.0, 0.6 * (1.0 - 0.9 * s.hum), 0.3 * (1.0 - 0.9 * s.hum) };
    double a = 0.0;
    for (int i = 0; i < 3; ++i)
        a += gains[i] / (1.0 + std::pow ((f - peaks[i]) / 90.0, 2.0));
    return a;
}

/** seconds of voice whose pitch glides from pitchFrom to pitchTo Hz and whose
    formants glide from a to b, with lead seconds of faint hiss either side. */
std::vector<float> voice (double seconds, double pitchFrom, double pitchTo, Formants a, Formants b)
{
    const int n = static_cast<int> (seconds * rate);
    std::vector<float> sound (static_cast<size_t> (n));
    double phase = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double t = static_cast<double> (i) / n;
        const double f0 = pitchFrom * std::pow (pitchTo / pitchFrom, t);
        const Formants s { a.f1 + (b.f1 - a.f1) * t, a.f2 + (b.f2 - a.f2) * t, a.f3 + (b.f3 - a.f3) * t,
                           a.hum + (b.hum - a.hum) * t };
        phase += 2.0 * M_PI * f0 / rate;
        double v = 0.0;
        for (int k = 1; k * f0 < 3800.0; ++k)
            v += envelope (k * f0, s) * std::sin (k * phase);
        sound[static_cast<size_t> (i)] = static_cast<float> (v);
    }
    float peak = 0.0f;
    for (const auto v : sound)
        peak = std::max (peak, std::abs (v));
    for (int i = 0; i < n; ++i)
    {
        const auto fade = std::min ({ 1.0f, static_cast<float> (i) / 320.0f, static_cast<float> (n - 1 - i) / 320.0f });
        sound[static_cast<size_t> (i)] *= 0.3f / peak * fade;
    }

    const auto margin = static_cast<size_t> (lead * rate);
    std::vector<float> out (margin, 0.0f);
    out.insert (out.end(), sound.begin(), sound.end());
    out.resize (out.size() + margin, 0.0f);
    std::minstd_rand random (3);
    std::normal_distribution<float> hiss (0.0f, 0.0003f);
    for (auto& v : out)
        v += hiss (random);
    return out;
}

std::vector<float> noise (double seconds)
{
    std::vector<float> out (static_cast<size_t> ((seconds + 2 * lead) * rate), 0.0f);
    std::minstd_rand random (5);
    std::normal_distribution<float> hiss (0.0f, 0.05f);
    for (size_t i = static_cast<size_t> (lead * rate); i + static_cast<size_t> (lead * rate) < out.size(); ++i)
        out[i] = hiss (random);
    return out;
}

TEST (AsrHeldSound, OnlyAVowelHeldOnALevelPitchCounts)
{
    const struct
    {
        const char* what;
        std::vector<float> samples;
        bool held, steady;
    } cases[] = {
        { "a drawn-out uh", voice (0.5, 110, 110, schwa, schwa), true, true },
        { "a drawn-out uh in a higher voice", voice (0.5, 210, 210, schwa, schwa), true, true },
        { "an uh closing on a hum", voice (0.5, 110, 110, schwa, hum), true, true },
        { "a vowel gliding to another, held long", voice (0.5, 110, 110, ah, ee), true, false },
        { "the same vowel said briefly", voice (0.2, 110, 110, schwa, schwa), false, false },
        { "a vowel whose pitch falls as a word said alone", voice (0.5, 140, 105, schwa, schwa), false, false },
        { "a vowel gliding to another, no longer than a word", voice (0.35, 110, 110, ah, ee), false, false },
        { "noise", noise (0.5), false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto found = HeldSound::find (c.samples.data(), static_cast<int> (c.samples.size()));
        ASSERT_EQ (found.size(), c.held ? 1u : 0u);
        if (! c.held)
            continue;
        EXPECT_NEAR (found[0].start, lead, 0.05);
        EXPECT_GE (found[0].end - found[0].start, 0.4);
        EXPECT_LE (found[0].pitchRange, HeldSound::levelPitch);
        EXPECT_EQ (found[0].steady(), c.steady);
    }
}

/** A sentence of six short syllables on a falling pitch around 140 Hz,
    then what follows. */
std::vector<float> afterASentence (const std::vector<float>& then)
{
    std::vector<float> out;
    for (int i = 0; i < 6; ++i)
    {
        const auto syllable = voice (0.2, 150, 130, ah, ee);
        out.insert (out.end(), syllable.begin(), syllable.end());
    }
    out.insert (out.end(), then.begin(), then.end());
    return out;
}

TEST (AsrHeldSound, AStretchHeldLowInTheVoiceIsLow)
{
    // A filled pause is held low in the speaker's voice; a word drawn out
    // while the speaker thinks keeps its sentence's pitch. Without enough
    // of the rest of the voice to place it in, nothing is low.
    const struct
    {
        const char* what;
        std::vector<float> samples;
        double below;
        bool low;
    } cases[] = {
        { "held four semitones under the sentence", afterASentence (voice (0.5, 110, 110, schwa, schwa)), 4.2, true },
        { "held at the sentence's pitch", afterASentence (voice (0.5, 140, 140, schwa, schwa)), 0.0, false },
        { "held a semitone under it", afterASentence (voice (0.5, 132, 132, schwa, schwa)), 1.0, false },
        { "held low with no sentence around it", voice (0.5, 110, 110, schwa, schwa), 0.0, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto found = HeldSound::find (c.samples.data(), static_cast<int> (c.samples.size()));
        ASSERT_EQ (found.size(), 1u);
        EXPECT_NEAR (found[0].belowVoice, c.below, 0.4);
        EXPECT_EQ (found[0].low(), c.low);
    }
}

TEST (AsrHeldSound, PitchIsTrackedInSemitones)
{
    const auto samples = voice (0.5, 110, 110, schwa, schwa);
    const auto track = HeldSound::pitchTrack (samples.data(), static_cast<int> (samples.size()));
    // 110 Hz is an octave above 55 Hz; the silence either side has no pitch.
    ASSERT_GT (track.size(), 60u);
    EXPECT_NEAR (track[track.size() / 2], 12.0f, 0.2f);
    EXPECT_LT (track[5], 0.0f);
}

/** A recogniser whose choice is given: it records the choices it was offered. */
class ChoosingRecogniser : public Recogniser
{
public:
    bool load (const std::string&) override { return true; }
    Transcription transcribe (const float*, int, double, const TranscribeSettings&) override { return {}; }
    Choice choose (const float* samples, int, const std::vector<std::string>& offered) override
    {
        ++calls;
        decoded = samples;
        choices = offered;
        Choice choice;
        for (size_t i = 0; i < offered.size(); ++i)
            if (offered[i] == pick)
                choice.index = static_cast<int> (i);
        choice.start = pickStart;
        choice.end = pickEnd;
        return choice;
    }

    std::string pick;
    float pickStart = 0.1f, pickEnd = 0.6f; // from the start of what it decodes
    int calls = 0;
    const float* decoded = nullptr;
    std::vector<std::string> choices;
};

OutputWord word (const std::string& text, double start, double end, float confidence = 0.9f)
{
    OutputWord w;
    w.text = text;
    w.start = start;
    w.end = end;
    w.confidence = confidence;
    return w;
}

std::string texts (const std::vector<OutputWord>& words)
{
    std::string all;
    for (const auto& w : words)
        all += (all.empty() ? "" : " ") + w.text + (w.added ? "+" : "");
    return all;
}

// The call starts 10 s into the recording; the voice from 10.3 s.
constexpr double t0 = 10.0;

TEST (AsrHeldFillers, AFillerTakesTheWordsPlaceOnlyWhereTheAudioAndTheDecodeAgree)
{
    const auto heldUh = voice (0.5, 110, 110, schwa, schwa);
    const auto glide = voice (0.5, 110, 110, ah, ee);
    const auto brief = voice (0.2, 110, 110, schwa, schwa);
    const struct
    {
        const char* what;
        const std::vector<float>& samples;
        std::vector<OutputWord> words;
        std::string pick;
        float pickStart, pickEnd;
        std::string expected;
        int calls;
        const char* offered;  // the recogniser's words offered beside the fillers
        const char* replaced; // what the added filler says it replaced
        float replacedConfidence;
    } cases[] = {
        { "a held uh the recogniser heard as a word, and the filler decode hears uh", heldUh,
          { word ("so", 9.6, 10.2), word ("the", 10.3, 10.8, 0.42f), word ("rain", 10.85, 11.2) }, "uh", 0.1f, 0.6f,
          "so uh+ rain", 1, "the", "the", 0.42f },
        { "a word drawn out on a level pitch, which the word decoded there wins", heldUh,
          { word ("so", 9.6, 10.2), word ("are", 10.3, 10.8, 0.95f), word ("rain", 10.85, 11.2) }, "are", 0.1f, 0.6f,
          "so are rain", 1, "are", "", -1.0f },
        { "a drawn-out word the recogniser misheard, which that word wins", heldUh,
          { word ("so", 9.6, 10.2), word ("with", 10.3, 10.8, 0.35f), word ("rain", 10.85, 11.2) }, "the", 0.1f, 0.6f,
          "so with rain", 1, "with", "", -1.0f },
        { "a held uh between two words, with none over it", heldUh, { word ("so", 9.6, 10.2), word ("rain", 10.85, 11.2) },
          "um", 0.1f, 0.6f, "so um+ rain", 1, "", "", -1.0f },
        { "a held uh where the filler decode hears nothing", heldUh, { word ("the", 10.3, 10.8) }, "", 0.0f, 0.0f, "the", 1,
          "the", "", -1.0f },
        { "a held uh where the filler decode's filler lies beside it", heldUh, { word ("the", 10.3, 10.8) }, "uh", 0.0f,
          0.1f, "the", 1, "the", "", -1.0f },
        { "a held vowel that glides, which the words decoded there win", glide, { word ("why", 10.3, 10.8) }, "why", 0.1f,
          0.6f, "why", 1, "why", "", -1.0f },
        { "a held vowel that glides, which a filler wins", glide, { word ("why", 10.3, 10.8) }, "er", 0.1f, 0.6f, "er+", 1,
          "why", "why", 0.9f },
        { "a held uh under two words, one of them without a confidence", heldUh,
          { word ("a", 10.3, 10.55, 0.3f), word ("b", 10.55, 10.8, -1.0f) }, "uh", 0.1f, 0.6f, "uh+", 1, "a b", "a b", -1.0f },
        { "a short word", brief, { word ("are", 10.3, 10.5) }, "uh", 0.1f, 0.6f, "are", 0, "", "", -1.0f },
        { "a held uh the recogniser already wrote as a filler", heldUh, { word ("um", 10.3, 10.8) }, "uh", 0.1f, 0.6f, "um",
          0, "", "", -1.0f },
        { "a held sound under three words", heldUh, { word ("a", 10.3, 10.45), word ("b", 10.45, 10.6), word ("c", 10.6, 10.8) },
          "uh", 0.1f, 0.6f, "a b c", 0, "", "", -1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ChoosingRecogniser recogniser;
        recogniser.pick = c.pick;
        recogniser.pickStart = c.pickStart;
        recogniser.pickEnd = c.pickEnd;
        auto words = c.words;
        listenForHeldFillers (words, c.samples.data(), static_cast<int> (c.samples.size()), t0, 'c', recogniser);
        EXPECT_EQ (texts (words), c.expected);
        EXPECT_EQ (recogniser.calls, c.calls);
        if (c.calls > 0)
        {
            // The filler words are always offered; the words speakers draw
            // out, and the words the recogniser wrote over the held sound,
            // always compete with them.
            auto expectedChoices = heldFillerWords();
            expectedChoices.insert (expectedChoices.end(), drawnOutWords().begin(), drawnOutWords().end());
            if (*c.offered != 0 && std::find (expectedChoices.begin(), expectedChoices.end(), c.offered) == expectedChoices.end())
                expectedChoices.push_back (c.offered);
            EXPECT_EQ (recogniser.choices, expectedChoices);
        }
        for (const auto& w : words)
        {
            if (! w.added)
                continue;
            // The filler lies over the held sound, marked as the second
            // listen's words are, with no recogniser confidence of its own
            // but with what the recogniser wrote in its place.
            EXPECT_NEAR (w.start, t0 + lead, 0.1);
            EXPECT_NEAR (w.end, t0 + lead + 0.5, 0.15);
            EXPECT_EQ (w.who, 'c');
            EXPECT_LT (w.confidence, 0.0f);
            EXPECT_EQ (w.replaced, c.replaced);
            EXPECT_FLOAT_EQ (w.replacedConfidence, c.replacedConfidence);
        }
        for (size_t i = 1; i < words.size(); ++i)
            EXPECT_LE (words[i - 1].start, words[i].start);
    }
}

TEST (AsrHeldFillers, AHeldSoundLowInTheVoiceIsDecodedFromWhereItStarts)
{
    // Decoded from a little before, a drawn-out word's opening consonant
    // fits the end of the word before and wins over the filler; only a
    // held sound at the sentence's pitch, which may be that word, is heard
    // from there.
    const struct
    {
        const char* what;
        std::vector<float> samples;
        double decodedBefore; // seconds before the held sound
    } cases[] = {
        { "held low", afterASentence (voice (0.5, 110, 110, schwa, schwa)), 0.0 },
        { "held at the sentence's pitch", afterASentence (voice (0.5, 140, 140, schwa, schwa)), 0.1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto held = HeldSound::find (c.samples.data(), static_cast<int> (c.samples.size()));
        ASSERT_EQ (held.size(), 1u);
        const double s0 = t0 + held[0].start, s1 = t0 + held[0].end;
        std::vector<OutputWord> words { word ("so", s0 - 1.0, s0 - 0.3), word ("the", s0, s1, 0.42f) };
        ChoosingRecogniser recogniser;
        recogniser.pick = "uh";
        recogniser.pickStart = 0.0f;
        recogniser.pickEnd = 0.5f;
        listenForHeldFillers (words, c.samples.data(), static_cast<int> (c.samples.size()), t0, 'c', recogniser);
        ASSERT_NE (recogniser.decoded, nullptr);
        const double from = t0 + static_cast<double> (recogniser.decoded - c.samples.data()) / rate;
        EXPECT_NEAR (s0 - from, c.decodedBefore, 0.002);
        EXPECT_EQ (texts (words), "so uh+");
    }
}
} // namespace
} // namespace asr::test
