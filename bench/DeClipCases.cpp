// DeClip on clipping as it reaches a station: speech in five voices (espeak-ng
// two ways, flite, festival; mono and stereo; 44.1 and 48 kHz), peak at 0 dBFS,
// clipped at -1, -3 and -6 dBFS and then stored exactly in 16 bits, with TPDF
// dither, with sox's noise-shaped dither, turned down and dithered again, with
// noise at -100, -90, -80, -70 and -60 dBFS added after the clip (then 16 bits, or kept
// in floating point), or through lame at 128 and 64 kbps; and made 1, 3 or 6 dB
// louder, clipped at full scale and kept in 16 bits, against the louder original. Each row gives how much of the error on the cut samples (those
// the original had above the clip level) fx::deClip takes away, in dB (0: none,
// below 0: it made them worse), pooled over all files, beside ffmpeg's adeclip
// at its defaults; how many runs it rebuilt; the whole-file SNR against the
// unclipped original before and after; and how many files it left further
// from their original on either measure. The clean rows (tones, speech
// through fx::limit and through ffmpeg's alimiter) give the runs rebuilt and
// the samples changed, which should be none.
//
// The music beds and jingles that also pass through DeClip (Batch Process,
// Auto Edit's clean-up) follow: sawtooth and square pads and leads, plucked
// chords and a noise bed (bench/SynthMusic.h), clean (nothing should change)
// and clipped at -1, -3 and -6 dBFS, then kept exact in 16 bits, dithered,
// turned down 4 dB and dithered, or high-passed at 80 Hz (two poles or one;
// two poles also stored in 16 bits, which clips the filter's overshoot),
// against the same bed unclipped through the same gain or filter.
//
//   bench_DeClipCases --cases [work dir]   prints the tables (work dir by default
//                                          $WAVELOT_BENCH_DIR/declip-cases, else a temp folder)
//   bench_DeClipCases                      times fx::deClip on a minute of that speech,
//                                          clipped at -3 dBFS with TPDF dither
//
// The speech, the encoded files and adeclip's output stay in the work dir and
// are reused on the next run; delete it to make them anew. Needs espeak-ng,
// flite, festival (text2wave), sox, lame and ffmpeg.
#include "bench/RunBenchmarks.h"
#include "bench/SynthMusic.h"
#include "bench/WavFile.h"
#include "fx/Compressor.h"
#include "fx/DeClip.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>

namespace
{
const char* const sentence = "Good evening, and welcome to the late show. Our first caller is on the line from the "
                             "harbour; she says the new bridge has been closed since Tuesday morning.";

struct Speech
{
    juce::String name;
    double rate;
    juce::AudioBuffer<float> audio; // peak at 0 dBFS
};

juce::File workDir;

/** One voice, resampled to the rate and channel count (halved first, so the resampler cannot clip); empty on failure. */
juce::AudioBuffer<float> speak (const juce::String& name, juce::StringArray command, double rate, int channels)
{
    const auto raw = workDir.getChildFile (name + "-raw.wav");
    const auto converted = workDir.getChildFile (name + ".wav");
    if (! converted.existsAsFile())
    {
        command.add (raw.getFullPathName());
        if (! bench::runTool (command)
            || ! bench::runTool ({ "sox", raw.getFullPathName(), "-e", "floating-point", "-b", "32", converted.getFullPathName(), "vol", "0.5",
                                   "rate", juce::String ((int) rate), "channels", juce::String (channels) }))
            return {};
    }
    return bench::readWav (converted);
}

/** Two mono voices as the channels of one stereo file, the shorter padded with silence. */
juce::AudioBuffer<float> pair (const juce::AudioBuffer<float>& left, const juce::AudioBuffer<float>& right)
{
    juce::AudioBuffer<float> stereo (2, std::max (left.getNumSamples(), right.getNumSamples()));
    stereo.clear();
    stereo.copyFrom (0, 0, left, 0, 0, left.getNumSamples());
    stereo.copyFrom (1, 0, right, 0, 0, right.getNumSamples());
    return stereo;
}

std::vector<Speech> makeSpeech()
{
    const juce::StringArray espeak { "espeak-ng", "-v", "en-us", sentence, "-w" };
    const juce::StringArray espeakF { "espeak-ng", "-v", "en-gb+f3", "-s", "150", sentence, "-w" };
    const juce::StringArray flite { "flite", "-voice", "slt", "-t", sentence, "-o" };
    const juce::StringArray festival { "bash", "-c", juce::String ("echo \"") + sentence + "\" | text2wave -o \"$0\"" };
    const juce::StringArray fliteKal { "flite", "-voice", "kal16", "-t", sentence, "-o" };

    std::vector<Speech> speech {
        { "espeak-ng 44.1k", 44100.0, speak ("espeak-44", espeak, 44100.0, 1) },
        { "espeak-ng f3 48k", 48000.0, speak ("espeakf-48", espeakF, 48000.0, 1) },
        { "flite slt 44.1k", 44100.0, speak ("flite-44", flite, 44100.0, 1) },
        { "festival 48k", 48000.0, speak ("festival-48", festival, 48000.0, 1) },
        { "flite kal16 + espeak-ng stereo 48k", 48000.0,
          pair (speak ("kal-48", fliteKal, 48000.0, 1), speak ("espeak-48", espeak, 48000.0, 1)) },
        { "festival + flite slt stereo 44.1k", 44100.0,
          pair (speak ("festival-44", festival, 44100.0, 1), speak ("flite-44", flite, 44100.0, 1)) },
    };

    for (auto& s : speech)
        if (s.audio.getNumSamples() == 0)
            return {};
        else
            s.audio.applyGain (0.999f / s.audio.getMagnitude (0, s.audio.getNumSamples()));
    return speech;
}

float quantise16 (float x) { return juce::jlimit (-32768.0f, 32767.0f, std::round (x * 32768.0f)) / 32768.0f; }

juce::AudioBuffer<float> clipped (const juce::AudioBuffer<float>& original, float level)
{
    auto out = original;
    for (int c = 0; c < out.getNumChannels(); ++c)
    {
        auto* x = out.getWritePointer (c);
        for (int i = 0; i < out.getNumSamples(); ++i)
            x[i] = juce::jlimit (-level, level, x[i]);
    }
    return out;
}

void forEachSample (juce::AudioBuffer<float>& audio, const std::function<float (float)>& f)
{
    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        auto* x = audio.getWritePointer (c);
        for (int i = 0; i < audio.getNumSamples(); ++i)
            x[i] = f (x[i]);
    }
}

juce::AudioBuffer<float> tpdf16 (juce::AudioBuffer<float> audio, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> lsb (-0.5f, 0.5f);
    forEachSample (audio, [&] (float x) { return quantise16 (x + (lsb (random) + lsb (random)) / 32768.0f); });
    return audio;
}

/** The audio through a command that reads in.wav and writes out.wav in the work dir, kept under key. */
juce::AudioBuffer<float> through (const juce::AudioBuffer<float>& audio, double rate, const juce::String& key,
                                  const std::function<juce::StringArray (juce::String, juce::String)>& command)
{
    const auto out = workDir.getChildFile (key + ".wav");
    if (! out.existsAsFile())
    {
        const auto in = workDir.getChildFile ("in.wav");
        const auto temp = workDir.getChildFile ("out-temp.wav");
        if (! bench::writeWav (audio, rate, in) || ! bench::runTool (command (in.getFullPathName(), temp.getFullPathName()))
            || ! temp.moveFileTo (out))
            return {};
    }
    auto result = bench::readWav (out);
    // A codec may pad the end; the start is aligned by the decoder.
    result.setSize (audio.getNumChannels(), audio.getNumSamples(), true, true);
    return result;
}

juce::AudioBuffer<float> mp3 (const juce::AudioBuffer<float>& audio, double rate, const juce::String& key, int kbps)
{
    return through (audio, rate, key, [&] (juce::String in, juce::String out)
    {
        return juce::StringArray { "bash", "-c", "sox \"$0\" -b 16 \"$1.16.wav\" && lame --quiet -b " + juce::String (kbps)
                                   + " \"$1.16.wav\" \"$1.mp3\" && ffmpeg -v error -y -i \"$1.mp3\" -c:a pcm_f32le \"$1\""
                                   " && rm -f \"$1.16.wav\" \"$1.mp3\"", in, out };
    });
}

juce::AudioBuffer<float> adeclip (const juce::AudioBuffer<float>& audio, double rate, const juce::String& key)
{
    return through (audio, rate, key + "-adeclip", [] (juce::String in, juce::String out)
    { return juce::StringArray { "ffmpeg", "-v", "error", "-y", "-i", in, "-af", "adeclip", "-c:a", "pcm_f32le", out }; });
}

/** The error of a damaged file and of its repair against the original: on
    the cut samples (those the original had above the clip level) and over
    the whole file, pooled over files, with the files the repair left
    further from their original, on either measure. */
struct Pooled
{
    double before = 0.0, ours = 0.0, theirs = 0.0;
    bool comparedWithAdeclip = false;
    double signal = 0.0, wholeBefore = 0.0, wholeAfter = 0.0;
    double worstWhole = 99.0, worstCut = 99.0;
    juce::int64 cut = 0, runs = 0;
    int files = 0, worse = 0;
    juce::StringArray worseFiles;

    /** reference: the original as the damage would have left it unclipped;
        cut: where the original itself (before any later gain or filter) was above the clip level. */
    void add (const juce::AudioBuffer<float>& original, const juce::AudioBuffer<float>& reference, float level,
              const juce::AudioBuffer<float>& damaged, const juce::AudioBuffer<float>& repaired,
              const juce::AudioBuffer<float>* adeclipped, const juce::String& name)
    {
        double cutBefore = 0.0, cutAfter = 0.0, errorBefore = 0.0, errorAfter = 0.0;
        for (int c = 0; c < original.getNumChannels(); ++c)
            for (int i = 0; i < original.getNumSamples(); ++i)
            {
                const auto r = (double) reference.getSample (c, i);
                const auto b = juce::square (r - damaged.getSample (c, i));
                const auto a = juce::square (r - repaired.getSample (c, i));
                signal += r * r;
                errorBefore += b;
                errorAfter += a;
                if (std::abs (original.getSample (c, i)) <= level)
                    continue;
                ++cut;
                cutBefore += b;
                cutAfter += a;
                if (adeclipped != nullptr)
                    theirs += juce::square (r - adeclipped->getSample (c, i));
            }
        comparedWithAdeclip = comparedWithAdeclip || adeclipped != nullptr;
        before += cutBefore;
        ours += cutAfter;
        wholeBefore += errorBefore;
        wholeAfter += errorAfter;
        ++files;
        worstWhole = std::min (worstWhole, db (errorBefore, errorAfter));
        if (cutBefore > 0.0)
            worstCut = std::min (worstCut, db (cutBefore, cutAfter));
        if (errorAfter > errorBefore || cutAfter > cutBefore)
        {
            ++worse;
            worseFiles.add (name + ": whole file " + juce::String (db (errorBefore, errorAfter), 2) + " dB, cut samples "
                            + juce::String (db (cutBefore, cutAfter), 2) + " dB");
        }
    }

    double snrBefore() const { return db (signal, wholeBefore); }
    double snrAfter() const { return db (signal, wholeAfter); }

    static double db (double from, double to) { return to > 0.0 ? 10.0 * std::log10 (from / to) : 99.0; }
};

void row (const char* label, double levelDb, const Pooled& p)
{
    const auto theirs = p.comparedWithAdeclip ? juce::String (Pooled::db (p.before, p.theirs), 2) : juce::String ("-");
    std::printf ("| %-26s | %3.0f | %8lld | %6lld | %6.2f | %6s | %6.2f / %6.2f | %d |\n", label, levelDb, (long long) p.cut,
                 (long long) p.runs, Pooled::db (p.before, p.ours), theirs.toRawUTF8(), p.snrBefore(), p.snrAfter(), p.worse);
}

void musicRow (const char* label, double levelDb, const Pooled& p)
{
    std::printf ("| %-26s | %3.0f | %8lld | %6lld | %6.2f | %6.2f | %6.2f / %6.2f | %6.2f | %d |\n", label, levelDb,
                 (long long) p.cut, (long long) p.runs, Pooled::db (p.before, p.ours), p.worstCut, p.snrBefore(), p.snrAfter(),
                 p.worstWhole, p.worse);
}

/** One row of the clean table: the runs found, the runs rebuilt and the samples changed. */
void cleanRow (const juce::String& label, const juce::AudioBuffer<float>& audio, double rate)
{
    size_t found = 0;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        found += fx::findClips (audio.getReadPointer (c), audio.getNumSamples()).size();
    auto out = audio;
    const auto runs = fx::deClip (out, rate);
    juce::int64 changed = 0;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            changed += out.getSample (c, i) != audio.getSample (c, i) ? 1 : 0;
    std::printf ("| %-56s | %5d | %4d | %7lld |\n", label.toRawUTF8(), (int) found, runs, (long long) changed);
}

void setWorkDir (const char* given)
{
    const auto dir = juce::SystemStats::getEnvironmentVariable ("WAVELOT_BENCH_DIR", {});
    workDir = given != nullptr ? juce::File::getCurrentWorkingDirectory().getChildFile (given)
              : dir.isNotEmpty() ? juce::File (dir).getChildFile ("declip-cases")
                                 : juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("wavelot-declip-cases");
    workDir.createDirectory();
}

/** A minute of the voices one after another on both channels at 48 kHz, clipped at -3 dBFS, 16-bit TPDF. */
void BM_DeClipClippedSpeech (benchmark::State& state)
{
    static const auto minute = []
    {
        setWorkDir (nullptr);
        juce::AudioBuffer<float> audio (2, 60 * 48000);
        audio.clear();
        int at = 0;
        for (const auto& s : makeSpeech())
            if (s.rate == 48000.0)
                for (; at + s.audio.getNumSamples() <= audio.getNumSamples(); at += s.audio.getNumSamples())
                    for (int c = 0; c < 2; ++c)
                        audio.copyFrom (c, at, s.audio, c % s.audio.getNumChannels(), 0, s.audio.getNumSamples());
        return tpdf16 (clipped (audio, juce::Decibels::decibelsToGain (-3.0f)), 1);
    }();

    int runs = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto copy = minute;
        state.ResumeTiming();
        benchmark::DoNotOptimize (runs = fx::deClip (copy, 48000.0));
    }
    state.counters["runs"] = runs;
}
BENCHMARK (BM_DeClipClippedSpeech)->Unit (benchmark::kMillisecond);
/** The music-like beds: unclipped, then clipped and stored five ways. */
bool musicCases()
{
    const auto music = bench::makeSynthMusic();

    std::printf ("\nClean music-like beds at 0 dBFS: runs found, runs rebuilt and samples changed (all should be 0).\n\n");
    std::printf ("| %-56s | found | runs | changed |\n|---|---|---|---|\n", "input");
    for (const auto& m : music)
    {
        cleanRow (m.name + ", float", m.audio, m.rate);
        cleanRow (m.name + ", 16-bit TPDF", tpdf16 (m.audio, 13), m.rate);
    }

    struct Storage
    {
        const char* label;
        // The clipped bed as stored, and the same done to the unclipped one without its noise.
        std::function<juce::AudioBuffer<float> (const bench::SynthMusic&, const juce::AudioBuffer<float>&)> damage, clean;
    };

    const auto same = [] (const bench::SynthMusic&, const juce::AudioBuffer<float>& a) { return a; };
    const auto down = juce::Decibels::decibelsToGain (-4.0f);
    const auto turnedDown = [down] (const bench::SynthMusic&, juce::AudioBuffer<float> a)
    {
        a.applyGain (down);
        return a;
    };
    const auto highPassed = [] (const bench::SynthMusic& m, juce::AudioBuffer<float> a)
    {
        fx::highPass (a, m.rate, 80.0f, false);
        return a;
    };
    // One pole, as a DC blocker or a console's low cut: the flat tops tilt less.
    const auto gentlyHighPassed = [] (const bench::SynthMusic& m, juce::AudioBuffer<float> a)
    {
        const auto pole = std::exp (-juce::MathConstants<double>::twoPi * 80.0 / m.rate);
        for (int c = 0; c < a.getNumChannels(); ++c)
        {
            auto* x = a.getWritePointer (c);
            double in = 0.0, out = 0.0;
            for (int i = 0; i < a.getNumSamples(); ++i)
            {
                out = 0.5 * (1.0 + pole) * (x[i] - in) + pole * out;
                in = x[i];
                x[i] = (float) out;
            }
        }
        return a;
    };

    const std::vector<Storage> storages {
        { "exact, 16-bit", [] (const bench::SynthMusic&, juce::AudioBuffer<float> a)
          {
              forEachSample (a, quantise16);
              return a;
          }, same },
        { "16-bit TPDF dither", [] (const bench::SynthMusic&, const juce::AudioBuffer<float>& a) { return tpdf16 (a, 5); }, same },
        { "turned down 4 dB, TPDF", [turnedDown] (const bench::SynthMusic& m, const juce::AudioBuffer<float>& a)
          { return tpdf16 (turnedDown (m, a), 9); }, turnedDown },
        { "high-passed 80 Hz, float", highPassed, highPassed },
        // The filter's overshoot over full scale clipped again by the 16 bits.
        { "high-passed 80 Hz, 16-bit", [highPassed] (const bench::SynthMusic& m, const juce::AudioBuffer<float>& a)
          {
              auto out = highPassed (m, a);
              forEachSample (out, quantise16);
              return out;
          }, highPassed },
        { "one-pole 80 Hz high-pass, float", gentlyHighPassed, gentlyHighPassed },
    };

    std::printf ("\nClipped music-like beds (%d files): dB of the error on the cut samples taken away (pooled; worst file),\n"
                 "whole-file SNR against the unclipped original before and after DeClip (pooled; the worst file's change),\n"
                 "and the files left further from their original on either measure.\n\n", (int) music.size());
    std::printf ("| %-26s | dBFS | cut samples | runs | DeClip | worst | SNR before / after | worst | files worse |\n"
                 "|---|---|---|---|---|---|---|---|---|\n", "clipping, then");

    std::vector<Pooled> byMaterial (music.size());
    for (const auto& storage : storages)
        for (const float levelDb : { -1.0f, -3.0f, -6.0f })
        {
            const auto level = juce::Decibels::decibelsToGain (levelDb);
            Pooled pooled;
            for (size_t f = 0; f < music.size(); ++f)
            {
                const auto& m = music[f];
                const auto damaged = storage.damage (m, clipped (m.audio, level));
                const auto reference = storage.clean (m, m.audio);
                auto repaired = damaged;
                const auto runs = fx::deClip (repaired, m.rate);
                pooled.runs += runs;
                byMaterial[f].runs += runs;
                const auto name = m.name + ", " + storage.label + ", " + juce::String ((int) levelDb) + " dBFS";
                pooled.add (m.audio, reference, level, damaged, repaired, nullptr, name);
                byMaterial[f].add (m.audio, reference, level, damaged, repaired, nullptr, name);
            }
            musicRow (storage.label, levelDb, pooled);
            for (const auto& file : pooled.worseFiles)
                std::printf ("  further from the original: %s\n", file.toRawUTF8());
        }

    std::printf ("\nEach bed over the six storages and three levels: runs rebuilt, the worst change in dB of the error on\n"
                 "its cut samples and of its whole-file error (above 0: closer to the original), and how many of its\n"
                 "18 copies were left further from it.\n\n");
    std::printf ("| %-40s | runs | worst cut | worst whole file | copies worse |\n|---|---|---|---|---|\n", "bed");
    for (size_t f = 0; f < music.size(); ++f)
        std::printf ("| %-40s | %6lld | %6.2f | %6.2f | %d |\n", music[f].name.toRawUTF8(), (long long) byMaterial[f].runs,
                     byMaterial[f].worstCut, byMaterial[f].worstWhole, byMaterial[f].worse);
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2 || std::strcmp (argv[1], "--cases") != 0)
        return runBenchmarks (argc, argv);

    setWorkDir (argc > 2 ? argv[2] : nullptr);
    std::printf ("work dir %s\n", workDir.getFullPathName().toRawUTF8());

    const auto speech = makeSpeech();
    if (speech.empty())
        return 1;

    std::printf ("\nClean audio: runs found, runs rebuilt and samples changed by DeClip (all should be 0).\n\n");
    std::printf ("| %-56s | found | runs | changed |\n|---|---|---|---|\n", "input");
    for (const double rate : { 44100.0, 48000.0 })
        for (const double frequency : { 100.0, 440.0, 1000.0, 3000.0 })
            for (const float levelDb : { -1.0f, -6.0f })
            {
                juce::AudioBuffer<float> tone (2, (int) rate * 3);
                const auto gain = juce::Decibels::decibelsToGain (levelDb);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < tone.getNumSamples(); ++i)
                        tone.setSample (c, i, gain * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate + c));
                cleanRow (juce::String (frequency) + " Hz tone at " + juce::String (levelDb) + " dBFS, " + juce::String (rate / 1000.0, 1)
                              + " kHz, 16-bit TPDF",
                          tpdf16 (tone, 7), rate);
            }

    for (const auto& s : speech)
        for (const float driveDb : { 6.0f, 12.0f, 18.0f })
        {
            const auto drive = juce::String ((int) driveDb);
            auto limited = s.audio;
            limited.applyGain (juce::Decibels::decibelsToGain (driveDb));
            fx::limit (limited, s.rate, -1.0f, 50.0f);
            cleanRow (s.name + ", +" + drive + " dB into fx::limit -1 dBFS", limited, s.rate);
            cleanRow (s.name + ", the same in 16-bit TPDF", tpdf16 (limited, 3), s.rate);

            const auto alimited = through (s.audio, s.rate, "alimiter-" + drive + "-" + s.name.replaceCharacters (" .+", "___"),
                                           [drive] (juce::String in, juce::String out)
                                           {
                                               return juce::StringArray { "ffmpeg", "-v", "error", "-y", "-i", in, "-af",
                                                                          "volume=" + drive + "dB,alimiter=limit=0.891:level=disabled",
                                                                          "-c:a", "pcm_s16le", out };
                                           });
            cleanRow (s.name + ", +" + drive + " dB into alimiter -1 dBFS, 16-bit", alimited, s.rate);
        }

    std::printf ("\nClipped speech: dB of the error on the cut samples taken away (pooled over %d files).\n\n", (int) speech.size());
    std::printf ("| %-26s | dBFS | cut samples | runs | DeClip | adeclip | SNR before / after | files worse |\n"
                 "|---|---|---|---|---|---|---|---|\n", "clipping, then");

    struct Case
    {
        const char* label;
        std::function<juce::AudioBuffer<float> (const Speech&, float level, const juce::String& key)> damage;
        // The unclipped original as the damage would have left it: the speech itself unless given.
        std::function<juce::AudioBuffer<float> (const Speech&, float level)> reference = {};
    };

    const auto noise = [] (float db, bool in16Bits)
    {
        return [db, in16Bits] (const Speech& s, float level, const juce::String&)
        {
            std::mt19937 random (11);
            std::normal_distribution<float> gauss (0.0f, juce::Decibels::decibelsToGain (db));
            auto out = clipped (s.audio, level);
            forEachSample (out, [&] (float x) { return in16Bits ? quantise16 (x + gauss (random)) : x + gauss (random); });
            return out;
        };
    };

    const std::vector<Case> cases {
        { "exact, 16-bit", [] (const Speech& s, float level, const juce::String&)
          {
              auto out = clipped (s.audio, level);
              forEachSample (out, quantise16);
              return out;
          } },
        { "16-bit TPDF dither", [] (const Speech& s, float level, const juce::String&) { return tpdf16 (clipped (s.audio, level), 5); } },
        { "16-bit noise-shaped (sox)", [] (const Speech& s, float level, const juce::String& key)
          {
              return through (clipped (s.audio, level), s.rate, key + "-shaped", [] (juce::String in, juce::String out)
                              { return juce::StringArray { "sox", "-R", in, "-b", "16", out, "dither", "-s" }; });
          } },
        { "at 0 dBFS, gain, TPDF", [] (const Speech& s, float level, const juce::String&)
          {
              // Clipped flat at full scale in the caller's 16 bits, then turned down.
              auto out = s.audio;
              out.applyGain (1.0f / level);
              out = clipped (out, 1.0f);
              forEachSample (out, quantise16);
              out.applyGain (level);
              return tpdf16 (out, 9);
          } },
        { "noise -100 dBFS, 16-bit", noise (-100.0f, true) },
        { "noise -90 dBFS, 16-bit", noise (-90.0f, true) },
        { "noise -80 dBFS, 16-bit", noise (-80.0f, true) },
        { "noise -70 dBFS, 16-bit", noise (-70.0f, true) },
        { "noise -60 dBFS, 16-bit", noise (-60.0f, true) },
        { "noise -100 dBFS, float", noise (-100.0f, false) },
        { "noise -80 dBFS, float", noise (-80.0f, false) },
        // Clipped at full scale in the recorder's 16 bits and kept so: the
        // original peaked 1, 3 or 6 dB over full scale, above the -0.3 dBFS
        // ceiling the rebuilt peaks are brought under. No adeclip column.
        { "clipped at 0 dBFS, 16-bit", [] (const Speech& s, float level, const juce::String&)
          {
              auto out = s.audio;
              out.applyGain (1.0f / level);
              out = clipped (out, 1.0f);
              forEachSample (out, quantise16);
              return out;
          },
          [] (const Speech& s, float level)
          {
              auto out = s.audio;
              out.applyGain (1.0f / level);
              return out;
          } },
        { "MP3 128 kbps (lame)", [] (const Speech& s, float level, const juce::String& key)
          { return mp3 (clipped (s.audio, level), s.rate, key + "-mp3-128", 128); } },
        { "MP3 64 kbps (lame)", [] (const Speech& s, float level, const juce::String& key)
          { return mp3 (clipped (s.audio, level), s.rate, key + "-mp3-64", 64); } },
    };

    for (size_t k = 0; k < cases.size(); ++k)
        for (const float levelDb : { -1.0f, -3.0f, -6.0f })
        {
            const auto level = juce::Decibels::decibelsToGain (levelDb);
            Pooled pooled;
            for (size_t f = 0; f < speech.size(); ++f)
            {
                const auto& s = speech[f];
                const auto key = juce::String (cases[k].label).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")
                                 + "-" + juce::String ((int) -levelDb) + "-" + juce::String ((int) f);
                const auto damaged = cases[k].damage (s, level, key);
                if (damaged.getNumSamples() == 0)
                    return 1;
                auto repaired = damaged;
                pooled.runs += fx::deClip (repaired, s.rate);
                if (cases[k].reference)
                {
                    pooled.add (s.audio, cases[k].reference (s, level), level, damaged, repaired, nullptr, s.name);
                    continue;
                }
                const auto theirs = adeclip (damaged, s.rate, key);
                pooled.add (s.audio, s.audio, level, damaged, repaired, &theirs, s.name);
            }
            row (cases[k].label, levelDb, pooled);
            for (const auto& file : pooled.worseFiles)
                std::printf ("  further from the original: %s\n", file.toRawUTF8());
        }

    return musicCases() ? 0 : 1;
}
