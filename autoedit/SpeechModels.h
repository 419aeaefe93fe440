#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace autoedit
{
/** One model file an optional helper needs, downloaded into the models folder. */
struct SpeechModel
{
    juce::String fileName; // its name in the models folder
    juce::String title;    // shown to the user
    juce::int64 bytes = 0; // its exact size
    juce::String sha256;   // expected digest, 64 lower-case hex; empty: none known
    juce::String helper;   // the helper program that uses it
};

/** The models of whisper-cli and the speaker diarizer, built once. */
const std::vector<SpeechModel>& speechModels();

/** The models whose helper program is present. */
std::vector<SpeechModel> neededSpeechModels();

/** The total size of the needed models. */
juce::int64 speechModelsBytes();

/** The recogniser's model: the "en-us" folder of Debian's PocketSphinx models. */
juce::File recogniserModelFolder();

/** Moves the recogniser's model folder for tests; File() goes back to the
    installed one. */
void setRecogniserModelFolderForTests (const juce::File& folder);

/** True when the recogniser's model folder holds its acoustic model, language
    model and dictionary, or (moved there by a test) when it is a scenario
    file of the worker. It is never downloaded: callers report it missing. */
bool recogniserModelPresent();

/** The file autoedit.json in the settings folder. */
juce::File settingsFile();

/** Where the models are: $WAVELOT_MODELS_DIR when set and not empty, else the
    absolute "modelsFolder" of autoedit.json, else Wavelot/Models in the local
    application-data folder. Worked out afresh on every call. */
juce::File speechModelsFolder();

/** The model's file in the models folder. */
juce::File modelFile (const SpeechModel& model);

/** True when the recogniser's model is present and every needed model file
    has exactly its size (digests are not checked here). */
bool speechModelsPresent();

/** True when every model the helper uses has exactly its size in the models
    folder; without them the helper's stage is left out of a run. */
bool helperModelsPresent (const juce::String& helper);

/** Remembers a chosen models folder in autoedit.json (a new object holding only
    "modelsFolder", written through a temporary file). A failure is silent: the
    choice is then not remembered. */
void saveSpeechModelsFolder (const juce::File& folder);

/** The address the models are downloaded from, ending in a slash:
    $WAVELOT_MODELS_URL when set and not empty, else the maker's web site's
    "downloads/wavelot/models/". */
juce::String modelsBaseUrl();

/** The file's SHA-256 as 64 lower-case hex characters; empty when the file
    cannot be read, hashing fails or the calling thread is asked to stop. */
juce::String sha256OfFile (const juce::File& file);
} // namespace autoedit
