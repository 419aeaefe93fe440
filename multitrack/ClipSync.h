#pragma once

#include "multitrack/Session.h"

#include "document/AudioDocument.h"

#include <functional>
#include <vector>

/** Bringing clips up to date with the Edit View documents they were taken
    from: each changed document's current audio is rendered once at the
    session's rate and given to every clip source taken from it.

    Collecting the jobs and applying their results run on the message thread;
    rendering touches only the jobs and the documents' immutable layouts, so
    it may run on any thread without a lock. */
namespace ClipSync
{
/** One changed document and the sources to give its audio. */
struct Job
{
    LayoutPtr layout;                   // the document's audio when the jobs were collected
    int channels = 2;
    double rate = 44100.0;
    juce::String id;                    // the document's id
    juce::String name;                  // shown in the status line
    juce::String path;                  // the file just saved, when the sources are to point at it
    juce::String unmodifiedFile;        // the document's file when it is not modified: its audio is that file's again
    std::vector<SourceAudioPtr> sources;
    SampleStorePtr result;              // the rendered audio; null until rendered
};

using JobList = std::vector<Job>;

/** Above this many channel-samples a job is worth a progress window. */
constexpr juce::int64 progressWindowSamples = 10485760;

/** The jobs for the open documents (in list order; liveIndex is the live
    document's place). savedFile, when given, is the file the live document
    was just saved to as a whole: its sources then point at that file, even
    if they were in step. A session without clips gives no jobs; so does a
    document that holds no audio or has a length of 0; sources still made
    from the document's current layout are left out. A document that is not
    modified (and not just saved) gives only its sources marked edited: an
    undo back to the saved audio must reach the clips that took the edit. */
JobList collect (const Session& session, const std::vector<const AudioDocument*>& documents,
                 int liveIndex, const juce::File* savedFile);

/** Whether some job is big enough for a progress window. */
bool needsProgressWindow (const JobList& jobs) noexcept;

/** Renders every job in order at the session rate; stops at the first that
    fails or is cancelled (false). progress (may be empty) gets the overall
    fraction and cancels by answering false. */
bool render (JobList& jobs, double sessionRate, const std::function<bool (float)>& progress);

/** Gives every job's sources their rendered store (fitting their clips) and
    links them to the document; gives the jobs' names in order. A source is
    marked edited when its audio now differs from its file, and unmarked when
    it is its file's audio again. Message thread. */
juce::StringArray apply (Session& session, const JobList& jobs);
} // namespace ClipSync

/** One document's audio as a store at the session rate: the layout's own
    store when it is one whole store at that rate, else a copy, converted
    when the rates differ, streamed block by block. progress (may be empty)
    gets the fraction done and cancels by answering false. Null on a cancel
    or a failed write, with nothing left behind. */
SampleStorePtr renderForSession (const Layout& layout, int channels, double documentRate, double sessionRate,
                                 const std::function<bool (float)>& progress);

/** The layout's store when the layout is exactly one whole store (offset 0,
    its full length), else null. */
SampleStorePtr wholeStoreOf (const Layout& layout);
