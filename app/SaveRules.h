#pragma once

#include "document/AudioDocument.h"
#include "document/ExportFormat.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

/** The decisions of Save, Save As and Save Selection As that need no window:
    which format a file is saved in, what file name is offered and finally
    written, which cues go with it, and the texts the outcome is told in. */

/** What a document is called in prompts and messages: its file's name with
    the extension, else its untitled name, else "Untitled". */
juce::String documentDisplayName (const AudioDocument& document);

/** The format Save writes a file back in, keeping the file's own kind: a
    ".wav" file as WAV, a ".flac" file as FLAC, each at the nearest bit depth
    that kind is written in (FLAC: 16 or 24; WAV: 16, 24 or 32-bit float,
    never fewer bits than the source). False for every other file, and for a
    document without a file: those go through Save As. The extension test
    ignores letter case. */
bool inPlaceSaveFormat (const juce::File& file, int sourceBits, ExportFormat& format);

/** The INFO texts a WAV file already carries, so that saving it in place
    keeps its title, artist, album, year and comment. Empty for anything else. */
ExportTags readWavInfoTags (const juce::File& file);

/** The format the options panel starts from: the last confirmed one with its
    title emptied (the other tags stay), or else the preset that keeps the
    document's own format, with dither on when it is not MP3 and has 16 bits
    or fewer. */
ExportFormat startingExportFormat (bool hasLastFormat, const ExportFormat& lastFormat,
                                   const juce::File& documentFile, int sourceBits);

/** The format kept as the last confirmed one: as chosen, except that a rate
    and a channel count that are the source's own (the panel's "Same as
    source") are kept as 0, "as the source", so that the next file is
    proposed at its own rate and channels rather than converted to this
    one's. A source of rate 0 or 0 channels (files of their own rates)
    changes nothing. */
ExportFormat formatToRemember (const ExportFormat& chosen, double sourceRate, int sourceChannels);

/** The file name Save As offers: the file's name without its extension, else
    the untitled name, else "Recording " and the local time as
    "%Y-%m-%d %H%M"; " (selection)" for a selection; then ".wav". */
juce::String defaultSaveName (const AudioDocument& document, bool selectionOnly, juce::Time now);

/** The folder Save As offers: the document file's folder, else the user's
    Music folder (none when there is no such folder). */
juce::File defaultSaveFolder (const AudioDocument& document);

/** The chooser's first file: the default file's name inside lastSaveFolder
    when that folder exists, else the default file; with the format's extension. */
juce::File initialChooserFile (const juce::File& defaultFile, const juce::File& lastSaveFolder,
                               const ExportFormat& format);

/** What the name picked in the save chooser stands for. */
enum class ExportTarget
{
    file,       // the file written (Save As, Save Selection As)
    folder,     // only its folder: each file keeps its own name (Batch Process)
    nameStart   // its folder and the start of the names of the files written (Export Between Cues)
};

/** The options panel's confirming button, which names what is chosen next:
    "Choose Folder..." when only a folder is, else "Choose File...". */
juce::String chooseButtonText (ExportTarget target);

/** The file actually written for the name the user chose: the format's
    extension replaces an audio file extension that differs from it (letter
    case ignored) and is appended to any other name, so "final.wav" saved as
    MP3 becomes "final.mp3" and "Show 2.5" becomes "Show 2.5.mp3". */
juce::File exportTargetFor (const juce::File& chosen, const ExportFormat& format);

/** What the user is told when the chosen name asks for another kind of
    audio file than the one written. A kind the editor writes under another
    format: "The format chosen is WAV, so this is saved as final.wav. To save
    it as MP3, choose MP3 in the save options." A kind that is read but never
    written (".m4a", ".ogg", ".aiff" and the like): "Wavelot can't write .m4a
    files: it writes WAV, FLAC and MP3. This is saved as " and the name
    written. Empty when the name kept its kind, and for names that are not
    audio file names. */
juce::String changedTypeNote (const juce::File& chosen, const juce::File& written);

/** The cues written with [start, start + length) of a document, moved to the
    start of the range, in the document's order. A cue exactly at the end of
    the range goes with it only when the range ends where the document ends:
    a marker at the very end of a file survives saving it, while a cue at the
    end of a selection marks what follows it. */
std::vector<ExportCue> cuesToWrite (const std::vector<ExportCue>& cues, juce::int64 start,
                                    juce::int64 length, juce::int64 documentLength);

//==============================================================================
/** Everything one save needs, copied when it starts, so the document may
    change meanwhile without touching the file being written. */
struct SaveJob
{
    juce::File target;
    ExportFormat format;
    bool selectionOnly = false;
    juce::int64 start = 0, length = 0;
    int channels = 2;
    double rate = 44100.0;
    LayoutPtr layout;
    std::vector<ExportCue> cues;

    /** Which document was saved, and which of its audio: the modified mark
        is cleared only when both still hold. */
    juce::String documentId;

    /** Filled by the writer on failure; read on the message thread afterwards. */
    std::shared_ptr<juce::String> error = std::make_shared<juce::String>();

    /** Called with true when the file was written. May be empty. */
    std::function<void (bool saved)> continuation;

    /** A progress window for more than 5 minutes of audio, or more than one
        minute written as MP3. */
    bool wantsProgressWindow() const noexcept;

    /** Writes the file; any thread. progress (may be empty) cancels by
        returning false. */
    bool write (const std::function<bool (float)>& progress) const;
};

/** A job over the selection or the whole document, its layout taken under
    the document's layout lock. */
SaveJob makeSaveJob (const AudioDocument& document, const juce::File& target,
                     const ExportFormat& format, bool selectionOnly);

//==============================================================================
// The texts that tell how a save went.

/** "Saved <name>  (<label>, <size>)", or for a whole-document save that had
    to convert, "Saved a converted copy, <name>  (...) - the open file is unchanged". */
juce::String savedStatusText (const SaveJob& job, juce::int64 fileSize);

/** The untitled name of a document whose file another save wrote over:
    the file's name without its extension, then " (earlier)". */
juce::String earlierVersionName (const juce::File& file);

/** What a save adds to its status text when it wrote over the file of count
    other open documents (none: empty): " - the open document that was
    final.mp3 keeps its audio as "final (earlier)"" (for two or more, "the 2
    open documents that were ... keep their audio as ..."). */
juce::String releasedFileNote (const juce::File& file, int count);

/** "Saved <path>[ (selection)]: <label>, <size>". */
juce::String savedLogText (const SaveJob& job, juce::int64 fileSize);

/** "Save failed: <path>: <error>" or "Save cancelled: <path>". */
juce::String failedLogText (const SaveJob& job, bool cancelled);
