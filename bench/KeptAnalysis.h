#pragma once

// A listening run kept beside a benchmark's recording, so the planner can be
// measured again on the same words in seconds.
#include "autoedit/Analysis.h"

namespace bench
{
/** What the listening run learned, kept so the planner can be run again on it. */
inline void saveAnalysis (const autoedit::Analysis& a, const juce::File& file)
{
    juce::Array<juce::var> words, turns, overlaps, level;
    for (const auto& w : a.words)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("start", w.start);
        o->setProperty ("end", w.end);
        o->setProperty ("text", w.text);
        o->setProperty ("norm", w.norm);
        o->setProperty ("presenter", w.presenter);
        o->setProperty ("added", w.added);
        o->setProperty ("tilt", w.tiltDb);
        o->setProperty ("untimed", w.untimed);
        o->setProperty ("confidence", w.confidence);
        // An added filler keeps what the recogniser wrote in its place: the
        // planner weighs a filler over a word it was sure of differently.
        if (w.added && w.replaced.isNotEmpty())
        {
            o->setProperty ("replaced", w.replaced);
            o->setProperty ("replacedConfidence", w.replacedConfidence);
        }
        words.add (juce::var (o));
    }
    for (const auto& t : a.turns)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("start", t.start);
        o->setProperty ("end", t.end);
        o->setProperty ("presenter", t.presenter);
        turns.add (juce::var (o));
    }
    for (const auto& t : a.overlaps)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("start", t.start);
        o->setProperty ("end", t.end);
        overlaps.add (juce::var (o));
    }
    for (auto v : a.level)
        level.add (v);
    auto* root = new juce::DynamicObject();
    root->setProperty ("words", words);
    root->setProperty ("turns", turns);
    root->setProperty ("overlaps", overlaps);
    root->setProperty ("level", level);
    root->setProperty ("speakersKnown", a.speakersKnown);
    root->setProperty ("speakersMethod", a.speakersMethod);
    root->setProperty ("quietDb", a.quietDb);
    root->setProperty ("speechDb", a.speechDb);
    root->setProperty ("roomDb", a.roomDb);
    root->setProperty ("singleVoice", a.singleVoice);
    file.replaceWithText (juce::JSON::toString (juce::var (root), true));
}

/** The worker's result line for the words of a kept listening run, as the
    worker prints it: a stand-in worker that prints this line lets the
    listening run find the turns, levels and tilts again from the audio with
    the code of today, while the words stay those the worker gave. A word
    carries its speaker only when the run had turns to hand the worker. */
inline juce::String workerResultOf (const juce::File& keptAnalysis)
{
    const auto root = juce::JSON::parse (keptAnalysis);
    const bool speakersKnown = root["speakersKnown"];
    juce::Array<juce::var> words;
    if (const auto* kept = root["words"].getArray())
        for (const auto& o : *kept)
        {
            auto* w = new juce::DynamicObject();
            w->setProperty ("text", o["text"]);
            w->setProperty ("start", o["start"]);
            w->setProperty ("end", o["end"]);
            w->setProperty ("added", o["added"]);
            w->setProperty ("untimed", o["untimed"]);
            // A word the recogniser gave no confidence was kept as -1.
            if ((double) o["confidence"] >= 0.0)
                w->setProperty ("confidence", o["confidence"]);
            if (o.hasProperty ("replaced"))
            {
                w->setProperty ("replaced", o["replaced"]);
                if ((double) o["replacedConfidence"] >= 0.0)
                    w->setProperty ("replacedConfidence", o["replacedConfidence"]);
            }
            if (speakersKnown)
                w->setProperty ("who", (bool) o["presenter"] ? "P" : "C");
            words.add (juce::var (w));
        }
    auto* result = new juce::DynamicObject();
    result->setProperty ("words", words);
    return juce::JSON::toString (juce::var (result), true);
}
} // namespace bench
