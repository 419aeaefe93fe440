/*
 * Brings a session's sources back in step with the documents they came from, in three calls made
 * in order. collect gathers the stale sources of each document into a job along with the layout to
 * render, render fills in each job's store at the session's rate, and apply puts those stores into
 * the session and marks the sources as up to date. render touches only the jobs, not the session
 * or the documents. apply passes each result on unchecked, so it belongs after a render that
 * returned true.
 */
#include "multitrack/ClipSync.h"

#include "document/LayoutConverter.h"

#include <algorithm>

namespace ClipSync
{
namespace
{
juce::String jobName (const AudioDocument& document)
{
    if (document.getFile() != juce::File())
        return document.getFile().getFileName();

    if (document.getUntitledName().isNotEmpty())
        return document.getUntitledName();

    return "the file";
}

bool holdsAudio (const AudioDocument& document)
{
    return document.isLoaded() && document.getLength() > 0;
}
} // namespace

JobList collect (const Session& session, const std::vector<const AudioDocument*>& documents,
                 int liveIndex, const juce::File* savedFile)
{
    JobList jobs;

    if (session.isEmpty())
        return jobs;

    for (int i = 0; i < (int) documents.size(); ++i)
    {
        const auto* document = documents[(size_t) i];
        const bool isSaved = savedFile != nullptr && i == liveIndex;

        // Skipping inside the loop, rather than filtering the list beforehand, keeps i comparable
        // with liveIndex.
        if (document == nullptr || ! holdsAudio (*document))
            continue;

        // An unmodified document holds its file's audio; only the sources
        // that took its edits since undone (its own, marked edited) are out
        // of step with it. Another document's edits of the same file stay.
        const bool unmodified = ! document->isModified() && ! isSaved;
        const auto id = document->getId();

        auto layout = document->getLayout();
        if (layout == nullptr || layout->totalLength == 0)
            continue;

        const auto path = isSaved ? savedFile->getFullPathName() : document->getFile().getFullPathName();
        auto sources = session.sourcesFor (id, path);

        // After a save every source found is kept, even one that has already seen this layout,
        // because apply still has to give it the new path and clear its edited mark.
        if (! isSaved)
        {
            sources.erase (std::remove_if (sources.begin(), sources.end(),
                                           [&layout, &id, unmodified] (const SourceAudioPtr& source) {
                                               // layoutSeen does not keep its layout alive. Once
                                               // that layout is gone, lock() gives null, which
                                               // cannot equal the non-null layout here, so the
                                               // source counts as out of step.
                                               return source->layoutSeen.lock() == layout
                                                      || (unmodified && ! (source->edited && source->docId == id));
                                           }),
                           sources.end());
        }

        if (sources.empty())
            continue;

        Job job;
        job.layout = std::move (layout);
        job.channels = document->getNumChannels();
        job.rate = document->getSampleRate();
        job.id = document->getId();
        job.name = jobName (*document);
        // An empty path tells apply that this job does not come from a save.
        job.path = isSaved ? path : juce::String();
        job.unmodifiedFile = unmodified ? document->getFile().getFullPathName() : juce::String();
        job.sources = std::move (sources);
        jobs.push_back (std::move (job));
    }

    return jobs;
}

bool needsProgressWindow (const JobList& jobs) noexcept
{
    // Each job is measured by itself, not the total, so many small jobs open no window. The count
    // is widened to 64 bits before multiplying.
    for (const auto& job : jobs)
        if (job.layout != nullptr && (juce::int64) job.channels * job.layout->totalLength > progressWindowSamples)
            return true;

    return false;
}

bool render (JobList& jobs, double sessionRate, const std::function<bool (float)>& progress)
{
    const auto n = (double) jobs.size();

    for (size_t i = 0; i < jobs.size(); ++i)
    {
        auto& job = jobs[i];
        // Maps one job's progress onto the whole run: with 4 jobs, the second at 0.5 reports (1 +
        // 0.5) / 4 = 0.375. Without a callback the work simply carries on.
        const auto part = [&progress, i, n] (float p) {
            return ! progress || progress ((float) (((double) i + (double) p) / n));
        };

        job.result = job.layout != nullptr ? renderForSession (*job.layout, job.channels, job.rate, sessionRate, part)
                                           : nullptr;
        // The first job without a store ends the run. Earlier jobs keep their results, but the
        // list as a whole is not ready for apply.
        if (job.result == nullptr)
            return false;
    }

    return true;
}

juce::StringArray apply (Session& session, const JobList& jobs)
{
    juce::StringArray names;

    for (const auto& job : jobs)
    {
        session.updateSources (job.sources, job.result);

        // The jobs are const but hold pointers to the sources, so these marks land on the shared
        // objects themselves.
        for (const auto& source : job.sources)
        {
            source->docId = job.id;
            // The next collect skips this source for as long as the document still has this same
            // layout object.
            source->layoutSeen = job.layout;

            if (job.path.isNotEmpty())
            {
                source->file = job.path;
                source->edited = false;
            }
            else
            {
                // Its audio now differs from its file, so saving the session
                // writes it out; unless the document is back to that file.
                const bool backToFile = job.unmodifiedFile.isNotEmpty() && source->file == job.unmodifiedFile;
                // A source without a file is never marked edited here, as it has no file to differ
                // from.
                source->edited = source->file.isNotEmpty() && ! backToFile;
            }
        }

        names.add (job.name);
    }

    return names;
}
} // namespace ClipSync

SampleStorePtr wholeStoreOf (const Layout& layout)
{
    // Only a single segment spanning its store from first sample to last can stand for that store;
    // any cut or join gives null.
    if (layout.getNumSegments() != 1)
        return nullptr;

    const auto& piece = layout.segments.front();
    return piece.store != nullptr && piece.offset == 0 && piece.length == piece.store->length ? piece.store : nullptr;
}

SampleStorePtr renderForSession (const Layout& layout, int channels, double documentRate, double sessionRate,
                                 const std::function<bool (float)>& progress)
{
    // With equal rates and an uncut layout the existing store is shared instead of being rendered
    // again. An edited layout goes through the conversion even at equal rates.
    if (ratesMatch (documentRate, sessionRate))
        if (auto whole = wholeStoreOf (layout))
            return whole;

    LayoutConversion conversion;
    conversion.channels = channels;
    conversion.fromRate = documentRate;
    conversion.toRate = sessionRate;

    SampleStorePtr result;
    juce::String error;
    // If the conversion leaves result null, render reads that as failure.
    convertLayoutToStore (layout, conversion, result, error, progress);
    return result;
}
