/*
 * Turns the cue entries in the JUCE reader's metadata into a sorted cue list. Label texts are
 * collected first, keyed by cue identifier, so that each cue point can then look up its name.
 */
#include "document/WavCues.h"

#include <algorithm>
#include <map>

std::vector<ExportCue> readWavCues (const juce::File& file, juce::AudioFormatManager& formats)
{
    std::vector<ExportCue> cues;

    const auto extension = file.getFileExtension().toLowerCase();
    if (extension != ".wav" && extension != ".bwf")
        return cues;

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return cues;

    const auto& values = reader->metadataValues;

    // The reader fills the entries that are in the file; the counts are the
    // file's own claims and may be far larger, so the walk ends at the first
    // entry that is missing.
    std::map<juce::String, juce::String> labels;
    const auto labelCount = values.getValue ("NumCueLabels", "0").getLargeIntValue();
    for (juce::int64 i = 0; i < labelCount; ++i)
    {
        const auto prefix = "CueLabel" + juce::String (i);
        if (! values.containsKey (prefix + "Identifier"))
            break;

        // If two labels share an identifier, the later one wins.
        labels[values.getValue (prefix + "Identifier", {})] = values.getValue (prefix + "Text", {});
    }

    const auto pointCount = values.getValue ("NumCuePoints", "0").getLargeIntValue();
    for (juce::int64 i = 0; i < pointCount; ++i)
    {
        const auto prefix = "Cue" + juce::String (i);
        if (! values.containsKey (prefix + "Offset"))
            break;

        const auto offset = values.getValue (prefix + "Offset", "-1").getLargeIntValue();
        // A cue out of range is skipped without ending the walk, unlike a missing entry.
        if (offset < 0 || offset > reader->lengthInSamples)
            continue;

        const auto found = labels.find (values.getValue (prefix + "Identifier", {}));
        auto name = found != labels.end() ? found->second : juce::String();
        // Numbered in file order before sorting, so the third accepted cue is "Cue 3" even if it
        // ends up first in the list.
        if (name.isEmpty())
            name = "Cue " + juce::String ((int) cues.size() + 1);

        cues.push_back ({ offset, name });
    }

    // Stable, so cues at the same position keep their file order.
    std::stable_sort (cues.begin(), cues.end(), [] (const ExportCue& a, const ExportCue& b) { return a.position < b.position; });
    return cues;
}
