#pragma once

#include "multitrack/Session.h"

#include "document/AudioDocument.h"

/** How a clip finds the Edit View document it shows, and which part of it. */
namespace ClipDocument
{
/** Whether the clip shows less than its whole source store. */
bool isPartial (const Session::Clip& clip) noexcept;

/** Whether the document (holding audio) is where the source came from: the
    same document id, or, for a source not edited since, the same file path
    (compared exactly: on Linux two paths differing in case are two files). */
bool isSourceOf (const AudioDocument& document, const SourceAudio& source);

/** The clip's part of the document, converted from session samples by the
    ratio of the rates and clamped into the document. */
AudioDocument::SampleRange partInDocument (const Session::Clip& clip, double documentRate, double sessionRate,
                                           juce::int64 documentLength) noexcept;
} // namespace ClipDocument
