#pragma once

#include "asr_worker/Output.h"
#include "asr_worker/Recognition.h"

#include <vector>

namespace asr
{
/** The worker's own listen for fillers, for when no second listen ran: where
    the audio holds one voiced sound on a level pitch long enough to be a
    filled pause (see HeldSound), the chunk is decoded again over that stretch
    held to either a filler word or the words the recogniser wrote there. When
    a filler wins it takes those words' place, marked as added, as the second
    listen's fillers are, and carries those words and the recogniser's
    confidence in them; otherwise the words stand. Both must agree: a held
    sound that decodes as the recogniser's word, or a word that decodes as a
    filler without holding its sound, changes nothing.

    words are the chunk's words (times from the recording's start), samples
    the chunk's 16 kHz audio, which starts at t0 seconds. */
void listenForHeldFillers (std::vector<OutputWord>& words, const float* samples, int count, double t0, char who,
                           Recogniser& recogniser);

/** The filler words the decode offers, in the order it tries them. */
const std::vector<std::string>& heldFillerWords();

/** The short words speakers draw out as they think, which the decode offers
    after the fillers: a held sound that decodes as one of them is a word. */
const std::vector<std::string>& drawnOutWords();
} // namespace asr
