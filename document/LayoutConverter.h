#pragma once

#include "document/Layout.h"

#include <functional>

/** Streams the audio of a layout into one new sample store, block by block,
    mapping it to a channel count and converting its rate on the way.

    The output channel c reads the layout's channel min (c, 1): a mono layout
    written as stereo is doubled, a stereo layout written as mono keeps its
    left channel. When the rates differ by 0.5 Hz or more the audio goes
    through the sinc resampler; the result then holds the import's rounding
    of the converted length.

    Paste, and every job that turns a document or clip into a new store at
    another rate (mix down, recording, batch conversion), uses this one
    converter. It runs entirely on the calling thread.
*/
struct LayoutConversion
{
    /** Channels of the new store: 1 or 2 (others are limited to that). */
    int channels = 2;

    /** The layout's rate and the new store's rate, in Hz. */
    double fromRate = 44100.0;
    double toRate = 44100.0;
};

/** Writes [0, totalLength) of source into a new store, converted as asked.

    progress (may be empty) is called after every block with the fraction
    done and cancels by returning false. On success result holds the new
    store and error is empty. On a cancel ("Cancelled") or a write failure
    ("Could not write to the temp folder (disk full?)") it gives false,
    result is null and no store file is left behind. */
bool convertLayoutToStore (const Layout& source, const LayoutConversion& conversion,
                           SampleStorePtr& result, juce::String& error,
                           const std::function<bool (float)>& progress = {});

/** True when two rates are close enough (under 0.5 Hz apart) that audio at
    one plays unconverted at the other. */
bool ratesMatch (double a, double b) noexcept;
