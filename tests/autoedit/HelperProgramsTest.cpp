/*
 * Checks where the editor looks for its helper programs and which files it accepts as such. The
 * tests build scratch folders, point environment variables at them, and then ask for the paths and
 * for the lists of what is missing. Files are added or replaced between the checks and the same
 * questions asked again, so the order of the steps matters and an answer must follow the disk as
 * it is at that moment.
 */
#include "autoedit/HelperPrograms.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

using wavelot::test::ScopedEnv;

namespace
{
// Makes the parent folder first, so that a path such as whisper/whisper-cli works in an empty
// folder. With executable false it makes a decoy that differs from a program only in its
// permission.
juce::File makeProgram (const juce::File& file, bool executable = true)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("#!/bin/sh\nexit 0\n");
    file.setExecutePermission (executable);
    return file;
}
} // namespace

TEST (HelperPrograms, TheFolderComesFromTheVariableElseBesideTheEditor)
{
    const auto folder = wavelot::test::makeScratchSubfolder ("helpers");
    {
        ScopedEnv helpers ("WAVELOT_AUTOEDIT_HELPERS", folder.getFullPathName());
        EXPECT_EQ (autoedit::helpersFolder(), folder);
    }
    // The text "unset" is only a marker that picks the nullptr case below; the other value is
    // passed on as it is. Both must lead to the same folder.
    for (const juce::String value : { "", "unset" })
    {
        // Held by pointer so that the chosen setting outlives this statement and is still in force
        // for the check.
        const auto env = value == "unset" ? std::make_unique<ScopedEnv> ("WAVELOT_AUTOEDIT_HELPERS", nullptr)
                                          : std::make_unique<ScopedEnv> ("WAVELOT_AUTOEDIT_HELPERS", value);
        EXPECT_EQ (autoedit::helpersFolder(),
                   juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("autoedit"));
    }
}

TEST (HelperPrograms, OnlyAnExecutableRegularFileInTheFolderCounts)
{
    const auto folder = wavelot::test::makeScratchSubfolder ("helpers");
    const auto emptyPath = wavelot::test::makeScratchSubfolder ("empty-path");
    ScopedEnv helpers ("WAVELOT_AUTOEDIT_HELPERS", folder.getFullPathName());
    // An empty folder as PATH keeps programs installed on the machine from being found.
    ScopedEnv path ("PATH", emptyPath.getFullPathName());

    EXPECT_EQ (autoedit::missingHelpers(), "wavelot-asr");
    EXPECT_EQ (autoedit::missingOptionalHelpers(), "whisper-cli, sherpa-onnx-offline-speaker-diarization");
    // The path comes back even though no such file exists yet, so getting one doesn't mean the
    // helper is there.
    EXPECT_EQ (autoedit::helperExecutable ("whisper-cli"), folder.getChildFile ("whisper/whisper-cli"));
    EXPECT_EQ (autoedit::helperExecutable ("deep-filter"), folder.getChildFile ("deep-filter"));

    // A folder and a file without execute permission are not programs.
    folder.getChildFile ("wavelot-asr").createDirectory();
    makeProgram (folder.getChildFile ("whisper/whisper-cli"), false);
    EXPECT_EQ (autoedit::missingHelpers(), "wavelot-asr");
    EXPECT_EQ (autoedit::missingOptionalHelpers(), "whisper-cli, sherpa-onnx-offline-speaker-diarization");

    // whisper-cli counts only in its sub-folder.
    makeProgram (folder.getChildFile ("whisper-cli"));
    // This copy is executable but in the wrong place, and the one in the sub-folder still lacks
    // its permission.
    EXPECT_FALSE (autoedit::helperPresent ("whisper-cli"));

    // The folder made above has to go before a file can take its name.
    folder.getChildFile ("wavelot-asr").deleteRecursively();
    makeProgram (folder.getChildFile ("wavelot-asr"));
    makeProgram (folder.getChildFile ("whisper/whisper-cli"));
    EXPECT_EQ (autoedit::missingHelpers(), "");
    EXPECT_EQ (autoedit::missingOptionalHelpers(), "sherpa-onnx-offline-speaker-diarization");
    makeProgram (folder.getChildFile ("sherpa-onnx-offline-speaker-diarization"));
    EXPECT_EQ (autoedit::missingOptionalHelpers(), "");
}

TEST (HelperPrograms, OptionalHelpersComeFromPathButTheWorkerNever)
{
    const auto folder = wavelot::test::makeScratchSubfolder ("helpers");
    const auto pathFolder = wavelot::test::makeScratchSubfolder ("path");
    // A real program in a folder that neither variable names, for the last check.
    const auto notOnPath = makeProgram (wavelot::test::makeScratchSubfolder ("elsewhere").getChildFile ("whisper-cli"));
    ScopedEnv helpers ("WAVELOT_AUTOEDIT_HELPERS", folder.getFullPathName());
    // The search has to get past the relative entry to the absolute one after it.
    ScopedEnv path ("PATH", "relative-folder:" + pathFolder.getFullPathName());

    makeProgram (pathFolder.getChildFile ("whisper-cli"));
    makeProgram (pathFolder.getChildFile ("sherpa-onnx-offline-speaker-diarization"), false);
    makeProgram (pathFolder.getChildFile ("wavelot-asr"));

    EXPECT_EQ (autoedit::helperExecutable ("whisper-cli"), pathFolder.getChildFile ("whisper-cli"));
    EXPECT_EQ (autoedit::missingOptionalHelpers(), "sherpa-onnx-offline-speaker-diarization");
    // The worker is executable and on PATH here, yet still counts as missing.
    EXPECT_EQ (autoedit::missingHelpers(), "wavelot-asr");

    // The helpers folder wins over PATH.
    const auto own = makeProgram (folder.getChildFile ("whisper/whisper-cli"));
    // The copy on PATH is still there, so this shows which place comes first.
    EXPECT_EQ (autoedit::helperExecutable ("whisper-cli"), own);
    EXPECT_NE (autoedit::helperExecutable ("whisper-cli"), notOnPath);
}
