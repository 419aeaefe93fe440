#pragma once

// What the trust benchmark's "nextword" set says (marks as in
// TrustScripts.h): phone-ins where a phone number of 8 to 11 digits runs
// straight on into a short word ("if", "any", "to", "is", "on"), as a
// speaker reads a number out and goes on without a pause. The number is
// to be cut; the word after it is kept, and no cut may take 50 ms or half
// of it.
#include "bench/TrustScripts.h"

namespace bench
{
/** Two numbers a call, one read out on the studio's band and one down the
    line, each run into the short word after it. */
inline const std::vector<Script>& numberEdgeScripts()
{
    static const std::vector<Script> all {
        { "studio", { "en-us", "en-gb+f2" },
          { { true, "Call the studio on {oh two zero seven nine four six one} any time today." },
            { false, "Thanks. My mobile is {oh seven seven zero zero nine zero zero nine three one} if the council wants to talk." },
            { true, "We will pass that on." } },
          true, false, false, true },
        { "office", { "en-gb", "en-us+m3" },
          { { true, "Text {eight one two three four five six seven eight} to the show now." },
            { false, "The office number is {oh one four one five five six seven eight nine} is that clear?" },
            { true, "Very clear, thank you." } },
          true, false, false, true },
        { "hours", { "en-us+m7", "en-us+f3" },
          { { true, "Our lines are {oh eight oh oh one two three four five six} on the hour." },
            { false, "Ring me on {oh seven nine one one two three four five six seven} if you need me." },
            { true, "Lovely, thanks for that." } },
          true, false, false, true },
    };
    return all;
}
} // namespace bench
