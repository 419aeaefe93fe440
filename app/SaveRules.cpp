/*
 * Works out what a save writes, where and under which name, and words how it went. The default
 * name and folder feed initialChooserFile; exportTargetFor turns a chosen name into the written
 * one, and changedTypeNote compares the two. makeSaveJob copies range, layout, rate and cues into
 * a SaveJob, and write works from that copy. An error text comes back through a string that copies
 * of the job share, so failedLogText must run after write has ended.
 */
#include "app/SaveRules.h"

#include "document/AudioFileWriter.h"
#include "document/CheckedWavAudioFormat.h"
#include "document/LayoutReader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace
{
// Positions in the exportPresets() list, used as unchecked indexes by inPlaceSaveFormat, so a
// change in the order of that list must be matched here.
constexpr int wav16Row = 0, wav24Row = 1, wavFloatRow = 2, flac16Row = 9, flac24Row = 10;

bool hasFile (const AudioDocument& document)
{
    return document.getFile() != juce::File();
}

/** The extensions of the audio files the editor reads or writes. A name
    ending in anything else ("Show 2.5") has no audio extension to replace. */
bool isAudioExtension (const juce::String& lowerCaseExtension)
{
    // The comparison minds letter case, so callers must lower the extension first and keep its
    // dot.
    static const juce::StringArray known { ".wav", ".bwf", ".aif", ".aiff", ".aifc", ".flac", ".ogg", ".oga",
                                           ".opus", ".mp3", ".mp2", ".mpa", ".wma", ".m4a", ".aac", ".mp4", ".m4b",
                                           ".3gp", ".3g2" };
    return known.contains (lowerCaseExtension);
}
} // namespace

juce::String documentDisplayName (const AudioDocument& document)
{
    if (hasFile (document))
        return document.getFile().getFileName();
    if (document.getUntitledName().isNotEmpty())
        return document.getUntitledName();
    return "Untitled";
}

bool inPlaceSaveFormat (const juce::File& file, int sourceBits, ExportFormat& format)
{
    if (file == juce::File())
        return false;

    const auto extension = file.getFileExtension().toLowerCase();
    // Stays -1 for each extension but the two below, so a .bwf file is refused here although
    // isAudioExtension knows it.
    int row = -1;

    // A depth between two rows goes up: 20 bits fail the first test and pass the second, giving
    // 24-bit WAV, and 32 bits give float. FLAC has no row above 24, so a 32-bit source ends there.
    if (extension == ".wav")
        row = sourceBits <= 16 ? wav16Row : sourceBits <= 24 ? wav24Row : wavFloatRow;
    else if (extension == ".flac")
        row = sourceBits <= 16 ? flac16Row : flac24Row; // FLAC is written at 16 or 24 bits only

    if (row < 0)
        return false;

    format = exportPresets()[(size_t) row];
    return true;
}

ExportTags readWavInfoTags (const juce::File& file)
{
    ExportTags tags;
    if (! file.hasFileExtension ("wav") || ! file.existsAsFile())
        return tags;

    CheckedWavAudioFormat wav;
    // release() gives the stream away: the reader owns it once opened, and true has it deleted
    // when opening fails.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return tags;

    // Refers into the reader, so the texts are copied to tags before the reader goes. A key the
    // file lacks gives an empty text.
    const auto& values = reader->metadataValues;
    tags.title = values.getValue ("INAM", {});
    tags.artist = values.getValue ("IART", {});
    tags.album = values.getValue ("IPRD", {});
    tags.year = values.getValue ("ICRD", {});
    tags.comment = values.getValue ("CMNT", {});
    return tags;
}

ExportFormat startingExportFormat (bool hasLastFormat, const ExportFormat& lastFormat,
                                   const juce::File& documentFile, int sourceBits)
{
    if (hasLastFormat)
    {
        auto format = lastFormat;
        format.tags.title.clear();
        return format;
    }

    const auto& presets = exportPresets();
    auto format = presets[(size_t) juce::jlimit (0, (int) presets.size() - 1,
                                                 exportPresetIndexFor (documentFile.getFullPathName(), sourceBits))];
    format.dither = format.kind != ExportKind::mp3 && format.bits <= 16;
    return format;
}

ExportFormat formatToRemember (const ExportFormat& chosen, double sourceRate, int sourceChannels)
{
    auto format = chosen;
    // Rates less than half a hertz apart count as equal, so 44100.2 against 44100 is kept as 0.
    if (sourceRate > 0.0 && format.sampleRate > 0.0 && std::abs (format.sampleRate - sourceRate) < 0.5)
        format.sampleRate = 0.0;
    // Compared with at most two channels: for a six-channel source a choice of 2 is kept as 0,
    // while a choice of 1 stays 1.
    if (sourceChannels > 0 && format.channels == juce::jmin (sourceChannels, 2))
        format.channels = 0;
    return format;
}

juce::String defaultSaveName (const AudioDocument& document, bool selectionOnly, juce::Time now)
{
    juce::String name;
    if (hasFile (document))
        name = document.getFile().getFileNameWithoutExtension();
    else if (document.getUntitledName().isNotEmpty())
        name = document.getUntitledName();
    else
        name = "Recording " + now.formatted ("%Y-%m-%d %H%M");

    if (selectionOnly)
        name << " (selection)";

    // Appended, not set with withFileExtension, which would take the .5 of "Show 2.5" for an
    // extension and give "Show 2.wav".
    return name + ".wav";
}

juce::File defaultSaveFolder (const AudioDocument& document)
{
    if (hasFile (document))
        return document.getFile().getParentDirectory();

    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    // A missing Music folder leads to the home folder below, so the caller still gets a place to
    // start in.
    if (music.isDirectory())
        return music;

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

juce::File initialChooserFile (const juce::File& defaultFile, const juce::File& lastSaveFolder,
                               const ExportFormat& format)
{
    auto file = lastSaveFolder != juce::File() && lastSaveFolder.isDirectory()
                    ? lastSaveFolder.getChildFile (defaultFile.getFileName())
                    : defaultFile;
    // Replaces what follows the last dot, so the default name must still carry its own extension:
    // "Show 2.5.wav" becomes "Show 2.5.mp3", but a bare "Show 2.5" would become "Show 2.mp3".
    return file.withFileExtension (format.extension);
}

juce::String chooseButtonText (ExportTarget target)
{
    return target == ExportTarget::folder ? "Choose Folder..." : "Choose File...";
}

juce::File exportTargetFor (const juce::File& chosen, const ExportFormat& format)
{
    const auto wanted = "." + format.extension.toLowerCase();
    const auto extension = chosen.getFileExtension().toLowerCase();

    if (extension == wanted)
        return chosen;

    if (isAudioExtension (extension))
        return chosen.withFileExtension (format.extension);

    auto path = chosen.getFullPathName();
    // One closing dot is dropped, so that "Show." becomes "Show.mp3" and not "Show..mp3".
    if (path.endsWithChar ('.'))
        path = path.dropLastCharacters (1);
    return juce::File (path + wanted);
}

juce::String changedTypeNote (const juce::File& chosen, const juce::File& written)
{
    const auto extension = chosen.getFileExtension().toLowerCase();
    if (! isAudioExtension (extension) || extension == written.getFileExtension().toLowerCase())
        return {};

    static const std::pair<const char*, const char*> writtenKinds[] = {
        { ".wav", "WAV" }, { ".bwf", "WAV" }, { ".flac", "FLAC" }, { ".mp3", "MP3" }
    };
    const auto chosenFormat = written.getFileExtension().substring (1).toUpperCase();
    for (const auto& [kindExtension, kind] : writtenKinds)
    {
        if (extension != kindExtension)
            continue;
        juce::String note ("The format chosen is " + chosenFormat + ", so this is saved as " + written.getFileName() + ".");
        // For "take.bwf" written as "take.wav" both sides are WAV, so the advice to choose WAV,
        // which is already chosen, is left out.
        if (chosenFormat != kind)
            note << " To save it as " << kind << ", choose " << kind << " in the save options.";
        return note;
    }

    return "Wavelot can't write " + extension + " files: it writes WAV, FLAC and MP3. This is saved as "
         + written.getFileName() + ".";
}

std::vector<ExportCue> cuesToWrite (const std::vector<ExportCue>& cues, juce::int64 start,
                                    juce::int64 length, juce::int64 documentLength)
{
    const auto end = start + length;
    const bool endIsFileEnd = end >= documentLength;

    std::vector<ExportCue> written;
    // With start 200, length 300 and a document of 1000, cues at 200 and 499 are written at 0 and
    // 299, and one at 500 is left out. With length 800 the end is the document's, so a cue at 1000
    // is written at 800.
    for (const auto& cue : cues)
        if (cue.position >= start && (cue.position < end || (endIsFileEnd && cue.position == end)))
            written.push_back ({ cue.position - start, cue.name });

    return written;
}

//==============================================================================
bool SaveJob::wantsProgressWindow() const noexcept
{
    // Lengths are in samples per channel: at 44100 Hz the limit is 13230000, and exactly five
    // minutes do not pass it.
    if (length > (juce::int64) (rate * 300.0))
        return true;
    return format.kind == ExportKind::mp3 && length > (juce::int64) (rate * 60.0);
}

bool SaveJob::write (const std::function<bool (float)>& progress) const
{
    // Read from the store files front to back, so writing a long file does
    // not make the whole document resident.
    SampleSource reader = sequentialSource (layout, start);

    // The source already begins at start and the cues are relative to it, so only the length is
    // passed. This const method can fill error because only the pointer is const.
    return writeAudioFile (target, channels, length, reader, rate, format, *error, progress, cues);
}

SaveJob makeSaveJob (const AudioDocument& document, const juce::File& target,
                     const ExportFormat& format, bool selectionOnly)
{
    SaveJob job;
    job.target = target;
    job.format = format;
    job.selectionOnly = selectionOnly;
    job.layout = document.getLayout();

    // The length comes from the layout just taken, not from a second question to the document, so
    // the two agree. Without a layout it is 0.
    const auto documentLength = job.layout != nullptr ? job.layout->totalLength : 0;
    job.start = selectionOnly ? document.getSelectionStart() : 0;
    job.length = selectionOnly ? document.getSelectionEnd() - document.getSelectionStart() : documentLength;
    job.channels = document.getNumChannels();
    job.rate = document.getSampleRate();
    job.cues = cuesToWrite (document.getCues(), job.start, job.length, documentLength);
    job.documentId = document.getId();
    return job;
}

//==============================================================================
namespace
{
juce::String sizeText (juce::int64 bytes)
{
    return juce::File::descriptionOfSizeInBytes (bytes);
}
} // namespace

juce::String savedStatusText (const SaveJob& job, juce::int64 fileSize)
{
    const bool convertedCopy = ! job.selectionOnly && job.format.needsConversion (job.rate, job.channels);
    const auto details = job.target.getFileName() + "  (" + job.format.label + ", " + sizeText (fileSize) + ")";

    if (convertedCopy)
        return "Saved a converted copy, " + details + " - the open file is unchanged";

    return "Saved " + details;
}

juce::String earlierVersionName (const juce::File& file)
{
    return file.getFileNameWithoutExtension() + " (earlier)";
}

juce::String releasedFileNote (const juce::File& file, int count)
{
    if (count <= 0)
        return {};

    const auto newName = "\"" + earlierVersionName (file) + "\"";
    if (count == 1)
        return " - the open document that was " + file.getFileName() + " keeps its audio as " + newName;

    return " - the " + juce::String (count) + " open documents that were " + file.getFileName()
         + " keep their audio as " + newName;
}

juce::String savedLogText (const SaveJob& job, juce::int64 fileSize)
{
    return "Saved " + job.target.getFullPathName() + (job.selectionOnly ? " (selection)" : "") + ": "
         + job.format.label + ", " + sizeText (fileSize);
}

juce::String failedLogText (const SaveJob& job, bool cancelled)
{
    // Tested first, so a cancelled save is told as such whatever error holds.
    if (cancelled)
        return "Save cancelled: " + job.target.getFullPathName();

    return "Save failed: " + job.target.getFullPathName() + ": " + *job.error;
}
