#pragma once

#include "document/ExportFormat.h"
#include "document/Layout.h"
#include "effects/BatchSteps.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

/** One stretch of a document between two cues: [start, end) in samples. */
struct CueStretch
{
    juce::int64 start = 0, end = 0;
    juce::String name;
};

/** The stretches between the cues: the one before the first cue is named
    "Start", each other takes the name of the cue it begins at, the last runs
    to length. Cues are clamped to 0..length and sorted (equal positions keep
    their order); a stretch under half a second is left out, name and all. */
std::vector<CueStretch> collectCueStretches (std::vector<ExportCue> cues, juce::int64 length, double sampleRate);

/** A name with the characters file names may not hold taken out, and cut to
    128 characters, keeping an extension of up to 11 characters. */
juce::String legalFileName (const juce::String& name);

/** The first file name + suffix in folder that does not exist: the name
    itself, else numbered from 2 ("(2)" after a closing parenthesis, counting
    on from a number already there; "_2" after a digit; "2" otherwise). */
juce::File firstFreeFile (const juce::File& folder, const juce::String& name, const juce::String& suffix);

/** Everything Export Between Cues works from, taken together on the message
    thread, so that an edit or a file switch afterwards does not reach the
    export. The Layout is immutable. */
struct CueExportSource
{
    std::shared_ptr<const Layout> layout;
    int channels = 0;
    double sampleRate = 0.0;
    std::vector<CueStretch> stretches;
};

/** Writes every stretch of the source through the steps into folder as
    "<base> 01 - <name>.<ext>" (no " - <name>" for an empty name), never over
    an existing file; written gets each file's name. True when all were
    written; false with error set when one failed (earlier files stay), or
    with error empty after a cancel. */
bool exportBetweenCuesWorker (const CueExportSource& source, const juce::File& folder, const juce::String& baseName,
                              const ExportFormat& format, const BatchSteps& steps, juce::StringArray& written,
                              juce::String& error, const EffectProgress& progress = {});

/** Reads every file afresh at its own rate, runs the steps and writes the
    result into folder under the file's own name (with " (processed)" when
    folder is the file's own folder), never over an existing file. A file
    that fails adds "<name>: <why>" to problems and the next goes on. A
    saved file whose loudness missed the target adds "<name>: reached ..."
    to levelNotes (when given). A file the import read with a warning (only
    the first of its streams, or up to damage) is processed as read and
    adds "<name>: <the warning>" to readWarnings (when given). False only
    after a cancel, which writes nothing of the file in hand. */
bool batchProcessWorker (const juce::StringArray& files, juce::AudioFormatManager& formats, const juce::File& folder,
                         const ExportFormat& format, const BatchSteps& steps, int& saved, juce::StringArray& problems,
                         const EffectProgress& progress = {}, juce::StringArray* levelNotes = nullptr,
                         juce::StringArray* readWarnings = nullptr);
