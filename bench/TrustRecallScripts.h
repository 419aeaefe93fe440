#pragma once

// What the trust benchmark's recall sets say (marks as in TrustScripts.h):
// phone-ins where the caller swears in fluent speech, the words laid end to
// end inside each phrase as a speaker runs them together, and phone-ins where
// the presenter (on the studio's wide band) and the caller (down the line)
// each read out a phone number.
#include "bench/TrustScripts.h"

namespace bench
{
/** Eleven swear words a call, each run into the words beside it. */
inline const std::vector<Script>& swearScripts()
{
    static const std::vector<Script> all {
        { "council", { "en-us", "en-gb+f2" },
          { { true, "You are on the air, go ahead." },
            { false, "Honestly he is an ^arsehole and he knows it. The whole lot of them are ^fucking useless, a bunch of ^bastards." },
            { true, "Let us keep it clean please." },
            { false, "Sorry, but it is ^bullshit. The street stinks of ^shit all week. My neighbour called him a ^wanker to his face." },
            { true, "What did he say to that?" },
            { false, "He told her to ^fuck off. What a ^prick. The plan is ^bollocks from start to finish, and that ^twat knows it. I am sick of these ^dickheads." } },
          true, false, false, true },
        { "lights", { "en-us+m7", "en-us+f3" },
          { { true, "Next caller, you are on the drive time show." },
            { false, "The ^fucking lights on the bridge are broken again. Some ^bastard drove straight through the red." },
            { true, "Go on." },
            { false, "It is ^bullshit that nobody fixed them. The drivers are ^pricks and the council are ^wankers. ^Shit like this happens every day." },
            { true, "Was anybody hurt?" },
            { false, "One ^twat nearly hit my son. I shouted at the ^dickhead and he laughed. What a ^bitch of a morning. Total ^bollocks. ^Fuck me." } },
          true, false, false, true },
        { "football", { "en-gb", "en-us+m3" },
          { { true, "Let us talk about the match. Hello caller." },
            { false, "We were ^shit on Saturday. The referee was a ^wanker from start to finish." },
            { true, "What about the team?" },
            { false, "Our keeper is a ^fucking disgrace, and the defence are ^bollocks. The manager is a ^prick who never listens." },
            { true, "Strong words." },
            { false, "Every week the same ^bullshit. The owners are ^bastards, the chairman is an ^arsehole, and the ^twats in the stand just laugh. ^Fuck it. I am done with these ^dickheads." } },
          true, false, false, true },
    };
    return all;
}

/** A phone number read out on the studio's band, then one down the line. */
inline const std::vector<Script>& numberScripts()
{
    static const std::vector<Script> all {
        { "lines", { "en-us", "en-gb+f2" },
          { { true, "Our lines are open. Call us on {oh eight oh oh one two three four five six seven} now." },
            { false, "Hello. My number is {oh seven nine one one two three four five six seven} if you need it." },
            { true, "Thank you, we will call you back." } } },
        { "texts", { "en-gb", "en-us+m3" },
          { { true, "Text the show on {oh seven seven zero zero nine zero zero one two three} any time." },
            { false, "You can ring me back on {oh one four one double five six seven eight nine} please." },
            { true, "Lovely, thanks for that." } } },
        { "tickets", { "en-us+m7", "en-us+f3" },
          { { true, "For tickets ring {zero two zero seven nine four six one two three four} today." },
            { false, "I am on {oh seven eight double oh four five three three two one} after lunch." },
            { true, "Great, we will pass that on." } } },
    };
    return all;
}
} // namespace bench
