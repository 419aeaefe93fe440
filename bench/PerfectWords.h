#pragma once

// A stand-in for a recogniser that hears every word right and is sure of it:
// the worker's result line for what a trust-benchmark recording really says,
// so the planner's rules can be told apart from the recogniser's mistakes.
#include "bench/TrustCall.h"

namespace bench
{
/** The worker's result line with the recording's true words, each sure
    (confidence 1) and with its speaker. A piece spoken as a whole phrase
    gives its words times spread over it by their letters. With
    softUnheard, the words said softer than their speaker are left out, as
    a recogniser that misses them does, and no word carries its speaker, so
    the turns are found from the audio as they are for the worker's words. */
inline juce::String perfectWorkerResult (const TrustCall& call, bool softUnheard = false)
{
    juce::Array<juce::var> words;
    for (const auto& piece : call.words)
    {
        if (softUnheard && piece.softerDb > 0.0f)
            continue;
        auto said = juce::StringArray::fromTokens (piece.text, " ", "");
        said.removeEmptyStrings();
        const auto letters = juce::jmax (1, said.joinIntoString ("").length());
        auto at = piece.start;
        for (const auto& text : said)
        {
            const auto length = (piece.end - piece.start) * text.length() / letters;
            auto* w = new juce::DynamicObject();
            w->setProperty ("text", text);
            w->setProperty ("start", at);
            w->setProperty ("end", at + length);
            w->setProperty ("confidence", 1.0);
            if (call.phoneIn && ! softUnheard)
                w->setProperty ("who", piece.presenter ? "P" : "C");
            words.add (juce::var (w));
            at += length;
        }
    }
    auto* result = new juce::DynamicObject();
    result->setProperty ("words", words);
    return juce::JSON::toString (juce::var (result), true);
}
} // namespace bench
