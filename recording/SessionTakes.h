#pragma once

#include "document/Layout.h"
#include "multitrack/Session.h"

#include <vector>

/** Turns the takes of a recording into audio the target can hold.

    convertTake gives the segments of a take from offset to its end at
    another rate: the take itself when the rates match, else a converted
    copy streamed block by block into a new store, so a long take never has
    to fit in memory. False with the reason when the copy cannot be written. */
bool convertTake (const SampleStorePtr& store, juce::int64 offset, double takeRate, double toRate,
                  Layout::SegmentList& segments, juce::String& error);

/** Added to the name of a take (its clip, new file or undo step) that lost
    audio because the disk could not keep up, so the gap can be found later. */
extern const char* const lostAudioMark;

/** The takes of a recording onto armed tracks, as the recorder's stop left them. */
struct SessionTakes
{
    std::vector<SampleStorePtr> stores;  // one per take, null where nothing was kept
    std::vector<bool> failed;            // the take's writer failed (a full disk)
    std::vector<int> tracks;             // the track of each take, in take order
    double takeRate = 44100.0;           // the device's rate when the recording began
    int latency = 0;                     // output plus input latency, in take samples
    juce::int64 recordStart = 0;         // in session samples at the session's rate then
    int takeNumber = 1;                  // numbers the clip names: "<track> take <n>"
    bool lostAudio = false;              // the capture lost audio: the names carry lostAudioMark
};

/** What keepSessionTakes did. */
struct SessionTakesResult
{
    /** Clips added, one per kept take. */
    int kept = 0;

    /** The samples trimmed from the start of every take: the latency, or
        the first kept take's length less one when that is shorter. */
    juce::int64 trim = 0;

    /** The first kept take's length after the trim, in take samples. */
    juce::int64 keptLength = 0;

    /** One line per take that failed ("Recording failed on Track 2: could
        not write to disk") or could not be converted. */
    juce::StringArray problems;

    /** Takes whose converted copy could not be written: intact at the take
        rate, for the caller to open on their own rather than lose. */
    std::vector<SampleStorePtr> unconverted;
};

/** The shortest take that is kept: 50 ms at the take rate. */
juce::int64 minimumTakeLength (double takeRate) noexcept;

/** Places each take that exists and is at least the minimum length as a
    clip named "<track name> take <n>" on its track at the record start,
    the latency trimmed from its start, as one undo step of the session.

    A failed take does not make the others go: every take whose store is
    long enough is kept, and the trim and lengths come from the first kept
    one. A session that already holds clips at another rate than the takes
    gets converted copies (block by block); an empty session takes the
    takes' rate. Message thread. */
SessionTakesResult keepSessionTakes (Session& session, const SessionTakes& takes);
