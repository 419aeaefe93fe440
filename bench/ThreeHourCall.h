/*
 * Builds an analysis by hand instead of running one. A running time moves forward as words are
 * added, and turns and overlaps are placed from it on the way; the length, the audio layout and
 * the level curve are then worked out from where it ends, so the words must come first. The levels
 * are written from the word times and not measured from the noise, so the two need not agree.
 * Every caller shares the one const result.
 */
#pragma once

// The Auto Edit benchmarks' synthetic three-hour phone-in: 30,000 words with
// fillers, repeats, pauses, swearing and phone numbers over 44.1 kHz stereo
// audio that repeats one 10 s store. Made once, on first use.
#include "autoedit/Analysis.h"
#include "document/StoreWriter.h"

#include <algorithm>
#include <iterator>

namespace bench
{
inline const autoedit::Analysis& threeHourCall()
{
    static const autoedit::Analysis analysis = []
    {
        autoedit::Analysis a;
        a.rate = 44100.0;
        a.channels = 2;
        a.speakersKnown = true;
        a.speakersMethod = "bandwidth";

        juce::Random random (3);
        juce::AudioBuffer<float> tenSeconds (2, 441000);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < tenSeconds.getNumSamples(); ++i)
                tenSeconds.setSample (c, i, 0.01f * (random.nextFloat() - 0.5f));
        const auto store = storeFromBuffer (tenSeconds);

        static const char* everyday[] = { "so", "the", "council", "said", "that", "we", "would", "get",
                                          "new", "bins", "but", "nothing", "happened", "and", "I", "rang", "again" };
        static const char* number[] = { "oh", "seven", "seven", "double", "oh", "nine", "one", "two", "three", "four" };
        double t = 0.5;
        bool presenter = false;
        // A word lasts 0.22 s and the next starts 0.35 s after it, leaving a 0.13 s gap. The
        // speaker is read by reference, so it follows the current turn.
        const auto add = [&] (const char* text)
        {
            a.words.push_back ({ t, t + 0.22, text, autoedit::normaliseWord (text), presenter });
            t += 0.35;
        };
        // Counts steps, not words: a step can add two or ten, so the total may end a little over
        // 30,000.
        for (int i = 0; a.words.size() < 30000; ++i)
        {
            if (i % 40 == 0)
            {
                // 40 steps of 0.35 s make 14 s; repeats, numbers and pauses make a turn's words
                // run past that end. The flag flips here, before the turn's words are added, so
                // the presenter opens.
                a.turns.push_back ({ t, t + 14.0, presenter = ! presenter });
                if (i % 400 == 0)
                    a.overlaps.push_back ({ t - 0.3, t + 0.2 });
            }
            if (i % 50 == 7)
                add ("um");
            else if (i % 97 == 3)
            {
                add ("the");
                add ("the");
            }
            else if (i % 300 == 11)
                add ("fucking");
            else if (i % 500 == 13)
                for (auto* w : number)
                    add (w);
            else
                add (everyday[random.nextInt ((int) std::size (everyday))]);
            if (i % 150 == 149)
                t += 1.2;
        }
        const auto seconds = t + 0.5;
        a.length = (juce::int64) (seconds * a.rate);

        Layout::SegmentList pieces;
        // Each piece reads the same store from its start; the last is cut to the samples left.
        for (juce::int64 at = 0; at < a.length; at += 441000)
            pieces.push_back ({ store, 0, std::min ((juce::int64) 441000, a.length - at) });
        a.audio = makeLayout (std::move (pieces), 2);

        // One level per 10 ms. The curve ends 0.5 s past the final running time, so the last
        // word's indexes stay inside it.
        a.level.assign ((size_t) (seconds * 100.0), -60.0f);
        for (auto& w : a.words)
            for (auto k = (size_t) (w.start * 100.0); k < (size_t) (w.end * 100.0); ++k)
                a.level[k] = -20.0f;
        a.quietDb = -40.0f;
        a.speechDb = -20.0f;
        a.roomDb = -60.0f;
        return a;
    }();
    return analysis;
}
} // namespace bench
