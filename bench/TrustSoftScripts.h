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

/** The same, the answers beginning with a fricative ("Sure.", "Fine.",
    "Sorry?"), whose hiss comes before the voice and lies in the noise's
    band, not the voice's. As there, the caller's second turn holds no
    answer; over the three calls each of 12, 18 and 24 dB comes four times,
    and each answer four times. flite and festival say them in voices of
    their own, one of each pitched up. */
inline const std::vector<Script>& softFricativeScripts()
{
    static const std::vector<Script> all {
        { "boiler", { "en-us", "en-gb+f2" },
          { { true, "Good morning, you are on the air." },
            { false, "Morning. Our boiler went out on Friday night." },
            { true, "How long ago?" },
            { false, "Five days now." },
            { true, "Have you rung the landlord?" },
            { false, "Twice now. |2| <24>Sure. |2| Nobody came." },
            { true, "Is the house cold?" },
            { false, "In the evenings. |2| <12>Fine. |2| Not at night." },
            { true, "Can we call them for you?" },
            { false, "Would you mind? |2| <18>Sorry? |2| Call them now?" },
            { true, "Yes, right after the news." },
            { false, "Then thank you. |2| <24>Sure. |2| I will wait." } },
          true, false, false, false, { "awb", "rms" }, { "kal_diphone", "kal_diphone:pitched" } },
        { "allotment", { "en-gb", "en-us+m3" },
          { { true, "This is the drive time show. Go ahead caller." },
            { false, "Hello. The council wants to sell the allotments behind the station." },
            { true, "When did you hear?" },
            { false, "Last week." },
            { true, "All of them?" },
            { false, "Every plot. |2| <18>Sure. |2| Even the old ones." },
            { true, "Are people angry?" },
            { false, "Some of them. |2| <24>Fine. |2| Most are sad." },
            { true, "Will you go to the meeting?" },
            { false, "With my wife. |2| <12>Sorry? |2| On the Tuesday?" },
            { true, "That is the one." },
            { false, "We will be there. |2| <18>Fine. |2| Both of us." } },
          true, false, false, false, { "slt", "rms:pitched" }, { "kal_diphone:pitched", "kal_diphone" } },
        { "market", { "en-us+m7", "en-us+f3" },
          { { true, "You are on the afternoon show. Hello caller." },
            { false, "Hi. They want to move the market off the square to a car park." },
            { true, "Who told you?" },
            { false, "The traders did." },
            { true, "When would that be?" },
            { false, "In the spring. |2| <12>Sure. |2| That is the plan." },
            { true, "Do the traders mind?" },
            { false, "Not all of them. |2| <18>Sorry? |2| The traders?" },
            { true, "Yes, the traders." },
            { false, "They are split. |2| <24>Sorry? |2| Half and half." },
            { true, "Let us know how it goes." },
            { false, "I will do. |2| <12>Fine. |2| Thanks." } },
          true, false, false, false, { "rms", "awb:pitched" }, { "kal_diphone", "kal_diphone" } },
    };
    return all;
}
} // namespace bench
