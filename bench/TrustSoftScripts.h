#pragma once

// The trust benchmark's soft-answer set (marks as in TrustScripts.h, and
// "<18>No." a word said that many dB under the speaker's own level):
// phone-ins where the caller answers the presenter's question with one word,
// said softly, with a pause before it and after it, as a caller who hesitates
// answers. The word is said and must stay; the pauses either side may go.
// The caller's second turn, softer down the line in every phone-in of the
// bench, holds no soft answer, so each answer lies that many dB under the
// caller's level. Over the three calls each of 12, 18 and 24 dB comes four
// times.
#include "bench/TrustScripts.h"

namespace bench
{
inline const std::vector<Script>& softAnswerScripts()
{
    static const std::vector<Script> all {
        { "repairs", { "en-us", "en-us+f3" },
          { { true, "Good morning, you are on the air." },
            { false, "Morning. The roof over our kitchen has leaked since the spring." },
            { true, "How long now?" },
            { false, "Seven months this week." },
            { true, "Did anybody come out?" },
            { false, "Well. |2| <12>No. |2| Not once." },
            { true, "Is it still coming in?" },
            { false, "When it rains. |2| <18>Yes. |2| Every night." },
            { true, "And the council?" },
            { false, "I rang on Monday. |2| <24>Right. |2| They said write again." },
            { true, "Shall we call the landlord?" },
            { false, "If it helps. |2| <12>Okay. |2| Thank you." } } },
        { "parking", { "en-gb", "en-us+m3" },
          { { true, "This is the drive time show. Go ahead caller." },
            { false, "Hello. They painted new lines outside the shops, and there is nowhere to park." },
            { true, "When was that?" },
            { false, "Two weeks ago." },
            { true, "Was anybody asked?" },
            { false, "Not that I know. |2| <18>No. |2| We got a letter." },
            { true, "Do you get a fine?" },
            { false, "My neighbour did. |2| <24>Yes. |2| Seventy pounds." },
            { true, "Right up to the school gate?" },
            { false, "All the way. |2| <12>Right. |2| Even the corner." },
            { true, "We will ask the council." },
            { false, "That would be good. |2| <18>Okay. |2| I will listen." } } },
        { "library", { "en-us+m7", "en-gb+f2" },
          { { true, "You are on the afternoon show. Hello caller." },
            { false, "Hi. They want to close the library on Saturdays, the one day the children can go." },
            { true, "From when?" },
            { false, "Next month." },
            { true, "Have they said why?" },
            { false, "Money, as ever. |2| <24>No. |2| Not the numbers." },
            { true, "Is there a meeting?" },
            { false, "On Thursday. |2| <12>Yes. |2| In the church hall." },
            { true, "And you will be there?" },
            { false, "With my neighbours. |2| <18>Right. |2| With a letter." },
            { true, "Let us know how it goes." },
            { false, "I will do. |2| <24>Okay. |2| Thanks." } } },
    };
    return all;
}
} // namespace bench
