/*
 * Relates a clip to an open document: whether the clip shows its whole source, whether the
 * document is where that source came from, and which document samples the clip covers.
 */
#include "multitrack/ClipDocument.h"

namespace ClipDocument
{
bool isPartial (const Session::Clip& clip) noexcept
{
    // A clip with no source or store is measured against length 0, so any offset or length makes
    // it partial.
    const juce::int64 sourceLength = clip.source != nullptr && clip.source->store != nullptr
                                         ? clip.source->store->length : 0;
    return ! (clip.offset == 0 && clip.length == sourceLength);
}

bool isSourceOf (const AudioDocument& document, const SourceAudio& source)
{
    if (! document.isLoaded() || document.getLength() <= 0)
        return false;

    if (source.docId.isNotEmpty() && document.getId() == source.docId)
        return true;

    return ! source.edited && source.file.isNotEmpty() && document.getFile() != juce::File()
           && document.getFile().getFullPathName() == source.file;
}

AudioDocument::SampleRange partInDocument (const Session::Clip& clip, double documentRate, double sessionRate,
                                           juce::int64 documentLength) noexcept
{
    const double ratio = sessionRate > 0.0 ? documentRate / sessionRate : 1.0;
    const auto start = juce::jlimit ((juce::int64) 0, documentLength, (juce::int64) ((double) clip.offset * ratio));
    // The end is scaled from offset + length and never falls before start: at ratio 2, offset 100
    // and length 50 give [200, 300), or [200, 250) in a 250-sample document.
    const auto end = juce::jlimit (start, documentLength, (juce::int64) ((double) (clip.offset + clip.length) * ratio));
    return { start, end };
}
} // namespace ClipDocument
