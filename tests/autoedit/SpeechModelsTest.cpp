/*
 * Checks which speech model files the program needs, whether they are present, where they are kept
 * and fetched from, and how a file's SHA-256 is worked out. A model is needed only if its helper
 * program is found, so the tests plant small scripts in scratch folders and point environment
 * variables at them. Presence goes by file size, which lets empty files of the right length take
 * the place of real models. The variables, the settings file and the recogniser's folder are
 * shared by the whole process, so the tests set them up for themselves and delete or reset what
 * they changed.
 */
#include "autoedit/SpeechModels.h"
#include "platform/UserFolders.h"
#include "services/AppFolders.h"
#include "services/ProductInfo.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>

#include <filesystem>
#include <iterator>
#include <memory>

using wavelot::test::ScopedEnv;

namespace
{
// Makes the parent folder first, because callers pass nested paths such as whisper/whisper-cli
// below an empty scratch folder.
juce::File makeProgram (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("#!/bin/sh\nexit 0\n");
    file.setExecutePermission (true);
    return file;
}

// A file of that size that takes no room on disk.
void makeSparseFile (const juce::File& file, juce::int64 bytes)
{
    // The file has to exist before resize_file can stretch it; the added part reads as zeros. This
    // overload throws if it fails, so a full or unsuitable disk ends the test instead of giving a
    // file of the wrong size.
    file.getParentDirectory().createDirectory();
    file.create();
    std::filesystem::resize_file (file.getFullPathName().toStdString(), (std::uintmax_t) bytes);
}

// Builds the three parts that recogniserModelPresent looks for, with one character in each. The
// inner folder has the same name as the outer one, so the first part ends in en-us/en-us/mdef.
juce::File makeRecogniserModel()
{
    const auto folder = wavelot::test::makeScratchSubfolder ("model").getChildFile ("en-us");
    folder.getChildFile ("en-us").createDirectory();
    folder.getChildFile ("en-us/mdef").replaceWithText ("m");
    folder.getChildFile ("en-us.lm.bin").replaceWithText ("l");
    folder.getChildFile ("cmudict-en-us.dict").replaceWithText ("d");
    return folder;
}

// Clears the override in the destructor, so it is also undone when an ASSERT leaves the test early
// and later tests don't look into this scratch folder.
struct RecogniserFolder
{
    explicit RecogniserFolder (const juce::File& folder) { autoedit::setRecogniserModelFolderForTests (folder); }
    ~RecogniserFolder() { autoedit::setRecogniserModelFolderForTests ({}); }
};

// Goes through /bin/sh so that the command may contain quotes and options as typed. Gives an empty
// string if the shell can't be started.
juce::String shellOutput (const juce::String& command)
{
    juce::ChildProcess process;
    juce::StringArray arguments;
    arguments.add ("/bin/sh");
    arguments.add ("-c");
    arguments.add (command);
    if (! process.start (arguments))
        return {};
    // Read before waiting: a process whose output pipe is full stops until someone reads, so
    // waiting first could last until the time limit.
    auto text = process.readAllProcessOutput();
    process.waitForProcessToFinish (10000);
    return text;
}
} // namespace

// Fixes the order as well as the values, since other tests here pick models by index.
TEST (SpeechModels, TheListKeepsTheOptionalHelpersModelsWithTheirHelpers)
{
    const auto& models = autoedit::speechModels();
    ASSERT_EQ (models.size(), 3u);
    EXPECT_EQ (models[0].fileName, "ggml-base.en.bin");
    EXPECT_EQ (models[0].title, "Filler words (Whisper base)");
    EXPECT_EQ (models[0].bytes, 147964211);
    EXPECT_EQ (models[0].helper, "whisper-cli");
    EXPECT_EQ (models[1].fileName, "pyannote-segmentation-3.0.onnx");
    EXPECT_EQ (models[1].bytes, 5992913);
    EXPECT_EQ (models[2].fileName, "3dspeaker-campplus-en.onnx");
    EXPECT_EQ (models[2].bytes, 29596978);
    // Two models share one helper, so finding that single program adds two files to the needed
    // ones.
    for (int i : { 1, 2 })
        EXPECT_EQ (models[(size_t) i].helper, "sherpa-onnx-offline-speaker-diarization");
}

TEST (SpeechModels, EveryModelCarriesItsPublishedDigest)
{
    // Without a digest a model could never be accepted after its download.
    const char* const published[] = {
        "a03779c86df3323075f5e796cb2ce5029f00ec8869eee3fdfb897afe36c6d002",
        "220ad67ca923bef2fa91f2390c786097bf305bceb5e261d4af67b38e938e1079",
        "357a834f702b80161e5b981182c038e18553c1f2ca752ed6cec2052365d4129b",
    };
    // The digests above are in the order of the list and are compared by index, so a model added
    // or moved there has to be added or moved here.
    const auto& models = autoedit::speechModels();
    ASSERT_EQ (models.size(), std::size (published));
    for (size_t i = 0; i < models.size(); ++i)
    {
        EXPECT_EQ (models[i].sha256, published[i]) << models[i].fileName;
        EXPECT_EQ (models[i].sha256.length(), 64) << models[i].fileName;
        // sha256OfFile gives lowercase hex, so a digest with capitals in the table would not equal
        // it as text.
        EXPECT_TRUE (models[i].sha256.containsOnly ("0123456789abcdef")) << models[i].fileName;
    }
}

// Starts with empty helpers and PATH folders, so programs installed on the machine don't count,
// then adds one helper at a time: 0, 1 and 3 models.
TEST (SpeechModels, OnlyTheModelsOfPresentHelpersAreNeeded)
{
    const auto helpers = wavelot::test::makeScratchSubfolder ("helpers");
    ScopedEnv helpersEnv ("WAVELOT_AUTOEDIT_HELPERS", helpers.getFullPathName());
    ScopedEnv path ("PATH", wavelot::test::makeScratchSubfolder ("path").getFullPathName());

    EXPECT_TRUE (autoedit::neededSpeechModels().empty());
    EXPECT_EQ (autoedit::speechModelsBytes(), 0);

    // This helper lies in a subfolder and the next one directly in the helpers folder; both places
    // must be searched.
    makeProgram (helpers.getChildFile ("whisper/whisper-cli"));
    ASSERT_EQ (autoedit::neededSpeechModels().size(), 1u);
    EXPECT_EQ (autoedit::speechModelsBytes(), 147964211);

    makeProgram (helpers.getChildFile ("sherpa-onnx-offline-speaker-diarization"));
    EXPECT_EQ (autoedit::neededSpeechModels().size(), 3u);
    EXPECT_EQ (autoedit::speechModelsBytes(), 147964211 + 5992913 + 29596978);
}

TEST (SpeechModels, TheRecogniserModelIsDebiansAndPresentOnlyWhenComplete)
{
    // The folder must agree with what pkg-config reports on this machine. This check comes before
    // the override below, which would hide the default.
    EXPECT_EQ (autoedit::recogniserModelFolder().getFullPathName(),
               shellOutput ("pkg-config --variable=modeldir pocketsphinx").trim() + "/en-us");
    EXPECT_TRUE (autoedit::recogniserModelPresent()) << "pocketsphinx-en-us is installed by the install script";

    const auto model = makeRecogniserModel();
    RecogniserFolder moved (model);
    EXPECT_EQ (autoedit::recogniserModelFolder(), model);
    EXPECT_TRUE (autoedit::recogniserModelPresent());
    for (const char* part : { "en-us/mdef", "en-us.lm.bin", "cmudict-en-us.dict" })
    {
        // Moves one part aside and puts it back afterwards, so each round tests exactly one
        // missing part. The moves are ASSERTs because a part that stayed away would make the
        // following rounds pass for the wrong reason.
        const auto file = model.getChildFile (part);
        const auto kept = file.getSiblingFile ("kept");
        ASSERT_TRUE (file.moveFileTo (kept));
        EXPECT_FALSE (autoedit::recogniserModelPresent()) << "without " << part;
        ASSERT_TRUE (kept.moveFileTo (file));
    }
}

TEST (SpeechModels, PresenceNeedsTheRecogniserAndEveryNeededFileAtItsExactSize)
{
    const auto helpers = wavelot::test::makeScratchSubfolder ("helpers");
    const auto models = wavelot::test::makeScratchSubfolder ("models");
    ScopedEnv helpersEnv ("WAVELOT_AUTOEDIT_HELPERS", helpers.getFullPathName());
    ScopedEnv path ("PATH", wavelot::test::makeScratchSubfolder ("path").getFullPathName());
    ScopedEnv modelsEnv ("WAVELOT_MODELS_DIR", models.getFullPathName());
    const auto recogniser = makeRecogniserModel();
    RecogniserFolder moved (recogniser);

    // No optional helper: only the recogniser's model counts.
    EXPECT_TRUE (autoedit::speechModelsPresent());

    makeProgram (helpers.getChildFile ("whisper/whisper-cli"));
    makeProgram (helpers.getChildFile ("sherpa-onnx-offline-speaker-diarization"));
    // Both helpers are there now and none of their three files is.
    EXPECT_FALSE (autoedit::speechModelsPresent());

    for (const auto& model : autoedit::speechModels())
        makeSparseFile (autoedit::modelFile (model), model.bytes);
    EXPECT_TRUE (autoedit::speechModelsPresent());

    struct Case { juce::int64 sizeChange; bool present; };
    // The sizes run from one byte too few over one too many to the exact one, so the last step
    // repairs the file and the next model is tested with the others complete.
    for (const auto& model : autoedit::speechModels())
        for (const Case c : { Case { -1, false }, Case { 1, false }, Case { 0, true } })
        {
            std::filesystem::resize_file (autoedit::modelFile (model).getFullPathName().toStdString(),
                                          (std::uintmax_t) (model.bytes + c.sizeChange));
            EXPECT_EQ (autoedit::speechModelsPresent(), c.present) << model.fileName << " " << c.sizeChange;
        }

    // Puts a folder where the second model's file should be: something of the right name isn't
    // enough.
    const auto folderInstead = autoedit::modelFile (autoedit::speechModels()[1]);
    folderInstead.deleteFile();
    folderInstead.createDirectory();
    EXPECT_FALSE (autoedit::speechModelsPresent());
    // The file is restored so that the last check can fail only because of the recogniser's model.
    folderInstead.deleteRecursively();
    makeSparseFile (folderInstead, autoedit::speechModels()[1].bytes);

    // Points the override at a folder that was never created. The destructor of moved clears this
    // one as well.
    autoedit::setRecogniserModelFolderForTests (wavelot::test::makeScratchSubfolder ("no-model").getChildFile ("en-us"));
    EXPECT_FALSE (autoedit::speechModelsPresent());
}

TEST (SpeechModels, TheFolderComesFromTheVariableThenAnAbsoluteSavedChoiceThenTheDefault)
{
    const auto fromVariable = wavelot::test::makeScratchSubfolder ("from-variable");
    const auto chosen = wavelot::test::makeScratchSubfolder ("chosen");
    const auto fallback = platform::userDataFolder().getChildFile ("Wavelot/Models");
    const auto settings = autoedit::settingsFile();

    // valid says whether the saved choice counts when the variable doesn't decide; the other texts
    // must lead to the default folder without an error.
    struct Json { const char* name; juce::String text; bool valid; };
    const Json files[] = {
        { "absolute choice", "{ \"modelsFolder\": " + juce::JSON::toString (chosen.getFullPathName()) + " }", true },
        { "relative choice", "{ \"modelsFolder\": \"Models\" }", false },
        { "empty choice", "{ \"modelsFolder\": \"\" }", false },
        { "not a string", "{ \"modelsFolder\": 12 }", false },
        { "no member", "{ \"other\": \"/tmp\" }", false },
        { "garbage", "{ \"modelsFolder\": ", false },
        { "an array", "[ \"/tmp\" ]", false },
        { "missing", {}, false },
    };

    // Runs the eight files with and without the variable, 16 combinations. With it set, even a
    // valid saved choice is passed over.
    for (const bool variableSet : { true, false })
        for (const auto& json : files)
        {
            settings.deleteFile();
            if (json.text.isNotEmpty())
            {
                ASSERT_TRUE (settings.replaceWithText (json.text));
            }
            // Without the variable the value is an empty string, so this also checks that empty
            // counts as not set. The pointer keeps the setting alive to the end of the round,
            // whichever branch made it.
            const auto env = variableSet ? std::make_unique<ScopedEnv> ("WAVELOT_MODELS_DIR", fromVariable.getFullPathName())
                                         : std::make_unique<ScopedEnv> ("WAVELOT_MODELS_DIR", "");
            const auto expected = variableSet ? fromVariable : json.valid ? chosen : fallback;
            EXPECT_EQ (autoedit::speechModelsFolder(), expected) << json.name << (variableSet ? ", variable set" : "");
        }
    settings.deleteFile();
}

TEST (SpeechModels, ASavedChoiceIsReadBackAndWrittenAsItsOnlyMember)
{
    ScopedEnv modelsEnv ("WAVELOT_MODELS_DIR", nullptr);
    const auto settings = autoedit::settingsFile();
    EXPECT_EQ (settings, settingsFolder().getChildFile ("autoedit.json"));
    // Begins with an old choice and a second member, so that the single member found below shows
    // that saving writes the file anew and doesn't merge into it.
    ASSERT_TRUE (settings.replaceWithText ("{ \"modelsFolder\": \"/old\", \"other\": 1 }"));

    // The name has a letter outside ASCII, a space and quotes, so it survives only if the JSON is
    // escaped and read back as UTF-8. The literal is split because "de" are hex digits and would
    // otherwise be taken into the \xb6 escape.
    const auto chosen = wavelot::test::makeScratchSubfolder (juce::String (juce::CharPointer_UTF8 ("m\xc3\xb6" "dels \"x\"")));
    autoedit::saveSpeechModelsFolder (chosen);
    EXPECT_EQ (autoedit::speechModelsFolder(), chosen);

    const auto text = settings.loadFileAsString();
    EXPECT_TRUE (text.contains ("\r\n"));
    // With the pairs removed, any "\r" or "\n" still there would be a lone one, so this catches
    // mixed line ends.
    EXPECT_FALSE (text.replace ("\r\n", "").containsAnyOf ("\r\n"));
    const auto json = juce::JSON::parse (text);
    ASSERT_NE (json.getDynamicObject(), nullptr);
    EXPECT_EQ (json.getDynamicObject()->getProperties().size(), 1);
    EXPECT_EQ (json["modelsFolder"].toString(), chosen.getFullPathName());

    // The settings file is private: the user's alone, whatever it was before.
    wavelot::test::setFileMode (settings, 0644);
    autoedit::saveSpeechModelsFolder (chosen);
    EXPECT_EQ (wavelot::test::fileMode (settings), 0600);
    settings.deleteFile();
}

// A set variable is returned unchanged, an empty one falls back to the default. The inner block
// ends the first setting before the second begins.
TEST (SpeechModels, TheBaseAddressComesFromTheVariableElseTheMakersSite)
{
    {
        ScopedEnv url ("WAVELOT_MODELS_URL", "http://127.0.0.1:8080/m/");
        EXPECT_EQ (autoedit::modelsBaseUrl(), "http://127.0.0.1:8080/m/");
    }
    ScopedEnv url ("WAVELOT_MODELS_URL", "");
    EXPECT_EQ (autoedit::modelsBaseUrl(), makerWebSite() + "downloads/wavelot/models/");
    EXPECT_TRUE (autoedit::modelsBaseUrl().startsWith ("https://"));
}

TEST (Sha256OfFile, AgreesWithJuceAndSha256sum)
{
    const auto folder = wavelot::test::makeScratchSubfolder ("hash");
    // The 7 extra bytes keep the size from being a multiple of the 64-byte SHA-256 block or of any
    // larger power of two, so the last piece read is a partial one.
    juce::MemoryBlock tenMegabytes (10 * 1024 * 1024 + 7);
    juce::Random random (14);
    for (size_t i = 0; i < tenMegabytes.getSize(); ++i)
        tenMegabytes[i] = (char) random.nextInt (256);

    struct Case { const char* name; juce::MemoryBlock data; const char* known; };
    const Case cases[] = {
        { "empty", {}, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
        { "abc", juce::MemoryBlock ("abc", 3), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
        { "ten megabytes", tenMegabytes, "" },
    };
    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (c.name);
        ASSERT_TRUE (file.create().wasOk());
        ASSERT_TRUE (file.replaceWithData (c.data.getData(), c.data.getSize()) || c.data.isEmpty());
        ASSERT_TRUE (file.create().wasOk()); // writing nothing deletes the file
        const auto digest = autoedit::sha256OfFile (file);
        EXPECT_EQ (digest, juce::SHA256 (c.data.getData(), c.data.getSize()).toHexString()) << c.name;
        // sha256sum prints the digest, a space and the name, so the text is cut at the first
        // space. The quotes are needed for "ten megabytes", whose file name has a space in it.
        EXPECT_EQ (digest, shellOutput ("sha256sum '" + file.getFullPathName() + "'").upToFirstOccurrenceOf (" ", false, false)) << c.name;
        // The random data has no fixed digest to compare with, so there the agreement of the two
        // other implementations has to do.
        if (*c.known != 0)
        {
            EXPECT_EQ (digest, juce::String (c.known)) << c.name;
        }
    }
    // A file that can't be read gives an empty string, which can't be mistaken for a digest of 64
    // characters.
    EXPECT_EQ (autoedit::sha256OfFile (folder.getChildFile ("missing")), "");
    EXPECT_EQ (autoedit::sha256OfFile (folder), "");
}

TEST (Sha256OfFile, IsEmptyOnAThreadAskedToStop)
{
    const auto file = wavelot::test::makeScratchSubfolder ("hash").getChildFile ("data");
    ASSERT_TRUE (file.replaceWithText ("some bytes"));

    struct Hasher : juce::Thread
    {
        explicit Hasher (juce::File f) : juce::Thread ("hasher"), file (std::move (f)) {}
        void run() override
        {
            // Waits for the stop request before hashing. Without this the small file could be
            // finished before the request arrived, and the test would pass or fail by chance.
            while (! threadShouldExit())
                wait (5);
            digest = autoedit::sha256OfFile (file);
        }
        juce::File file;
        // A starting value that the function can't return, so an empty result shows that the call
        // was made.
        juce::String digest { "not run" };
    };

    Hasher hasher (file);
    hasher.startThread();
    hasher.signalThreadShouldExit();
    ASSERT_TRUE (hasher.waitForThreadToExit (10000));
    EXPECT_EQ (hasher.digest, "");
    // The same file hashes normally on the test's own thread, so the empty result above came from
    // the stop request and not from the file.
    EXPECT_EQ (autoedit::sha256OfFile (file).length(), 64);
}
