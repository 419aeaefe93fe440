#pragma once

// What the trust benchmark's "line" set says (marks as in TrustScripts.h):
// phone-ins whose callers give phone numbers and addresses down the line,
// a word said right before the opening "oh" ("is", "on") and, straight
// after the last digit or the street word, a word that sounds like a digit
// or a street word ("won", "to", "tree", "or", "for", "ate"). The numbers
// and addresses are to be cut; the words either side are kept, and no cut
// may take 50 ms or half of one. The callers are flite's awb and rms, rms
// said higher and slower, and espeak-ng's and festival's voices, plain and
// said higher and slower.
#include "bench/TrustScripts.h"

namespace bench
{
inline const std::vector<Script>& lineNumberScripts()
{
    static const std::vector<Script> all {
        { "prize", { "en-us", "en-gb+m3" },
          { { true, "You are on the air, go ahead." },
            { false, "Her phone is {oh seven seven one five two two six four eight} won a prize last year." },
            { true, "And the shop?" },
            { false, "Call them on {oh one one three four five six one one three} to book a request." },
            { true, "Thank you." } },
          true, false, false, true, { "slt", "awb" }, { "kal_diphone", "kal_diphone" } },
        { "surgeons", { "en-gb", "en-us+f3:pitched" },
          { { true, "Our next caller has a garden question." },
            { false, "The number is {oh two zero seven nine four six one five nine} tree surgeons answer it." },
            { true, "Where are you?" },
            { false, "I live at {twenty two acacia avenue} or near it, and text {oh eight oh oh one two three four five six} for a quote." },
            { true, "Lovely." } },
          true, false, false, true, { "awb", "rms:pitched" }, { "kal_diphone", "kal_diphone:pitched" } },
        { "breakfast", { "en-us+m7", "en-gb+f2" },
          { { true, "Good morning, caller." },
            { false, "My mobile is {oh seven nine one one two three four five six eight} ate it all, so ring me on {oh one four one five five six seven eight two} or write." },
            { true, "We will." } },
          true, false, false, true, { "slt", "rms" }, { "kal_diphone", "kal_diphone" } },
    };
    return all;
}
} // namespace bench
