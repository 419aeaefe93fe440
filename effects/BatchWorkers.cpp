/*
 * Writes many audio files in one run, either one per stretch between cues of a single recording or
 * one per input file, each passed through the same chain of steps. Both workers pick the streaming
 * or in-memory form of the chain, find a file name not yet taken and hand the result to the
 * writer. They differ on failure: the cue export stops at the first error, while the batch run
 * records a problem and goes on to the next file. Both return false on a cancel, which they tell
 * from an error by the error text.
 */
#include "effects/BatchWorkers.h"

#include "document/AudioFileWriter.h"
#include "document/AudioImport.h"
#include "document/LayoutReader.h"

#include <algorithm>

namespace
{
// The largest 32-bit int, since an AudioBuffer's length is an int. Lengths are compared with it
// before they are cast down.
constexpr juce::int64 longestBuffer = 2147483647;
// Compared with the error text of the writer and the importer to tell a cancel from a real
// failure, so it must match their wording exactly.
const juce::String cancelledByWriter = "Cancelled";

/** Progress of one item of n: (item + f) / n. */
EffectProgress itemProgress (const EffectProgress& progress, int item, int count)
{
    // Item 1 of 4 at half way gives (1 + 0.5) / 4 = 0.375. The callback is held by reference and
    // must outlive the returned function.
    return [&progress, item, count] (float f) { return ! progress || progress (((float) item + f) / (float) count); };
}

/** The writer's own progress only asks whether to go on: the item's bar stays full. */
EffectProgress stillWanted (const EffectProgress& progress, int item, int count)
{
    return [&progress, item, count] (float) { return ! progress || progress ((float) (item + 1) / (float) count); };
}

juce::String numbered (int number)
{
    // Pads to two digits, so 7 becomes "07" and files up to 99 sort in order by name.
    return number < 10 ? "0" + juce::String (number) : juce::String (number);
}
} // namespace

std::vector<CueStretch> collectCueStretches (std::vector<ExportCue> cues, juce::int64 length, double sampleRate)
{
    // Cues outside the audio are moved to its nearest end. The inner jmax keeps the limits in
    // order should length be negative.
    for (auto& cue : cues)
        cue.position = juce::jlimit ((juce::int64) 0, juce::jmax ((juce::int64) 0, length), cue.position);
    // A stable sort keeps cues at one position in their given order, so the last of them names the
    // stretch that follows.
    std::stable_sort (cues.begin(), cues.end(), [] (const ExportCue& a, const ExportCue& b) { return a.position < b.position; });

    const double shortest = 0.5 * sampleRate;
    std::vector<CueStretch> stretches;
    CueStretch current { 0, 0, "Start" };
    for (const auto& cue : cues)
    {
        // A stretch under half a second is dropped, not joined to a neighbour, because the next
        // one starts at this cue either way. At 48000 Hz with cues at 48000 and 60000 and a length
        // of 96000, the 12000 samples between the cues are left out and the stretches before and
        // after are kept.
        if ((double) (cue.position - current.start) >= shortest)
            stretches.push_back ({ current.start, cue.position, current.name });
        // The end of 0 is only a placeholder; the real end is known at the next cue or at the end
        // of the audio.
        current = { cue.position, 0, cue.name };
    }
    if ((double) (length - current.start) >= shortest)
        stretches.push_back ({ current.start, length, current.name });
    return stretches;
}

juce::String legalFileName (const juce::String& name)
{
    auto legal = name.removeCharacters ("\"#@,;:<>*^|?\\/");
    const int limit = 128;
    if (legal.length() > limit)
    {
        const int dot = legal.lastIndexOfChar ('.');
        // A dot among the last 11 characters is taken to start an extension, which survives the
        // cut: 200 characters ending in ".wav" become 124 plus the 4 of the extension. With no dot
        // the index is -1 and the name is simply cut.
        if (dot > legal.length() - 12)
        {
            const auto extension = legal.substring (dot);
            legal = legal.substring (0, limit - extension.length()) + extension;
        }
        else
        {
            legal = legal.substring (0, limit);
        }
    }
    return legal;
}

juce::File firstFreeFile (const juce::File& folder, const juce::String& name, const juce::String& suffix)
{
    auto file = folder.getChildFile (name + suffix);
    if (! file.exists())
        return file;

    auto stem = name.trim();
    int number = 1;
    const bool parenthesised = stem.endsWithChar (')');
    if (parenthesised)
    {
        const int open = stem.lastIndexOfChar ('(');
        const auto inside = stem.substring (open + 1, stem.length() - 1);
        // Only a number in the closing brackets is counted on from: "Take (3)" leads to "Take
        // (4)". For "Take (a)" the stem stays whole and the next try is "Take (a)(2)".
        if (open > 0 && inside.isNotEmpty() && inside.containsOnly ("0123456789"))
        {
            number = inside.getIntValue();
            stem = stem.substring (0, open);
        }
    }
    // A stem ending in a digit gets an underscore, so "Take7" becomes "Take7_2" and not "Take72",
    // while "Take" becomes "Take2".
    const auto separator = ! parenthesised && stem.isNotEmpty() && juce::CharacterFunctions::isDigit (stem.getLastCharacter())
                               ? "_" : "";

    for (;;)
    {
        // Counting up before the first try makes a plain name continue at 2.
        ++number;
        const auto candidate = parenthesised ? stem + "(" + juce::String (number) + ")"
                                             : stem + separator + juce::String (number);
        file = folder.getChildFile (candidate + suffix);
        if (! file.exists())
            return file;
    }
}

bool exportBetweenCuesWorker (const CueExportSource& source, const juce::File& folder, const juce::String& baseName,
                              const ExportFormat& format, const BatchSteps& steps, juce::StringArray& written,
                              juce::String& error, const EffectProgress& progress)
{
    const int count = (int) source.stretches.size();
    for (int k = 0; k < count; ++k)
    {
        const auto& stretch = source.stretches[(size_t) k];
        const auto length = stretch.end - stretch.start;
        // Checked for both paths, so an overlong stretch ends the export even when its steps could
        // stream. Files written before it stay listed in written.
        if (length > longestBuffer)
        {
            error = "\"" + stretch.name + "\" is too long to export on its own.";
            return false;
        }

        // Steps that stream run from the stores into new stores, and the file
        // is written from those; the others work on a copy of the stretch.
        LayoutPtr audio = source.layout;
        juce::int64 from = stretch.start;
        juce::AudioBuffer<float> buffer;
        if (steps.streamsInBlocks())
        {
            // Only the local audio and from are moved to the result; source.layout stays as it was
            // for the stretches still to come.
            if (! BatchSteps::applyInBlocks (audio, from, length, source.sampleRate, steps, error,
                                             itemProgress (progress, k, count)))
                return false;
        }
        else
        {
            buffer.setSize (source.channels, (int) length);
            for (int c = 0; c < source.channels; ++c)
                source.layout->read (c, stretch.start, (int) length, buffer.getWritePointer (c));

            if (! BatchSteps::apply (buffer, source.sampleRate, steps, error, itemProgress (progress, k, count)))
                return false;
        }

        // Numbered by place in the list, from 1, so a third stretch called "Interview" gives
        // baseName followed by " 03 - Interview".
        auto name = baseName + " " + numbered (k + 1);
        if (stretch.name.isNotEmpty())
            name << " - " << stretch.name;
        const auto file = firstFreeFile (folder, legalFileName (name), "." + format.extension);

        juce::String writeError;
        const auto samples = steps.streamsInBlocks() ? sequentialSource (audio, from) : bufferSource (buffer);
        if (! writeAudioFile (file, source.channels, length, samples, source.sampleRate, format, writeError,
                              stillWanted (progress, k, count)))
        {
            // On a cancel error stays as it was, so the caller can tell it from a failed write.
            if (writeError != cancelledByWriter)
                error = writeError;
            return false;
        }
        written.add (file.getFileName());
    }
    return true;
}

bool batchProcessWorker (const juce::StringArray& files, juce::AudioFormatManager& formats, const juce::File& folder,
                         const ExportFormat& format, const BatchSteps& steps, int& saved, juce::StringArray& problems,
                         const EffectProgress& progress, juce::StringArray* levelNotes,
                         juce::StringArray* readWarnings)
{
    const int count = files.size();
    for (int i = 0; i < count; ++i)
    {
        const juce::File input (files[i]);
        const auto name = input.getFileName();
        // Passing i - 1 holds the bar at i / count during the import, which is where the previous
        // file left it.
        const auto wanted = stillWanted (progress, i - 1, count);

        juce::String error, warning;
        double rate = 0.0;
        int bits = 0;
        auto store = importAudioFile (input, formats, 0.0, rate, bits, error, wanted, &warning);
        if (store == nullptr)
        {
            if (error == cancelledByWriter)
                return false;
            problems.add (name + ": " + error);
            continue;
        }
        if (readWarnings != nullptr && warning.isNotEmpty())
            readWarnings->add (name + ": " + warning);
        // Steps that stream run from the imported store into new stores, and
        // the file is written from those; the others work on a copy in memory.
        const int channels = store->numChannels;
        const auto length = store->length;
        LayoutPtr audio;
        juce::int64 from = 0;
        juce::AudioBuffer<float> buffer;
        juce::String levelNote;
        bool ran = false;
        if (steps.streamsInBlocks())
        {
            audio = makeLayout ({ { store, 0, length } }, channels);
            // The layout now refers to the store. Dropping this reference lets the imported audio
            // be released once a step has replaced the layout.
            store.reset();
            ran = BatchSteps::applyInBlocks (audio, from, length, rate, steps, error, itemProgress (progress, i, count),
                                             &levelNote);
        }
        else
        {
            // The limit applies only here; the streaming path never puts the whole file in one
            // buffer.
            if (length > longestBuffer)
            {
                problems.add (name + ": too long to process in one go");
                continue;
            }

            buffer.setSize (channels, (int) length);
            for (int c = 0; c < channels; ++c)
                store->read (c, 0, (int) length, buffer.getWritePointer (c));
            store.reset(); // its files in the temp folder go now, not after the chain
            ran = BatchSteps::apply (buffer, rate, steps, error, itemProgress (progress, i, count), &levelNote);
        }

        if (! ran)
        {
            // A chain that stops without an error text was cancelled, which ends the whole run;
            // with a text, only this file is given up.
            if (error.isEmpty())
                return false;
            problems.add (name + ": " + error);
            continue;
        }

        // When the output goes into the input's own folder, the suffix sets the result apart from
        // its source by name.
        const auto stem = input.getFileNameWithoutExtension()
                        + (folder == input.getParentDirectory() ? " (processed)" : "");
        const auto target = firstFreeFile (folder, stem, "." + format.extension);
        // A layout is set only on the streaming path, so it shows where the processed samples are.
        const auto samples = audio != nullptr ? sequentialSource (audio, from) : bufferSource (buffer);
        if (! writeAudioFile (target, channels, length, samples, rate, format, error, stillWanted (progress, i, count)))
        {
            if (error == cancelledByWriter)
                return false;
            problems.add (name + ": " + error);
            continue;
        }
        // Counted, and its level note passed on, only after the write has succeeded, so a failed
        // file appears in problems alone.
        ++saved;
        if (levelNotes != nullptr && levelNote.isNotEmpty())
            levelNotes->add (name + ": " + levelNote);
    }
    return true;
}
