/*
 * Grades a list of cuts against a parsed score file in two passes that share one flag per cut. The
 * first pass walks the planted events in file order and lets each claim a cut; the second reports
 * cuts that no event claimed. Both add text lines to the returned Score and raise its failure
 * count, so the event pass has to finish before the leftovers can be judged.
 */
#include "app/AutoEditScore.h"

#include <cstdio>

namespace autoeditscore
{
namespace
{
    juce::String format (const char* pattern, const juce::String& text, double a, double b, const juce::String& tail)
    {
        // The pattern must take a string, two doubles and a string, in that order. A line longer
        // than 1023 bytes is cut short.
        char line[1024];
        std::snprintf (line, sizeof (line), pattern, text.toRawUTF8(), a, b, tail.toRawUTF8());
        return juce::String::fromUTF8 (line);
    }
} // namespace

int plantedEventKind (const juce::String& type)
{
    if (type == "filler")                       return autoedit::Filler;
    if (type == "repeat" || type == "retake")   return autoedit::Repeat;
    if (type == "pause")                        return autoedit::Pause;
    if (type == "breath")                       return autoedit::Breath;
    if (type == "swear")                        return autoedit::Swearing;
    if (type == "personal")                     return autoedit::PersonalInfo;
    if (type == "trim")                         return autoedit::IntroOutro;
    return autoedit::Presenter;
}

Score scoreCuts (const juce::var& scoreFile, const std::vector<autoedit::Cut>& cuts, int singleVoice)
{
    Score score;
    const auto* events = scoreFile["events"].getArray();
    if (events == nullptr)
        return score;
    score.hasEvents = true;

    if (scoreFile["mode"].toString() == "voiceOver" && singleVoice != 1)
    {
        score.lines.add ("MISSED: not heard as a voice-over");
        ++score.failures;
    }

    std::vector<bool> used (cuts.size(), false);
    for (const auto& event : *events)
    {
        const auto type = event["type"].toString();
        const int kind = plantedEventKind (type);
        const bool overlap = (bool) event["overlap"];
        const double start = (double) event["start"], end = (double) event["end"];

        juce::String result = "MISSED";
        for (size_t i = 0; i < cuts.size(); ++i)
        {
            const auto& cut = cuts[i];
            const bool kindMatches = cut.kind == kind || (overlap && cut.kind == autoedit::Overlap)
                                  || (kind == autoedit::Filler && cut.kind == autoedit::Sound);
            // The cut has to reach into the event widened by 0.3 s on both sides: for an event at
            // 5.0-5.4 it must end after 4.7 and start before 5.7. Touching a limit exactly is not
            // enough.
            if (used[i] || ! kindMatches || cut.end <= start - 0.3 || cut.start >= end + 0.3)
                continue;
            // A claimed cut is out of reach of later events, so two planted repeats need two cuts,
            // even where one long cut spans both.
            used[i] = true;
            result = "found (" + autoedit::cutKindName (cut.kind, false) + ")";
            break;
        }
        if (result == "MISSED")
            ++score.failures;
        score.lines.add (format ("planted %-11s %6.2f-%6.2f  %s", type, start, end, result));
    }

    for (size_t i = 0; i < cuts.size(); ++i)
    {
        const auto& cut = cuts[i];
        if (used[i] || cut.kind == autoedit::Pause)
            continue;
        char line[1024];
        std::snprintf (line, sizeof (line), "unplanted %s at %.2f: %s", autoedit::cutKindName (cut.kind, false).toRawUTF8(),
                       cut.start, cut.label.toRawUTF8());
        score.lines.add (juce::String::fromUTF8 (line));
        ++score.failures;
    }
    return score;
}
} // namespace autoeditscore
