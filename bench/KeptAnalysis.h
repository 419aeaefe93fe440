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

/** Reads a kept listening run back, for the audio it was made of. */
inline void loadAnalysis (const juce::File& file, autoedit::Analysis& a, std::shared_ptr<const Layout> layout, double rate, int length)
{
    const auto root = juce::JSON::parse (file);
    for (const auto& o : *root["words"].getArray())
    {
        autoedit::Word w;
        w.start = o["start"];
        w.end = o["end"];
        w.text = o["text"].toString();
        w.norm = o["norm"].toString();
        w.presenter = o["presenter"];
        w.added = o["added"];
        w.tiltDb = (float) (double) o["tilt"];
        w.untimed = o["untimed"];
        w.confidence = (float) (double) o["confidence"];
        a.words.push_back (w);
    }
    for (const auto& o : *root["turns"].getArray())
        a.turns.push_back ({ o["start"], o["end"], o["presenter"] });
    for (const auto& o : *root["overlaps"].getArray())
        a.overlaps.push_back ({ o["start"], o["end"] });
    for (const auto& v : *root["level"].getArray())
        a.level.push_back ((float) (double) v);
    a.speakersKnown = root["speakersKnown"];
    a.speakersMethod = root["speakersMethod"].toString();
    a.quietDb = (float) (double) root["quietDb"];
    a.speechDb = (float) (double) root["speechDb"];
    a.roomDb = (float) (double) root["roomDb"];
    a.singleVoice = root["singleVoice"];
    a.audio = std::move (layout);
    a.rate = rate;
    a.channels = 2;
    a.start = 0;
    a.length = length;
}
} // namespace bench
