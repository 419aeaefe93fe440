#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

/** Points WAVELOT_AUTOEDIT_HELPERS at a folder of the system temp folder
    holding a stand-in deep-filter that copies its input to its output, so a
    benchmark times Wavelot's own side of the round trip only. Returns the
    folder, for the benchmark to delete when it is done. */
inline juce::File useStandInDeepFilter (const juce::String& folderName)
{
    const auto helpers = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (folderName);
    helpers.createDirectory();
    const auto program = helpers.getChildFile ("deep-filter");
    program.replaceWithText ("#!/bin/sh\nexec cp \"$6\" \"$5/speech.wav\"\n", false, false, "\n");
    program.setExecutePermission (true);
    setenv ("WAVELOT_AUTOEDIT_HELPERS", helpers.getFullPathName().toRawUTF8(), 1);
    return helpers;
}
