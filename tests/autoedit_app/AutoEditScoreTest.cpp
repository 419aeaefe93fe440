// Scoring the console run's cuts against the events planted in a score file.
#include "app/AutoEditScore.h"

#include <gtest/gtest.h>

namespace
{
// Builds a cut with just the fields these tests score on. The label shows up when no event claims
// the cut, because the report then prints it, as in "unplanted Filler at 1.00: um".
autoedit::Cut cut (int kind, double start, double end, const char* label = "cut")
{
    autoedit::Cut c;
    c.kind = kind;
    c.start = start;
    c.end = end;
    c.label = label;
    return c;
}

juce::var scoreFile (const char* json)
{
    return juce::JSON::parse (juce::String (json));
}
} // namespace

TEST (AutoEditScore, PlantedTypesNameTheirCutKinds)
{
    // The lookup is exact and case-sensitive: "filler" gives Filler, while "Filler" falls through
    // to Presenter along with "cough" and the empty text. "repeat" and "retake" share one kind, so
    // a Repeat cut can answer either.
    const struct { const char* type; int kind; } rows[] = {
        { "filler", autoedit::Filler },    { "repeat", autoedit::Repeat },     { "retake", autoedit::Repeat },
        { "pause", autoedit::Pause },      { "breath", autoedit::Breath },     { "swear", autoedit::Swearing },
        { "personal", autoedit::PersonalInfo }, { "trim", autoedit::IntroOutro }, { "Filler", autoedit::Presenter },
        { "cough", autoedit::Presenter },  { "", autoedit::Presenter },
    };
    for (const auto& row : rows)
        EXPECT_EQ (autoeditscore::plantedEventKind (row.type), row.kind) << row.type;
}

// An event claims a cut of a fitting kind when the two ranges come within 0.3 s of each other. For
// a pause planted at 2.00 to 3.00, a cut starting at 3.29 is found and one starting at 3.30 is
// missed. A claimed cut is used up, so a repeat and a retake over one cut leave the retake missed.
TEST (AutoEditScore, EventsTakeTheFirstFittingCutAndLeftoversCount)
{
    using namespace autoedit;
    const struct
    {
        const char* name;
        const char* json;
        std::vector<Cut> cuts;
        // Weighed against the file's mode: with "voiceOver", a 0 here costs one failure and puts a
        // line at the top of the report, while a 1 costs nothing.
        int singleVoice;
        // One count for three things: an event without a cut, an unclaimed cut such as a Filler,
        // and a voice-over not heard as one. An unclaimed Pause adds nothing.
        int failures;
        std::vector<const char*> lines;
    } rows[] = {
        { "a filler found by a filler cut", R"({"events":[{"type":"filler","start":1.0,"end":1.2}]})",
          { cut (Filler, 0.95, 1.25) }, 0, 0, { "planted filler        1.00-  1.20  found (Filler)" } },
        { "a filler found by a sound cut names the sound", R"({"events":[{"type":"filler","start":1.0,"end":1.2}]})",
          { cut (Sound, 1.1, 1.3) }, 0, 0, { "planted filler        1.00-  1.20  found (Sound)" } },
        { "0.3 s either side still fits", R"({"events":[{"type":"pause","start":2.0,"end":3.0}]})",
          { cut (Pause, 3.29, 4.0) }, 0, 0, { "planted pause         2.00-  3.00  found (Pause)" } },
        { "beyond 0.3 s is missed; an unplanted pause is no failure",
          R"({"events":[{"type":"pause","start":2.0,"end":3.0}]})", { cut (Pause, 3.3, 4.0) }, 0, 1,
          { "planted pause         2.00-  3.00  MISSED" } },
        { "two events over one cut: the second is missed",
          R"({"events":[{"type":"repeat","start":1,"end":2},{"type":"retake","start":1.5,"end":2}]})",
          { cut (Repeat, 1.0, 2.0) }, 0, 1,
          { "planted repeat        1.00-  2.00  found (Repeat)", "planted retake        1.50-  2.00  MISSED" } },
        { "an unknown type is matched by a presenter cut only",
          R"({"events":[{"type":"mm-hm","start":1,"end":2}]})", { cut (Filler, 1.0, 2.0, "um"), cut (Presenter, 1.0, 2.0) }, 0,
          1, { "planted mm-hm         1.00-  2.00  found (Presenter)", "unplanted Filler at 1.00: um" } },
        { "an overlap event takes an overlap cut", R"({"events":[{"type":"talk","overlap":true,"start":1,"end":2}]})",
          { cut (Overlap, 1.0, 2.0) }, 0, 0, { "planted talk          1.00-  2.00  found (Overlap)" } },
        { "a voice-over heard as a phone-in fails once even with every event found",
          R"({"mode":"voiceOver","events":[{"type":"swear","start":1,"end":2}]})", { cut (Swearing, 1.0, 2.0) }, 0, 1,
          { "MISSED: not heard as a voice-over", "planted swear         1.00-  2.00  found (Swearing)" } },
        { "a voice-over heard as one", R"({"mode":"voiceOver","events":[]})", {}, 1, 0, {} },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto score = autoeditscore::scoreCuts (scoreFile (row.json), row.cuts, row.singleVoice);
        // Holds for the last row too: an empty events array still counts as having events.
        EXPECT_TRUE (score.hasEvents);
        EXPECT_EQ (score.failures, row.failures);
        juce::StringArray wanted;
        for (auto* line : row.lines)
            wanted.add (line);
        // Joined into one text, so a missing, extra or reordered line fails, and so does a change
        // in the column padding.
        EXPECT_EQ (score.lines.joinIntoString ("\n"), wanted.joinIntoString ("\n"));
    }
}

TEST (AutoEditScore, AFileWithoutEventsScoresNothing)
{
    for (const char* json : { "", "not json", "{}", R"({"events":"none"})" })
    {
        // This cut would be reported as an unplanted filler if scoring went ahead, so zero
        // failures and no lines show that it stopped for want of an events array.
        const auto score = autoeditscore::scoreCuts (scoreFile (json), { cut (autoedit::Filler, 1.0, 2.0) }, 0);
        EXPECT_FALSE (score.hasEvents) << json;
        EXPECT_EQ (score.failures, 0) << json;
        EXPECT_TRUE (score.lines.isEmpty()) << json;
    }
}
