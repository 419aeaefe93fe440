#pragma once

// What the trust benchmark's recordings say. Plain words are kept; "*um*" is
// a planted filler; "~are~" an ordinary word drawn out; "[...]" an abandoned
// start (a retake) that the words after it say again; "|2.5|" a planted pause
// of that many seconds; "{...}" a phone number; "^word" a swear word, which
// is to be bleeped. A comma or full stop leaves a phrase's gap.
#include <vector>

namespace bench
{
/** A voice's name, or the name and ":pitched" for that voice said higher
    and slower (sox lifts it 4 semitones and slows it by a sixth, as a
    different speaker would say the same words). */
struct Voices
{
    const char* presenter = nullptr;
    const char* caller = nullptr;
};

struct ScriptTurn
{
    bool presenter;
    const char* text;
};

struct Script
{
    const char* name;
    Voices voices;                // espeak-ng's; the other synthesizers pick their own
    std::vector<ScriptTurn> turns;
    bool phoneIn = true;          // presenter and caller; otherwise one voice throughout
    bool wholePhrases = false;    // spoken a phrase at a time (as a reader does), not word by word
    bool studio = false;          // one voice through the studio's brightening, not left plain
    bool runOn = false;           // words laid end to end inside a phrase, as fluent speech runs them together
    Voices flite {};              // flite's and festival's voices, where the script picks its own (else the builder's)
    Voices festival {};
};

/** Phone-ins: each word spoken on its own with its true time. */
inline const std::vector<Script>& phoneInScripts()
{
    static const std::vector<Script> all {
        { "buses", { "en-us", "en-us+f3" },
          { { true, "Good morning and welcome back to the breakfast show. Our first caller this morning is on the line from the north of the town. Hello, you are on the air." },
            { false, "Hello, thanks for having me on. *um* I wanted to talk about the buses in our street. They never come on time, |2.5| and the drivers are always in a hurry." },
            { true, "Right." },
            { false, "[Last week I] last week I waited for an hour in the rain. *uh* My neighbour waited even longer, and she is eighty years old." },
            { true, "That sounds awful. What would you like the council to do about it?" },
            { false, "I think they should run more buses in the morning. [And the] and the fares should come down for pensioners. You can call me on {oh seven seven zero zero nine one two three four five six} if the council wants to talk." },
            { true, "Thank you for calling. |3| We will be back after the news at nine, so stay with us." } } },
        { "garden", { "en-gb", "en-us+m3" },
          { { true, "You are listening to the garden hour, and the lines are open. Our next caller has a question about roses." },
            { false, "Good afternoon. *uh* My roses have black spots on every leaf, and I do not know what to do. [I tried the] I tried the spray from the shop, |2.5| but it made no difference at all." },
            { true, "How often do you water them?" },
            { false, "Every evening, *um* from the top with a big can. [The water goes] the water goes all over the leaves." },
            { true, "That is the trouble. Water the soil, not the leaves, and only in the morning. Pick off the spotted leaves and burn them." },
            { false, "Thank you so much. My number is {zero one two three four five six seven eight nine} if you want to hear how they get on." },
            { true, "We would love that. |3| Now the weather for the weekend, after this." } } },
        { "bridge", { "en-us+m7", "en-gb+f2" },
          { { true, "This is the drive time show. Everybody is talking about the new bridge over the river, and our phones are busy. Go ahead caller." },
            { false, "Hi there. [The new bridge] the new bridge is a good idea, *um* but the works have closed the road to the school. My children walk an extra mile every day." },
            { true, "Yes." },
            { false, "And there is no path for them. *uh* The trucks drive fast and the lights are broken. |2.5| Somebody is going to get hurt." },
            { true, "Have you told the council about the lights?" },
            { false, "[I rang them] I rang them twice last month. Nobody called me back. They can reach me on {oh one six one four nine six eight two seven three} any time." },
            { true, "We will put that to the council tomorrow. |3| Thank you for the call, and drive safely out there." } } },
    };
    return all;
}

/** One speaker, a phrase at a time, who draws out ordinary words inside
    sentences as a speaker thinking aloud does, with a few held fillers. */
inline const std::vector<Script>& drawnOutScripts()
{
    static const std::vector<Script> all {
        { "errands", { "en-us", "en-us" },
          { { true, "So how ~are~ you getting on with it? I went down to ~the~ shop on Monday. Do you want tea ~or~ coffee this morning? "
                    "And then ~I~ said to him no. The thing is *um* nobody called back. It was cold ~and~ wet all week. "
                    "~Well~ that was the plan. There is ~a~ problem with the car. So I think *uh* we should go." } },
          false, true, false },
        { "evening", { "en-gb+f3", "en-gb+f3" },
          { { true, "We looked at ~the~ numbers again. After that ~we~ drove home. It was good ~but~ far too short. "
                    "What ~are~ they doing now? My neighbour *er* lives next to the school. You can have this one ~or~ the other one. "
                    "To be honest ~I~ never liked it. ~So~ we left it there. She put it on ~the~ table by the door." } },
          false, true, true },
    };
    return all;
}

/** One voice throughout, as a voice-over or a reading: nothing in it is a
    phone line. */
inline const std::vector<Script>& singleVoiceScripts()
{
    static const std::vector<Script> all {
        { "paragraph", { "en-gb", "en-gb" },
          { { true, "The town library opened its new reading room on Saturday. It took two years to build, and most of the money came from local "
                    "families. The room looks out over the park, and there are chairs by every window. On weekday mornings it is kept quiet for "
                    "students, and in the afternoons there are stories for children. The library is open until eight every evening." } },
          false, true, false },
        { "voiceover", { "en-us", "en-us" },
          { { true, "This winter, the city museum opens its doors to a collection never seen before. Three hundred paintings, from the harbour "
                    "to the hills, tell the story of the people who made this place. |2.5| Tickets are on sale now at the museum shop, and "
                    "children go free every Sunday. The city museum. Where the past comes to life." } },
          false, true, true },
        { "trailer", { "en-us+m3", "en-us+m3" },
          { { true, "Coming up after the news, a special report from the coast. Our reporter spent a week with the fishing crews, out at "
                    "sea before dawn and back in harbour after dark. |2.5| They talk about the weather, the prices and the future of the "
                    "town. Join us at seven, here on the morning programme." } },
          false, true, true },
    };
    return all;
}
} // namespace bench
