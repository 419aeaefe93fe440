#pragma once

#include "document/AudioDocument.h"

#include <array>
#include <functional>

/** One internal audio clipboard: pieces of shared stores, so copying a
    selection copies no samples, with the rate and channel count they hold. */
struct Clipboard
{
    Layout::SegmentList segments;
    double sampleRate = 0.0;
    int channels = 2;

    bool isEmpty() const noexcept               { return segments.empty(); }
    juce::int64 getLength() const noexcept      { return segmentsLength (segments); }
};

/** The Edit View's six clipboards and which one is current, with the audio
    work behind Cut, Copy, Paste, Paste to New and Mix Paste.

    Every operation that writes a new store checks that it was written: on a
    full disk it gives false with AudioDocument::diskFullMessage and leaves
    the clipboards (and the caller's document) as they were.

    Message thread only.
*/
class Clipboards
{
public:
    static constexpr int numClipboards = 6;

    /** Mix Paste's ways of placing the clip. */
    enum class MixMode : int { insert = 0, overlap = 1, replace = 2 };

    /** The loudest and quietest volume Mix Paste accepts, in dB; at the floor the clip is silent. */
    static constexpr double minimumMixDb = -100.0;
    static constexpr double maximumMixDb = 40.0;

    Clipboards() = default;

    int getCurrentIndex() const noexcept                 { return current; }
    const Clipboard& getCurrent() const noexcept         { return slots[(size_t) current]; }
    const Clipboard& get (int index) const noexcept      { return slots[(size_t) juce::jlimit (0, numClipboards - 1, index)]; }

    /** Makes a clipboard current (the index is limited to 0..5) and gives the
        status text that reports it. */
    juce::String select (int index);

    /** Fills the current clipboard from the document's selection. False with
        an empty error when nothing is selected; false with a message, the
        clipboard unchanged, when the one-channel copy of a stereo file could
        not be written. */
    bool copyFrom (const AudioDocument& document, juce::String& error);

    /** Puts a clipboard's earlier contents back (undoing a copy whose edit failed). */
    void restore (int index, Clipboard previous);

    /** A progress callback of the conversions below: takes the fraction done
        and answers whether to go on (false cancels). May be empty. */
    using Progress = std::function<bool (float fraction)>;

    /** True when pasting the clip into the document takes a conversion: the
        rates are 0.5 Hz or more apart and the document holds audio. */
    static bool pasteNeedsConversion (const Clipboard& clip, const AudioDocument& document) noexcept;

    /** The clip's audio at a rate: its own pieces when the rates are within
        0.5 Hz of each other, else one new store converted through the sinc
        resampler. False with a message when the converted store could not
        be written, or "Cancelled". Reads only the clip: safe on any thread. */
    static bool segmentsAtRate (const Clipboard& clip, double rate, Layout::SegmentList& result, juce::String& error,
                                const Progress& progress = {});

    /** The clip's audio as one new store of its own channel count and rate,
        written in 65536-sample blocks (Paste to New). Null with a message
        when it is empty or could not be written, or "Cancelled". Reads only
        the clip: safe on any thread. */
    static SampleStorePtr writeToStore (const Clipboard& clip, juce::String& error, const Progress& progress = {});

    /** The volume Mix Paste uses for a typed value: limited to the accepted
        range, and 0 dB for a value that is not a number. */
    static double clampMixDb (double db) noexcept;

    /** The linear gain of a Mix Paste volume (after clampMixDb); 0 at the floor. */
    static float mixGain (double db) noexcept;

    /** The result of a Mix Paste, ready for the document edit. */
    struct MixResult
    {
        SampleStorePtr store;        // the clip as mixed, at the document's rate and channel count
        juce::int64 position = 0;    // where it goes
        juce::int64 count = 0;       // its length
    };

    /** What a Mix Paste needs of the document, taken on the message thread so
        that the mix itself can run on another. */
    struct MixTarget
    {
        LayoutPtr layout;            // the document's audio as it was
        double sampleRate = 0.0;
        int channels = 1;            // 1 or 2
        juce::int64 position = 0;    // the selection start, else the cursor
    };

    static MixTarget mixTargetOf (const AudioDocument& document);

    /** Mixes a clip for the document: the clip mapped to the document's
        channels, converted to its rate, scaled by the volume and, in overlap
        mode, summed with the document's audio from the position; written
        into a new store. False with a message when nothing could be written
        or read, or "Cancelled" (error empty when there is nothing to mix).
        Reads only the clip and the target: safe on any thread. */
    static bool renderMix (const Clipboard& clip, const MixTarget& target, MixMode mode, double db, MixResult& result,
                           juce::String& error, const Progress& progress = {});

private:
    std::array<Clipboard, numClipboards> slots;
    int current = 0;
};
